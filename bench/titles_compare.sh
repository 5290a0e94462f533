#!/usr/bin/env bash
# Korvale beside cvlc and mpv on stations that announce song titles
# (bench/icy_streams.py), in one run.
#
#   bench/titles_compare.sh [build folder] [steady seconds]
#
# The build folder is a Release build with -DKORVALE_BUILD_BENCH=ON (default
# build/release); steady seconds default to 30. Needs cvlc, mpv and ffmpeg.
#
# Measured:
#   start s       until sound plays (see bench/players.sh), on the station
#                 and on the same station when it takes 1.5 s before its first
#                 byte; one player at a time
#   connections   stream connections the server saw for that start
#   CPU, RSS, wake-ups/s
#                 with every player on the titled station at once, after 2 s
#                 to settle, over the steady period
# Korvale's window primes another address of the same server first, as at
# every start; the double-click comes once that plays. When run as root,
# every player runs as the unprivileged user nobody.
set -euo pipefail

build=${1:-build/release}
steady=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/players.sh
. "$here/players.sh"

coproc STREAMS { exec python3 "$here/icy_streams.py" "$scratch"; }
declare -A url
for _ in 1 2 3; do
    read -r kind address <&"${STREAMS[0]}"
    url[$kind]=$address
done
count() { python3 -c "import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1]).read().decode().strip())" "${url[count]}"; }
echo "stations: ${url[icy]} ${url[slow]}; steady period ${steady}s"

keep_for=$((steady + 120))
declare -A start conns
for station in slow icy; do
    keep=drop
    [ "$station" = icy ] && keep=keep
    # The primed station is the same server's other address, so only the
    # double-clicked start is counted.
    before=$(count)
    start_player "korvale window" "$keep" 30 "$korvale_marker" \
        "$driver" window --primed="${url[icy]}?primed" "${url[$station]}" "$keep_for"
    start[korvale,$station]=$took
    conns[korvale,$station]=$(($(count) - before - 1))
    for player in cvlc mpv; do
        before=$(count)
        if [ "$player" = cvlc ]; then
            start_player "cvlc" "$keep" 30 "$vlc_marker" cvlc -vv --no-video --aout=dummy "${url[$station]}"
        else
            start_player "mpv" "$keep" 30 "$mpv_marker" mpv --no-video --ao=null --quiet "${url[$station]}"
        fi
        start[$player,$station]=$took
        conns[$player,$station]=$(($(count) - before))
    done
done

echo
echo "start to sound, seconds (Korvale from the double-click, cvlc and mpv from launch), and connections"
printf '%-10s %10s %6s %16s %6s\n' player "titled" "conn" "first byte 1.5 s" "conn"
for p in korvale cvlc mpv; do
    printf '%-10s %10s %6s %16s %6s\n' "$p" "${start[$p,icy]}" "${conns[$p,icy]}" \
        "${start[$p,slow]}" "${conns[$p,slow]}"
done
sleep 2
echo
echo "steady playback of the titled station over ${steady}s, all at once"
measure_steady "$steady"
