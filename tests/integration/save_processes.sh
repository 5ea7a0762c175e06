#!/usr/bin/env bash
# A remote player's hero is saved on its own PC: a dedicated server and a headless copy joined by address,
# each with a saved folder of its own, as two PCs would have.
set -u
bin=$1
root=$2
pack="$root/packs/sample"
source "$(dirname "$0")/../lib/processes.sh"

host_saves="$work/host"
pc_saves="$work/pc"
save="$pc_saves/RpgSaves/drowned_moor.json"
mkdir -p "$pc_saves/RpgSaves"
# The player's hero from an earlier session: level 3 with gold, standing east of the first town.
printf '{"version":1,"class":"warden","level":3,"xp":5,"gold":40,"location":[2400,300,0]}' >"$save"

port=$(free_port)
start server "$bin" -server -port="$port" -RpgPack="$pack" -SavedDir="$host_saves"
if wait_for "$work/server.log" "Serving the pack to joining players on TCP port $port" 20; then
	start one "$bin" "127.0.0.1:$port" -nullrhi -nosound -RpgPack="$pack" -SavedDir="$pc_saves"
	# Once by the copy's own first level before it joins, once from the host that asked it for the save.
	wait_count "$work/one.log" "Welcome back: your level 3 Road-Warden is loaded." 2 20
	# The first autosave comes after 30 seconds of the hero's play and is written back to the player's PC.
	sleep 1
	touch -d '2000-01-01' "$save"
	deadline=$((SECONDS + 45))
	until [ "$(stat -c %Y "$save" 2>/dev/null)" != "$(date -d 2000-01-01 +%s)" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.5; done
	[ "$(stat -c %Y "$save" 2>/dev/null)" != "$(date -d 2000-01-01 +%s)" ] || fail "the host never wrote the hero back to the player's PC"
	grep -q '"level": 3' "$save" || fail "the written save lost the level"
	grep -q '"gold": 40' "$save" || fail "the written save lost the gold"
	python3 - "$save" <<'PY' || fail "the hero was not at its saved place"
import json, sys
x, y, z = json.load(open(sys.argv[1]))["location"]
sys.exit(0 if abs(x - 2400) < 1 and abs(y - 300) < 1 else 1)
PY
	stop one
	wait_for "$work/server.log" "Player 1 left." 10
	[ -e "$host_saves/RpgSaves/drowned_moor.json" ] && fail "the remote hero was written into the host's own saves"

	# Back again: the hero comes from the player's own PC.
	start again "$bin" "127.0.0.1:$port" -nullrhi -nosound -RpgPack="$pack" -SavedDir="$pc_saves"
	wait_count "$work/again.log" "Welcome back: your level 3 Road-Warden is loaded." 2 20
	# A second copy of the game on the same PC plays a hero of its own under a numbered name.
	start second "$bin" "127.0.0.1:$port" -nullrhi -nosound -RpgPack="$pack" -SavedDir="$pc_saves"
	wait_for "$work/second.log" "Another copy of the game on this PC is using the save drowned_moor; this one saves as drowned_moor_copy2." 20
	wait_for "$work/second.log" "Another copy of the game on this PC has your saved hero, so this one plays its own (saved as drowned_moor_copy2.json)." 5
	[ -e "$pc_saves/RpgSaves/drowned_moor.json.lock" ] || fail "no lock file for the first copy"
	[ -e "$pc_saves/RpgSaves/drowned_moor_copy2.json.lock" ] || fail "no lock file for the second copy"
	stop second
	stop again
	stop server
fi

if [ "$failures" -ne 0 ]; then
	for f in "$work"/*.log; do echo "--- $f"; head -60 "$f"; done
	echo "$failures check(s) failed"
	exit 1
fi
echo "save processes: all checks passed"
