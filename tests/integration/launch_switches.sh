#!/usr/bin/env bash
# Runs the game binary with its start-up switches and checks what it prints and how it exits.
set -u
bin=$1
root=$2
source "$root/tests/lib/processes.sh"

expect_line() { # file, fixed text
	grep -qF -- "$2" "$1" || fail "expected in output: $2"
}

run() { # name, args...
	local name=$1
	shift
	"$@" >"$work/$name.out" 2>"$work/$name.err"
	echo $? >"$work/$name.rc"
	cat "$work/$name.out" "$work/$name.err" >"$work/$name.all"
}

# A folder that does not exist: a warning, nothing loaded, and the runner still closes cleanly.
run missing "$bin" -RpgPack="$work/nope" -RunTests=None
expect_line "$work/missing.all" "LogRpgPack: Warning: No Game Pack at $work/nope. Pass -RpgPack=<folder> or copy a pack there."
expect_line "$work/missing.out" "0 passed, 0 failed"
[ "$(cat "$work/missing.rc")" = 0 ] || fail "missing pack: exit code $(cat "$work/missing.rc")"

# A manifest without schema_version: both problems at Error, then the failed load.
cp -r "$root/packs/sample" "$work/broken"
python3 - "$work/broken/manifest.json" <<'PY'
import json, sys
path = sys.argv[1]
data = json.load(open(path))
data.pop("schema_version", None)
json.dump(data, open(path, "w"))
PY
run broken "$bin" -RpgPack="$work/broken" -RunTests=None
expect_line "$work/broken.all" "Error: manifest.json: missing or invalid number field 'schema_version'"
expect_line "$work/broken.all" "Error: manifest.json: schema_version 0 is not supported (runtime supports 1)"
expect_line "$work/broken.all" "Game Pack at $work/broken failed to load (2 errors); keeping the previous pack."
expect_line "$work/broken.out" "0 passed, 0 failed"

# The built-in pack checks pass on this tree.
run checks "$bin" -RunTests=RpgPack
expect_line "$work/checks.out" "RpgPack.Loader.LoadsSamplePack: passed"
expect_line "$work/checks.out" "RpgPack.Loader.ReportsMissingFiles: passed"
expect_line "$work/checks.out" "RpgPack.Formulas.MatchGenerator: passed"
expect_line "$work/checks.out" "3 passed, 0 failed"
[ "$(cat "$work/checks.rc")" = 0 ] || fail "pack checks: exit code $(cat "$work/checks.rc")"

# Commandlets: the game build makes no assets; an unknown name is refused.
run assets "$bin" -run=RpgMakeAssets
expect_line "$work/assets.all" "LogQuenmire: Error: RpgMakeAssets only runs in the editor (UnrealEditor-Cmd.exe)"
[ "$(cat "$work/assets.rc")" = 1 ] || fail "RpgMakeAssets: exit code $(cat "$work/assets.rc")"
run nocommandlet "$bin" -run=NoSuchThing
expect_line "$work/nocommandlet.all" "No commandlet named NoSuchThing"
[ "$(cat "$work/nocommandlet.rc")" = 1 ] || fail "unknown commandlet: exit code $(cat "$work/nocommandlet.rc")"

# A copy of the tree whose golden file has one result changed: the formulas check fails, naming the formula.
copy="$work/copy"
mkdir -p "$copy/build" "$copy/game" "$copy/tests"
cp -r "$(dirname "$bin")" "$copy/build/bin"
cp -r "$(dirname "$bin")/../lib" "$copy/build/lib"
cp -r "$root/game/Config" "$copy/game/Config"
cp -r "$root/packs" "$copy/packs"
cp -r "$root/tests/golden" "$copy/tests/golden"
python3 - "$copy/tests/golden/formulas.json" <<'PY'
import json, sys
path = sys.argv[1]
data = json.load(open(path))
data["mitigation"][0]["result"] = data["mitigation"][0]["result"] + 0.25
json.dump(data, open(path, "w"), indent=1)
PY
run changed "$copy/build/bin/$(basename "$bin")" -RunTests=RpgPack.Formulas
expect_line "$work/changed.out" "RpgPack.Formulas.MatchGenerator: failed"
expect_line "$work/changed.out" "Expected 'Mitigation' to be"
expect_line "$work/changed.out" "0 passed, 1 failed"
[ "$(cat "$work/changed.rc")" != 0 ] || fail "changed golden file: exit code 0"

if [ "$failures" -ne 0 ]; then
	for f in "$work"/*.all; do echo "--- $f"; head -40 "$f"; done
	echo "$failures check(s) failed"
	exit 1
fi
echo "launch switches: all checks passed"
