#!/usr/bin/env bash
# Starts the game where no sound device can be opened: standard error has our one warning about it
# and nothing from the sound libraries underneath.
set -u
bin=$1
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0

fail() {
	echo "FAIL: $1"
	failures=$((failures + 1))
}

run_until_loaded() { # name, env assignments...
	local name=$1
	shift
	env "$@" "$bin" -nullrhi >"$work/$name.out" 2>"$work/$name.err" &
	pid=$!
	local waited=0
	until grep -qs "Loaded map" "$work/$name.err" || [ $waited -ge 200 ]; do
		sleep 0.05
		waited=$((waited + 1))
	done
	grep -q "Loaded map" "$work/$name.err" || fail "$name: the default map never loaded"
	kill -TERM "$pid"
	wait "$pid"
	pid=
}

# ALSA with a default card that does not exist fails on any machine, and fails loudly.
printf 'pcm.!default { type hw card BrackenmoorNoSuchCard }\n' >"$work/asound.conf"
run_until_loaded nodevice ALSOFT_DRIVERS=alsa ALSA_CONFIG_PATH="$work/asound.conf"
warning="LogAudio: Warning: No sound: OpenAL could not be used (no sound device could be opened); sounds are only recorded"
[ "$(grep -cxF -- "$warning" "$work/nodevice.err")" = 1 ] || fail "expected the no-sound warning once"
# Whatever this machine has, the probe itself prints nothing of the libraries' own.
run_until_loaded machine
for name in nodevice machine; do
	if grep -E "^(AL lib|ALSA lib)" "$work/$name.err"; then
		fail "$name: the sound libraries printed their own errors"
	fi
done

[ $failures = 0 ] && echo "all no-sound-device checks passed"
exit $((failures > 0))
