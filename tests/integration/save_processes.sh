#!/usr/bin/env bash
# A remote player's hero is saved on its own PC: a dedicated server and a headless copy joined by address,
# each with a saved folder of its own, as two PCs would have.
set -u
bin=$1
root=$2
pack="$root/packs/sample"
work=$(mktemp -d)
pids=()
cleanup() {
	for pid in "${pids[@]}"; do
		kill -KILL "$pid" 2>/dev/null
	done
	wait 2>/dev/null
	[ -n "${KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
failures=0

fail() {
	echo "FAIL: $1"
	failures=$((failures + 1))
}

# A port free for both UDP (the game) and TCP (the pack share).
free_port() {
	python3 - <<'PY'
import socket
while True:
    u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    u.bind(("127.0.0.1", 0))
    port = u.getsockname()[1]
    t = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        t.bind(("127.0.0.1", port))
    except OSError:
        continue
    finally:
        t.close()
        u.close()
    print(port)
    break
PY
}

start() { # name, args...
	local name=$1
	shift
	"$@" >"$work/$name.log" 2>&1 &
	pids+=($!)
	eval "pid_$name=$!"
}

wait_count() { # file, fixed text, count, seconds: the text appears that many times
	local deadline=$((SECONDS + $4))
	while [ "$SECONDS" -lt "$deadline" ]; do
		[ "$(grep -cF -- "$2" "$1" 2>/dev/null)" -ge "$3" ] && return 0
		sleep 0.1
	done
	fail "expected $3 times in $(basename "$1"): $2"
	return 1
}

wait_for() { # file, fixed text, seconds
	local deadline=$((SECONDS + $3))
	while [ "$SECONDS" -lt "$deadline" ]; do
		grep -qF -- "$2" "$1" 2>/dev/null && return 0
		sleep 0.1
	done
	fail "expected in $(basename "$1"): $2"
	return 1
}

stop() { # name: asks the process to stop and waits for it
	local pid
	eval "pid=\$pid_$1"
	kill -INT "$pid" 2>/dev/null
	for _ in $(seq 100); do
		kill -0 "$pid" 2>/dev/null || break
		sleep 0.1
	done
	wait "$pid" 2>/dev/null
}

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
