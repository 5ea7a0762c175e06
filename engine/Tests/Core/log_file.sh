#!/usr/bin/env bash
# Runs the game binary from a copy of the tree: each start keeps the run before's log as a backup, only
# a few backups stay, and a log folder that cannot be made is said once on standard error.
set -u
bin=$1
root=$2
source "$root/tests/lib/processes.sh"

tree="$work/tree"
mkdir -p "$tree/build/bin" "$tree/game"
cp "$bin" "$tree/build/bin/"
cp -r "$(dirname "$bin")/../lib" "$tree/build/lib"
cp -r "$root/game/Config" "$tree/game/Config"
game="$tree/build/bin/$(basename "$bin")"
logs="$tree/game/Saved/Logs"

run() { # pack folder named in the log, so that each run's text is its own
	"$game" -RpgPack="$work/run-$1" -RunTests=None >"$work/out" 2>"$work/err"
	[ $? = 0 ] || fail "run $1: exit code"
}
backups() { find "$logs" -name 'Brackenmoor*-backup-*.log' | sort; }

run 1
grep -q "run-1" "$logs/Brackenmoor.log" || fail "the first run's log is missing"
run 2
grep -q "run-2" "$logs/Brackenmoor.log" || fail "the second run's log is missing"
[ "$(backups | wc -l)" = 1 ] || fail "expected one backup after two runs, found: $(backups)"
grep -lq "run-1" $(backups) /dev/null || fail "the first run's log was not kept"

for i in 3 4 5 6 7 8 9; do
	run $i
done
[ "$(backups | wc -l)" = 5 ] || fail "expected five backups after nine runs, found: $(backups)"
grep -q "run-8" $(backups) /dev/null || fail "the run before the last is not among the backups"

# A file where the log folder should be: one line saying so, and the run goes on.
rm -rf "$tree/game/Saved"
mkdir -p "$tree/game/Saved"
echo "not a folder" >"$logs"
run 10
[ "$(grep -c "^Log: no log file" "$work/err")" = 1 ] || fail "expected one line about the missing log file, got: $(cat "$work/err")"
grep -q "run-10" "$work/err" || fail "the log still goes to standard error"

[ $failures = 0 ] && echo "all log file checks passed"
exit $((failures > 0))
