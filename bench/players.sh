# Shared by the player comparisons in bench/: it checks for the players and
# Korvale's driver in `build`, makes a scratch folder every player may write,
# runs the players as nobody when run as root, and ends them (and the
# STREAMS coprocess) at exit; then starting a player and reading its figures
# from /proc. Source it after setting `build`.

for tool in cvlc mpv ffmpeg; do
    command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install vlc-bin mpv ffmpeg)" >&2; exit 1; }
done
driver=$build/bench/playback_driver
[ -x "$driver" ] || { echo "no $driver: build the Release bench target playback_driver" >&2; exit 1; }

as_user=()
if [ "$(id -u)" = 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
scratch=$(mktemp -d)
chmod 777 "$scratch"
names=()
pids=()
kept=()
cleanup() {
    stop_players
    [ -n "${STREAMS_PID:-}" ] && kill "$STREAMS_PID" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

now_ns() { date +%s%N; }
cpu_ticks() { awk '{ sub(/.*\) /, ""); split($0, f, " "); print f[12] + f[13] }' "/proc/$1/stat"; }
switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n }'
}
resident_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }

# Markers in the players' logs that sound plays: Korvale's driver prints the
# milliseconds from its double-click; cvlc ends its start-up buffering; mpv
# opens its audio output.
korvale_marker='^playing [0-9]+$'
vlc_marker='Decoder wait done'
mpv_marker='^AO: \[null\]'

# Starts one player and waits until it plays (at most `limit` seconds); sets
# `took` to the start time in seconds, or "none". A kept player plays on for
# the steady period; the others end once measured.
start_player() {
    local name=$1 keep=$2 limit=$3 marker=$4
    shift 4
    local log=$scratch/${#pids[@]}.log
    local started
    started=$(now_ns)
    env HOME="$scratch" XDG_RUNTIME_DIR="$scratch" "${as_user[@]}" "$@" >"$log" 2>&1 &
    local pid=$!
    pids+=("$pid")
    local waited=0
    took=none
    until grep -q -E -- "$marker" "$log" 2>/dev/null; do
        sleep 0.01
        waited=$((waited + 1))
        if [ "$waited" -gt $((limit * 100)) ] || ! kill -0 "$pid" 2>/dev/null; then
            if [ "$keep" = keep ]; then
                echo "$name did not start playing; its log:" >&2
                tail -20 "$log" >&2
                exit 1
            fi
            kill "$pid" 2>/dev/null || true
            return
        fi
    done
    local wall=$(($(now_ns) - started))
    # Korvale's driver tells the time from the double-click; for cvlc and mpv
    # the launch is the start.
    took=$(awk '/^playing [0-9]+$/ { printf "%.2f", $2 / 1000; exit }' "$log")
    [ -n "$took" ] || took=$(awk -v s="$wall" 'BEGIN { printf "%.2f", s / 1e9 }')
    if [ "$keep" = keep ]; then
        names+=("$name")
        kept+=("$pid")
    else
        kill "$pid" 2>/dev/null || true
    fi
}

# CPU as a share of one core, resident memory and wake-ups per second of every
# kept player over `seconds`, all playing at once.
measure_steady() {
    local seconds=$1 i
    local -a cpu0 sw0 cpu1 sw1 rss
    for i in "${!kept[@]}"; do
        cpu0[$i]=$(cpu_ticks "${kept[$i]}")
        sw0[$i]=$(switches "${kept[$i]}")
    done
    local t0 t1
    t0=$(now_ns)
    sleep "$seconds"
    t1=$(now_ns)
    for i in "${!kept[@]}"; do
        cpu1[$i]=$(cpu_ticks "${kept[$i]}")
        sw1[$i]=$(switches "${kept[$i]}")
        rss[$i]=$(resident_kb "${kept[$i]}")
    done
    local ticks
    ticks=$(getconf CLK_TCK)
    printf '%-22s %8s %9s %11s\n' player "CPU %" "RSS MB" "wake-ups/s"
    for i in "${!kept[@]}"; do
        awk -v n="${names[$i]}" -v c0="${cpu0[$i]}" -v c1="${cpu1[$i]}" -v w0="${sw0[$i]}" \
            -v w1="${sw1[$i]}" -v t0="$t0" -v t1="$t1" -v r="${rss[$i]}" -v hz="$ticks" 'BEGIN {
            span = (t1 - t0) / 1e9
            printf "%-22s %8.2f %9.1f %11.1f\n", n, 100 * (c1 - c0) / hz / span, r / 1024, (w1 - w0) / span
        }'
    done
}

# Ends every player started.
stop_players() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    pids=()
}
