#!/usr/bin/env bash
# A host window started with --livecam: no hero, a tour of the world, LiveCam.json kept up to date
# every 5 seconds and removed when the window ends.
set -u
bin=$1
root=$2
source "$(dirname "$0")/../lib/processes.sh"

port=$(free_port)
saved="$work/saved"
status="$saved/LiveCam.json"
# A shot lasts 20 to 35 seconds of play: the window runs until a cut and six writes were seen, or 100
# seconds on a loaded machine, and is then asked to stop.
start run timeout -s INT 100 "$bin" -RpgHost --livecam -nullrhi -nosound -port="$port" -RpgPack="$root/packs/sample" -SavedDir="$saved"
pid=$pid_run
: >"$work/seen"
writes=0
last=
while kill -0 "$pid" 2>/dev/null; do
	if [ -f "$status" ]; then
		stamp=$(stat -c %Y.%N "$status" 2>/dev/null)
		if [ -n "$stamp" ] && [ "$stamp" != "$last" ]; then
			last=$stamp
			writes=$((writes + 1))
			# The window removes the file as it ends: a read that finds it gone is no fault.
			python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(d["caption"] + " | " + d["region"]); assert list(d) == ["title", "region", "players", "caption"], list(d)' "$status" >>"$work/seen" 2>"$work/read" || { [ -f "$status" ] && cat "$work/read" >>"$work/bad"; }
		fi
	fi
	if [ "$writes" -ge 6 ] && [ "$(sort -u "$work/seen" | wc -l)" -ge 2 ]; then
		kill -INT "$pid" 2>/dev/null
	fi
	sleep 0.5
done
wait "$pid"

grep -qF "This window's player: live camera (command line: " "$work/run.log" || fail "no live-camera line in the log"
[ -s "$work/bad" ] && fail "LiveCam.json was not the expected JSON: $(head -3 "$work/bad")"
[ "$writes" -ge 6 ] || fail "LiveCam.json was written $writes times in 100 seconds"
shots=$(sort -u "$work/seen" | wc -l)
[ "$shots" -ge 2 ] || fail "the caption and place never changed: $(sort -u "$work/seen")"
[ -e "$status" ] && fail "LiveCam.json is still there after the window ended"
# A hero would have been saved on the way out.
if ls "$saved"/RpgSaves/*.json >/dev/null 2>&1; then
	fail "a hero save was written: $(ls "$saved"/RpgSaves)"
fi
grep -q "Warning" "$work/run.log" && fail "warnings: $(grep Warning "$work/run.log" | head -3)"

[ "$failures" -eq 0 ] && echo "live camera: $writes writes, $shots shots" && exit 0
cat "$work/run.log" | tail -20
exit 1
