#!/usr/bin/env bash
# Korvale's playback beside cvlc and mpv, in one run, on the same loopback
# stations (bench/loopback_streams.py): an MP3 stream and a live HLS playlist
# sent at the pace they play, a port that refuses and one that never answers.
#
#   bench/playback_compare.sh [build folder] [steady seconds]
#
# The build folder is a Release build with -DKORVALE_BUILD_BENCH=ON (default
# build/release); steady seconds default to 30. Needs cvlc and mpv (packages
# vlc-bin, mpv), ffmpeg for the streams and, for the idle window at the end,
# xvfb-run and xwininfo (xvfb, x11-utils).
#
# Measured:
#   start s   until sound plays: for Korvale from the double-click in its
#             running window (offscreen), the driver reporting the player's
#             playing state; for cvlc and mpv from the process start until the
#             end of cvlc's start-up buffering and mpv's opening of its audio
#             output, from their own log lines. One player starts at a time.
#   failover  the station's list address refused, or accepted and never
#             answered, with a working alternative: Korvale's window with the
#             alternative in its alternative list; cvlc and mpv given both
#             addresses in order, as a playlist. "none" when nothing played
#             within the limit.
# Korvale's window primes another station at its start (as it primes the first
# recommended one), the same loopback MP3 under another address, and the
# double-click comes once that plays, as when a listener picks a station.
#   CPU, RSS, switches/s
#             with every steady player playing at once, after 2 s to settle,
#             over the same steady period: CPU time (user and system, all
#             threads) as a share of one core, resident memory at the end,
#             context switches (wake-ups) per second, all threads.
#   long listen
#             the peak resident memory while 25 minutes of the MP3 (24 MB) are
#             played as fast as they decode, within 40 s: what buffers that
#             fill as a stream plays leave behind (mpv told to be untimed).
#   idle window
#             bench/window_idle.py: the program's window with nothing playing.
# Every player uses its null audio output (libVLC "dummy", mpv "null"), so the
# run needs no sound device. cvlc refuses to run as root; when run as root,
# every player runs as the unprivileged user nobody, the same for all.
set -euo pipefail

build=${1:-build/release}
steady=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
failover_limit=20
# shellcheck source=bench/players.sh
. "$here/players.sh"

coproc STREAMS { exec python3 "$here/loopback_streams.py" "$scratch"; }
declare -A url
for _ in 1 2 3 4 5; do
    read -r kind address <&"${STREAMS[0]}"
    url[$kind]=$address
done
echo "stations: ${url[mp3]} ${url[hls]} ${url[long]}; refused ${url[refused]}; hanging ${url[hanging]}"
echo "steady period ${steady}s"

keep_for=$((steady + 300))

declare -A start
primed="${url[mp3]}?primed"
# The failovers first, one at a time, each ended once measured.
for primary in refused hanging; do
    start_player "korvale $primary" drop "$failover_limit" "$korvale_marker" \
        "$driver" window --primed="$primed" "${url[$primary]}" "$keep_for" "${url[mp3]}"
    start[korvale,$primary]=$took
    start_player "cvlc $primary" drop "$failover_limit" "$vlc_marker" \
        cvlc -vv --no-video --aout=dummy "${url[$primary]}" "${url[mp3]}"
    start[cvlc,$primary]=$took
    start_player "mpv $primary" drop "$failover_limit" "$mpv_marker" \
        mpv --no-video --ao=null --quiet "${url[$primary]}" "${url[mp3]}"
    start[mpv,$primary]=$took
done

# Then the starts; these players keep playing for the steady period.
for stream in mp3 hls; do
    start_player "korvale window $stream" keep 60 "$korvale_marker" \
        "$driver" window --primed="$primed" "${url[$stream]}" "$keep_for"
    start[korvale,$stream]=$took
    start_player "cvlc $stream" keep 60 "$vlc_marker" \
        cvlc -vv --no-video --aout=dummy "${url[$stream]}"
    start[cvlc,$stream]=$took
    start_player "mpv $stream" keep 60 "$mpv_marker" \
        mpv --no-video --ao=null --quiet "${url[$stream]}"
    start[mpv,$stream]=$took
done
# The player and monitor without the window, for where the window's share goes.
start_player "korvale monitor mp3" keep 60 "$korvale_marker" "$driver" monitor "${url[mp3]}" "$keep_for"

echo
echo "start to sound, seconds (Korvale from the double-click, cvlc and mpv from launch)"
printf '%-10s %8s %8s %14s %14s\n' player "MP3" "HLS" "refused+alt" "hanging+alt"
for p in korvale cvlc mpv; do
    printf '%-10s %8s %8s %14s %14s\n' "$p" "${start[$p,mp3]}" "${start[$p,hls]}" \
        "${start[$p,refused]}" "${start[$p,hanging]}"
done

sleep 2
echo
echo "steady playback over ${steady}s, all at once"
measure_steady "$steady"

# The players end before the long listen and the idle window are measured,
# so that they do not weigh on them.
stop_players

# Samples the peak resident memory of one player for up to 40 s.
peak_resident() {
    local name=$1
    shift
    env HOME="$scratch" XDG_RUNTIME_DIR="$scratch" "${as_user[@]}" "$@" >/dev/null 2>&1 &
    local pid=$! peak=0 kb
    for _ in $(seq 400); do
        kb=$(resident_kb "$pid" 2>/dev/null) || break
        [ -n "$kb" ] && [ "$kb" -gt "$peak" ] && peak=$kb
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v n="$name" -v p="$peak" 'BEGIN { printf "%-22s %9.1f\n", n, p / 1024 }'
}
echo
echo "long listen: peak RSS MB over 25 minutes of MP3 played as fast as it decodes"
peak_resident "korvale window" "$driver" window --primed="$primed" "${url[long]}" 60
peak_resident "cvlc" cvlc -q --no-video --aout=dummy --play-and-exit "${url[long]}"
peak_resident "mpv --ao-null-untimed" mpv --no-video --ao=null --ao-null-untimed --quiet "${url[long]}"
echo
echo "idle window"
if [ -n "${DISPLAY:-}" ]; then
    python3 "$here/window_idle.py" "$build" "$steady"
elif command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 800x700x24" python3 "$here/window_idle.py" "$build" "$steady"
else
    echo "skipped: no display and no xvfb-run"
fi
