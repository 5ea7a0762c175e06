#!/usr/bin/env bash
# A dedicated server and headless copies joining it by address, as separate processes on loopback.
set -u
bin=$1
root=$2
pack="$root/packs/sample"
source "$(dirname "$0")/../lib/processes.sh"

port=$(free_port)
start server "$bin" -server -port="$port" -RpgPack="$pack" -SavedDir="$work/server-saved"
if wait_for "$work/server.log" "Serving the pack to joining players on TCP port $port" 20; then
	start one "$bin" "127.0.0.1:$port" -nullrhi -nosound -RpgPack="$pack" -SavedDir="$work/one-saved"
	wait_for "$work/server.log" "Player 1 joined (1 playing)." 20
	start two "$bin" "127.0.0.1:$port" -nullrhi -nosound -RpgPack="$pack" -SavedDir="$work/two-saved"
	wait_for "$work/server.log" "Player 2 joined (2 playing)." 20
	wait_for "$work/one.log" "Joined 127.0.0.1:$port on map" 5
	wait_for "$work/two.log" "Joined 127.0.0.1:$port on map" 5

	stop one
	wait_for "$work/server.log" "Player 1 left." 10
	[ "$(cat "$work/one.rc")" = 0 ] || fail "first client: exit code $(cat "$work/one.rc")"

	# Another build asks to join: turned away on both sides with the same words.
	start other "$bin" "127.0.0.1:$port?RpgVersion=alpha2" -nullrhi -nosound -RpgPack="$pack" -SavedDir="$work/other-saved"
	wait_for "$work/other.log" "This server runs Brackenmoor Alpha 1, and your game is alpha2. Get the same version to join." 20
	wait_for "$work/server.log" "Turned away a game of version 'alpha2' (this server is alpha1)" 5
	grep -qF "Player 3 joined" "$work/server.log" && fail "the other build was admitted"

	stop other
	stop two
	stop server
	[ "$(cat "$work/two.rc")" = 0 ] || fail "second client: exit code $(cat "$work/two.rc")"
	[ "$(cat "$work/server.rc")" = 0 ] || fail "server: exit code $(cat "$work/server.rc")"
fi

if [ "$failures" -ne 0 ]; then
	for f in "$work"/*.log; do echo "--- $f"; head -60 "$f"; done
	echo "$failures check(s) failed"
	exit 1
fi
echo "match processes: all checks passed"
