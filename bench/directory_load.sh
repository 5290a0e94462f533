#!/usr/bin/env bash
# The directory service under load, on this machine: nginx with the shipped
# configuration in front of two korvale-directory instances that share one
# PostgreSQL database, every part on loopback, started here and stopped at
# the end.
#
#   bench/directory_load.sh [build folder] [seconds per run] [postgresql|sqlite]
#
# The build folder holds a Release build of korvale-directory and
# korvale-publish (default build/release); each wrk run lasts 5 s by default.
# The catalogue is in PostgreSQL unless the third argument says sqlite (one
# file that both instances share).
# Needs wrk, nginx (nginx-light) and PostgreSQL 15 (postgresql). When run as
# root, PostgreSQL runs as the unprivileged user nobody.
#
# Measured, with wrk (2 threads, 64 connections):
#   - a list revalidated while unchanged (If-None-Match, 304, headers only)
#   - the area list and the station list whole, the station list gzipped
#   - the configuration request issuing a new account each time (nginx, the
#     service, PostgreSQL), and the look-up (nginx, the service)
# and, with curl, the bytes a client start downloads for the look-up, its
# configuration and its four lists: first with nothing kept, then again with the
# validators the first start kept (nothing changed).
set -euo pipefail

build=${1:-build/release}
seconds=${2:-5}
engine=${3:-postgresql}
here=$(cd "$(dirname "$0")/.." && pwd)
pgbin=/usr/lib/postgresql/15/bin
for tool in wrk curl /usr/sbin/nginx "$pgbin/initdb"; do
    command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install wrk curl nginx-light postgresql)" >&2; exit 1; }
done
service=$build/directory/korvale-directory
publish=$build/directory/korvale-publish
[ -x "$service" ] && [ -x "$publish" ] || { echo "no $service or $publish: build the release preset" >&2; exit 1; }

as_owner=()
scratch=$(mktemp -d /tmp/korvale-load.XXXXXX)
chmod 755 "$scratch"
mkdir -p "$scratch/pg" "$scratch/www" "$scratch/nginx"
if [ "$(id -u)" = 0 ]; then
    as_owner=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    chown nobody:nogroup "$scratch/pg"
fi

pids=()
pg_port=$((20000 + RANDOM % 20000))
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    "${as_owner[@]}" "$pgbin/pg_ctl" -D "$scratch/pg/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT

# PostgreSQL as Debian installs it, in a cluster of its own.
"${as_owner[@]}" "$pgbin/initdb" -D "$scratch/pg/data" -U korvale -A trust -E UTF8 --locale=C >/dev/null
"${as_owner[@]}" "$pgbin/pg_ctl" -D "$scratch/pg/data" -l "$scratch/pg/server.log" -w \
    -o "-c listen_addresses=127.0.0.1 -p $pg_port -c unix_socket_directories=" start >/dev/null
conninfo="host=127.0.0.1 port=$pg_port user=korvale dbname=postgres"
store=(--postgresql "$conninfo")
if [ "$engine" = sqlite ]; then
    store=(--database "$scratch/korvale.db")
fi

"$publish" "${store[@]}" --import-lists "$here/resources/seed" --out "$scratch/www" >/dev/null
chmod -R a+rX "$scratch/www"

ports=()
for i in 1 2; do
    port=$((pg_port + i))
    "$service" "${store[@]}" --listen "127.0.0.1:$port" >"$scratch/service$i.log" 2>&1 &
    pids+=($!)
    ports+=("$port")
done

# The shipped site, with this run's root, port and both instances.
web_port=$((pg_port + 3))
upstreams="server 127.0.0.1:${ports[0]};\n    server 127.0.0.1:${ports[1]};"
sed -e "s|listen 8080;|listen 127.0.0.1:$web_port;|" \
    -e "s|root /var/lib/korvale/www;|root $scratch/www;|" \
    -e "s|server 127.0.0.1:8021;|$upstreams|" \
    "$here/directory/nginx/korvale.conf" >"$scratch/nginx/korvale.conf"
p=$scratch/nginx
cat >"$p/nginx.conf" <<EOF
daemon off;
worker_processes 2;
pid $p/nginx.pid;
error_log $p/error.log;
events { worker_connections 1024; }
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    client_body_temp_path $p/body;
    proxy_temp_path $p/proxy;
    fastcgi_temp_path $p/fastcgi;
    uwsgi_temp_path $p/uwsgi;
    scgi_temp_path $p/scgi;
    include $p/korvale.conf;
}
EOF
/usr/sbin/nginx -p "$p" -c "$p/nginx.conf" -e "$p/error.log" &
pids+=($!)

base=http://127.0.0.1:$web_port
config="$base/getConf.jsp?sysid=8020&version=7001&channelid=6008"
for _ in $(seq 1 100); do
    curl -sf -o /dev/null "$base/lists/area.txt" && curl -sf -o /dev/null "$config" && break
    sleep 0.1
done

# Requests per second, and how many answers were not 2xx or 3xx.
load() {
    local label=$1
    shift
    local out
    out=$(wrk -t2 -c64 -d"${seconds}s" "$@")
    local rate bad
    rate=$(awk '/^Requests\/sec:/ {printf "%d", $2}' <<<"$out")
    bad=$(awk '/Non-2xx or 3xx/ {print $NF}' <<<"$out")
    printf '%-58s %8s /s%s\n' "$label" "$rate" "${bad:+  ($bad not 2xx/3xx)}"
}

etag=$(curl -sI "$base/lists/channel.txt" | awk -F': ' 'tolower($1)=="etag" {sub(/\r$/, "", $2); print $2}')
count() {
    if [ "$engine" = sqlite ]; then
        sqlite3 "$scratch/korvale.db" "$1"
    else
        psql -Atq "$conninfo" -c "$1"
    fi
}
before=$(count "SELECT count(*) FROM accounts")

echo "korvale directory load on $engine, $(nproc) cores, wrk -t2 -c64 -d${seconds}s"
load "list revalidated, unchanged (If-None-Match, 304)" -H "If-None-Match: $etag" "$base/lists/channel.txt"
load "area list whole" "$base/lists/area.txt"
load "station list whole, no gzip" "$base/lists/channel.txt"
load "station list whole, gzip" -H "Accept-Encoding: gzip" "$base/lists/channel.txt"
load "configuration issuing a new account (nginx, service, $engine)" "$config"
load "look-up (nginx, service)" "$base/getAppServer.jsp?sysid=8020&channelid=7001&version=6008"

after=$(count "SELECT count(*) FROM accounts")
distinct=$(count "SELECT count(DISTINCT number) FROM accounts")
echo "accounts issued during the run: $((after - before)) (all $distinct in the database distinct)"

# A client start: the look-up, its configuration, then the four lists,
# sending back what the previous start kept. Prints the bytes received (headers and bodies).
start_bytes() {
    local total=0
    for request in "$base/getAppServer.jsp?sysid=8020&channelid=7001&version=6008" \
        "$config&userID=k1&password=x"; do
        total=$((total + $(curl -s -o /dev/null -w '%{size_header} %{size_download}\n' \
            "$request" | awk '{print $1 + $2}')))
    done
    for list in area recommend channel alt; do
        local headers=()
        if [ -f "$scratch/$list.etag" ]; then
            headers=(-H "If-None-Match: $(cat "$scratch/$list.etag")"
                     -H "If-Modified-Since: $(cat "$scratch/$list.date")")
        fi
        local got
        got=$(curl -s -D "$scratch/$list.head" -o /dev/null --compressed "${headers[@]}" \
            -w '%{size_header} %{size_download} %{http_code}' "$base/lists/$list.txt")
        awk -F': ' 'tolower($1)=="etag" {sub(/\r$/, "", $2); print $2}' "$scratch/$list.head" >"$scratch/$list.etag"
        awk -F': ' 'tolower($1)=="last-modified" {sub(/\r$/, "", $2); print $2}' "$scratch/$list.head" >"$scratch/$list.date"
        total=$((total + $(awk '{print $1 + $2}' <<<"$got")))
        printf '  %-10s %s\n' "$list" "$(awk '{printf "%s, %d bytes", $3, $1 + $2}' <<<"$got")" >&2
    done
    echo "$total"
}
echo "first client start (nothing kept):"
first=$(start_bytes)
echo "  total $first bytes"
echo "second client start (nothing changed):"
second=$(start_bytes)
echo "  total $second bytes"
