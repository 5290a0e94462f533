#!/usr/bin/env bash
# Runs a test program on Qt's wayland platform under a headless weston, on a
# private session bus that has no StatusNotifier watcher (so no tray).
# Usage: run_under_weston.sh <test program> [arguments...]
set -euo pipefail
runtime=$(mktemp -d)
chmod 700 "$runtime"
weston_pid=
cleanup() {
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$runtime
socket=korvale-test-$$
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
    --log="$runtime/weston.log" >/dev/null 2>&1 &
weston_pid=$!
# Up to 30 s for the compositor's socket.
for _ in $(seq 300); do
    [ -S "$runtime/$socket" ] && break
    kill -0 "$weston_pid" 2>/dev/null || { cat "$runtime/weston.log" >&2; exit 1; }
    sleep 0.1
done
[ -S "$runtime/$socket" ] || { echo "weston did not start" >&2; cat "$runtime/weston.log" >&2; exit 1; }
unset DISPLAY
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
dbus-run-session -- "$@"
