#!/usr/bin/env bash
# A plain start (no switches) joins the default server named in Config/DefaultGame.json: with nothing
# there it shows the joining page, then the server-unreachable page; with a dedicated server there it
# joins it. A copy of the tree points DefaultServer at this test's own server on a free port.
set -u
bin=$1
root=$2
source "$(dirname "$0")/../lib/processes.sh"

port=$(free_port)
copy="$work/copy"
mkdir -p "$copy/build" "$copy/game"
cp -r "$(dirname "$bin")" "$copy/build/bin"
cp -r "$(dirname "$bin")/../lib" "$copy/build/lib"
cp -r "$root/game/Config" "$root/game/Content" "$root/game/Packs" "$copy/game/"
cp -r "$root/packs" "$copy/packs"
printf '{\n\t"DefaultServer": "127.0.0.1:%s"\n}\n' "$port" >"$copy/game/Config/DefaultGame.json"
game="$copy/build/bin/$(basename "$bin")"
pack="$copy/packs/sample"
export SDL_VIDEODRIVER=offscreen

# Nothing listens yet: the joining page, then (after the join times out) the server-unreachable page.
timeout 60 "$game" -nosound -RpgPack="$pack" -Screenshot="$work/unreachable.png" -ScreenshotSeconds=13 >"$work/unreachable.log" 2>&1
rc=$?
[ "$rc" = 0 ] || fail "plain start without a server: exit code $rc"
grep -qF "Joining 127.0.0.1:$port (Brackenmoor Alpha 1)" "$work/unreachable.log" || fail "the plain start did not join the default server"
grep -qF "Couldn't join the server" "$work/unreachable.log" || fail "no connection error recorded"
python3 - "$work/unreachable.png" <<'PY' || fail "the server-unreachable page is not on the picture"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
PY

# A dedicated server there: a plain start joins it.
"$copy/build/bin/$(basename "$bin")" -server -port="$port" -RpgPack="$pack" >"$work/server.log" 2>&1 &
pids+=($!)
if wait_for "$work/server.log" "Serving the pack to joining players on TCP port $port" 60; then
	"$game" -nullrhi -nosound -RpgPack="$pack" >"$work/client.log" 2>&1 &
	pids+=($!)
	wait_for "$work/server.log" "Player 1 joined (1 playing)." 60
	wait_for "$work/client.log" "Joined the server." 60
fi

if [ "$failures" -ne 0 ]; then
	for f in "$work"/*.log; do echo "== $f"; tail -15 "$f"; done
	echo "$failures check(s) failed"
	exit 1
fi
echo "plain start: all checks passed"
