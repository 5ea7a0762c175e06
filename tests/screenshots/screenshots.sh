#!/usr/bin/env bash
# Takes pictures of a hosted world with the screenshot switch and checks them.
set -u
bin=$1
root=$2
source "$(dirname "$0")/../lib/processes.sh"

# Without a window there is nothing to take a picture of: a clear line and exit code 1.
"$bin" -nullrhi -nosound -Screenshot="$work/none.png" >"$work/none.log" 2>&1
rc=$?
[ "$rc" = 1 ] || fail "-nullrhi with -Screenshot: exit code $rc"
grep -qF -- "-Screenshot needs a window" "$work/none.log" || fail "-nullrhi with -Screenshot: no reason given"
[ ! -e "$work/none.png" ] || fail "-nullrhi with -Screenshot wrote a file"

export SDL_VIDEODRIVER=offscreen
port=$(free_port)
timeout 120 "$bin" -RpgHost -nosound -port="$port" -RpgPack="$root/packs/sample" -SavedDir="$work/saved" -Screenshot="$work/world.png" -ScreenshotSeconds=3 >"$work/world.log" 2>&1
rc=$?
# The host tells its player the port others must use: the one it listens on.
grep -qF "other players can join on port $port." "$work/world.log" || fail "the hosting line does not name port $port"
if [ "$rc" != 0 ] || [ ! -s "$work/world.png" ]; then
	fail "hosted world: exit code $rc, picture $( [ -s "$work/world.png" ] && echo written || echo missing)"
	tail -20 "$work/world.log"
else
	python3 - "$work/world.png" <<'PY' || fail "hosted world: the picture is not what the HUD draws"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
width, height = struct.unpack(">II", data[16:24])
assert (width, height) == (1280, 720), f"size {width}x{height}"
PY
fi

if [ "$failures" -ne 0 ]; then
	echo "$failures check(s) failed"
	exit 1
fi
echo "screenshots: all checks passed"
