#!/usr/bin/env bash
# Korvale's playback beside cvlc and mpv, side by side in one run, on the same
# loopback station started here (a 128 kbit/s stream sent at the pace it plays).
#
#   bench/playback_compare.sh [build folder] [steady seconds]
#
# The build folder is a Release build with -DKORVALE_BUILD_BENCH=ON (default
# build/release); steady seconds default to 30. Needs cvlc (package vlc-bin) and
# mpv (package mpv).
#
# For each player:
#   launch s  from the process start until sound plays: Korvale's driver
#             reports the player's playing state (the status line's "playing"),
#             cvlc the end of its start-up buffering and mpv the opening of its
#             audio output, both from their own log lines; the players start
#             one after the other, each alone;
#   start s   from the listener's start until sound plays: for Korvale from
#             the double-click (window) or the play request (monitor), the
#             program already running; for cvlc and mpv the same as launch;
#   CPU, RSS, switches/s
#             with all four playing at once, after 2 s to settle, over the same
#             steady period: CPU time (user and system, all threads) as a share
#             of one core, the resident memory at its end, and context switches
#             per second (voluntary and not, all threads). Sharing the period
#             lets whatever else the machine does weigh on every player alike.
# "korvale window" is the program's window (offscreen), player and playback
# monitor; "korvale monitor" the player and monitor alone.
# Every player uses its null audio output (libVLC "dummy", mpv "null"), so the
# run needs no sound device. cvlc refuses to run as root; when run as root,
# every player runs as the unprivileged user nobody, the same for all.
set -euo pipefail

build=${1:-build/release}
steady=${2:-30}
driver=$build/bench/playback_driver
for tool in cvlc mpv; do
    command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install vlc-bin mpv)" >&2; exit 1; }
done
[ -x "$driver" ] || { echo "no $driver: build the Release bench target playback_driver" >&2; exit 1; }

as_user=()
if [ "$(id -u)" = 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
scratch=$(mktemp -d)
chmod 777 "$scratch"
cleanup() {
    [ -n "${SERVER_PID:-}" ] && kill "$SERVER_PID" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

coproc SERVER { exec "$driver" serve; }
read -r url <&"${SERVER[0]}"
echo "station: $url, steady period ${steady}s"

ticks=$(getconf CLK_TCK)
now_ns() { date +%s%N; }
cpu_ticks() { awk '{ sub(/.*\) /, ""); split($0, f, " "); print f[12] + f[13] }' "/proc/$1/stat"; }
switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n }'
}
resident_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }

names=()
pids=()
starts=()
actions=()
# Starts one player and waits until it plays; it keeps playing for the
# steady period, which all players share.
start_player() {
    local name=$1 marker=$2
    shift 2
    local log=$scratch/${#pids[@]}.log
    local started
    started=$(now_ns)
    env HOME="$scratch" XDG_RUNTIME_DIR="$scratch" "${as_user[@]}" "$@" >"$log" 2>&1 &
    local pid=$!
    pids+=("$pid")
    names+=("$name")
    local waited=0
    until grep -q -E -- "$marker" "$log" 2>/dev/null; do
        sleep 0.01
        waited=$((waited + 1))
        if [ "$waited" -gt 6000 ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "$name did not start playing; its log:" >&2
            tail -20 "$log" >&2
            exit 1
        fi
    done
    starts+=($(( $(now_ns) - started )))
    # Korvale runs before the listener starts a station; its driver also
    # tells the time from that start. For cvlc and mpv the launch is the start.
    local action
    action=$(awk '/^playing [0-9]+$/ { print $2 / 1000; exit }' "$log")
    actions+=("${action:-$(awk -v s="${starts[-1]}" 'BEGIN { print s / 1e9 }')}")
}
cleanup_players() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap 'cleanup_players; cleanup' EXIT

# Long enough to outlast the measurement; each is ended once measured.
keep=$((steady + 120))
# One at a time to playing, so that no start waits for another.
start_player "korvale window" '^playing [0-9]+$' "$driver" window "$url" "$keep"
start_player "korvale monitor" '^playing [0-9]+$' "$driver" monitor "$url" "$keep"
start_player "cvlc" 'Decoder wait done' cvlc -vv --no-video --aout=dummy "$url"
start_player "mpv --no-video" '^AO: \[null\]' mpv --no-video --ao=null --quiet "$url"

# The steady period, the same seconds for all, so that whatever else the
# machine does weighs on every player alike.
sleep 2
declare -a cpu0 sw0 cpu1 sw1 rss
for i in "${!pids[@]}"; do
    cpu0[$i]=$(cpu_ticks "${pids[$i]}")
    sw0[$i]=$(switches "${pids[$i]}")
done
t0=$(now_ns)
sleep "$steady"
t1=$(now_ns)
for i in "${!pids[@]}"; do
    cpu1[$i]=$(cpu_ticks "${pids[$i]}")
    sw1[$i]=$(switches "${pids[$i]}")
    rss[$i]=$(resident_kb "${pids[$i]}")
done

printf '%-16s %9s %9s %9s %10s %12s\n' player "launch s" "start s" "CPU %" "RSS MB" "switches/s"
for i in "${!pids[@]}"; do
    awk -v n="${names[$i]}" -v s="${starts[$i]}" -v a="${actions[$i]}" -v c0="${cpu0[$i]}" -v c1="${cpu1[$i]}" \
        -v w0="${sw0[$i]}" -v w1="${sw1[$i]}" -v t0="$t0" -v t1="$t1" -v r="${rss[$i]}" \
        -v hz="$ticks" 'BEGIN {
        span = (t1 - t0) / 1e9
        printf "%-16s %9.2f %9.2f %9.2f %10.1f %12.1f\n", n, s / 1e9, a,
               100 * (c1 - c0) / hz / span, r / 1024, (w1 - w0) / span
    }'
done
