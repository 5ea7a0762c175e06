# Shared by the scripts that run the real game as processes: a work folder, every process started
# through `start` ended on exit, failures counted, and a port free for both UDP (the game) and TCP (the
# pack share). Set KEEP=1 to keep the work folder for a look afterwards.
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

start() { # name, args...: runs in the background, its output in $work/<name>.log
	local name=$1
	shift
	"$@" >"$work/$name.log" 2>&1 &
	pids+=($!)
	eval "pid_$name=$!"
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

wait_count() { # file, fixed text, count, seconds: the text appears that many times
	local deadline=$((SECONDS + $4))
	while [ "$SECONDS" -lt "$deadline" ]; do
		[ "$(grep -cF -- "$2" "$1" 2>/dev/null)" -ge "$3" ] && return 0
		sleep 0.1
	done
	fail "expected $3 times in $(basename "$1"): $2"
	return 1
}

stop() { # name: asks the process to stop, waits for it, and keeps its exit code in $work/<name>.rc
	local pid
	eval "pid=\$pid_$1"
	kill -INT "$pid" 2>/dev/null
	for _ in $(seq 100); do
		kill -0 "$pid" 2>/dev/null || break
		sleep 0.1
	done
	wait "$pid" 2>/dev/null
	echo $? >"$work/$1.rc"
}
