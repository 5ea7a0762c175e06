#!/usr/bin/env bash
# Runs the game binary's loop: it loads the default map, stops cleanly on SIGTERM and SIGINT, and
# refuses broken project settings and maps with a clear line and exit code 1.
set -u
bin=$1
root=$2
source "$root/tests/lib/processes.sh"

# Starts the program, waits for the map, sends the signal, and checks it is gone within a second with 0.
stop_with() { # name, signal, args...
	local name=$1 signal=$2
	shift 2
	"$bin" "$@" >"$work/$name.log" 2>&1 &
	local pid=$!
	local waited=0
	until grep -q "Loaded map" "$work/$name.log" || [ $waited -ge 200 ]; do
		sleep 0.05
		waited=$((waited + 1))
	done
	grep -q "Loaded map" "$work/$name.log" || fail "$name: the default map never loaded"
	sleep 0.3
	kill "-$signal" "$pid"
	local start
	start=$(date +%s%N)
	wait "$pid"
	local rc=$?
	local ms=$((($(date +%s%N) - start) / 1000000))
	[ "$rc" = 0 ] || fail "$name: exit code $rc after $signal"
	[ "$ms" -lt 1000 ] || fail "$name: took $ms ms to stop"
	grep -q "stopping" "$work/$name.log" || fail "$name: no clean stop line"
}

stop_with client TERM -nullrhi -nosound
stop_with server INT -server

# A copy of the tree with broken settings or a broken map.
make_copy() { # name
	local copy="$work/$1"
	mkdir -p "$copy/build" "$copy/game/Content"
	cp -r "$(dirname "$bin")" "$copy/build/bin"
	cp -r "$(dirname "$bin")/../lib" "$copy/build/lib"
	cp -r "$root/game/Config" "$copy/game/Config"
	cp -r "$root/game/Content/Maps" "$copy/game/Content/Maps"
	echo "$copy"
}

refuses() { # name, expected text
	local copy="$work/$1"
	"$copy/build/bin/$(basename "$bin")" -nullrhi -nosound >"$work/$1.log" 2>&1
	local rc=$?
	[ "$rc" = 1 ] || fail "$1: exit code $rc"
	grep -qF -- "$2" "$work/$1.log" || { fail "$1: expected '$2'"; cat "$work/$1.log"; }
}

copy=$(make_copy malformed)
echo '{ "GameDefaultMap": ' >"$copy/game/Config/DefaultEngine.json"
refuses malformed "is not a JSON object"

copy=$(make_copy nomap)
rm "$copy/game/Content/Maps/Template.json"
refuses nomap "Couldn't load the default map"

copy=$(make_copy badmap)
echo '{"Actors": {}}' >"$copy/game/Content/Maps/Template.json"
refuses badmap "is malformed"

if [ "$failures" -ne 0 ]; then
	echo "$failures check(s) failed"
	exit 1
fi
echo "engine loop: all checks passed"
