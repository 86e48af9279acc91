#!/usr/bin/env bash
# The crawl benchmark, on loopback only: lintrove-crawl over PostgreSQL's HTML documentation and
# over generated sites of 1,000, 10,000 and 100,000 pages served by nginx, against the limit of
# one keep-alive curl fetching the same URLs one after another, plus the window's crawl of the
# 10,000-page site. Prints pages per second, CPU time per page, peak RSS and the ratios.
#
#   bench/run.sh            the full run
#   bench/run.sh --quick    the documentation and the 1,000- and 10,000-page sites only
#
# Installs what it needs (nginx, postgresql-doc-15, curl, time, python3) with apt-get when missing
# and builds build/ (RelWithDebInfo). Generated sites are kept in build/bench-sites.
# RUNS=n sets the repetitions of each measurement below 100,000 pages (default 3; the best counts).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

quick=0
for arg in "$@"; do
  case $arg in
    --quick) quick=1 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench/run.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done
sizes=(1000 10000 100000)
[ $quick = 1 ] && sizes=(1000 10000)
runs=${RUNS:-3}

"$root/scripts/deps.sh" nginx postgresql-doc-15 curl time python3
pgdocs=/usr/share/doc/postgresql-doc-15/html

# An optimised build: build/ unless it was configured for debugging, then build-bench/.
build=$root/build
if [ -f "$build/CMakeCache.txt" ]; then
  type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
  # An empty type is the project's default, RelWithDebInfo.
  case $type in ""|Release|RelWithDebInfo) ;; *) build=$root/build-bench ;; esac
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
echo "Building lintrove-crawl and lintrove-bench-window in $build ..." >&2
cmake --build "$build" --parallel "$(nproc)" --target lintrove-crawl lintrove-bench-window >/dev/null
crawl=$build/bin/lintrove-crawl
window=$build/bin/lintrove-bench-window

work=$(mktemp -d /tmp/lintrove-bench.XXXXXX)
nginx_pid=
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The generated sites, made again only when the generator has changed.
sites=$build/bench-sites
stamp=$(sha1sum "$root/bench/gensite.py" | cut -c1-12)
mkdir -p "$sites"
for n in "${sizes[@]}"; do
  if [ "$(cat "$sites/s$n.stamp" 2>/dev/null)" != "$stamp" ]; then
    echo "Generating the $n-page site ..." >&2
    rm -rf "$sites/s$n" "$sites/s$n.stamp"
    python3 "$root/bench/gensite.py" "$sites/s$n" "$n" "/s$n"
    echo "$stamp" > "$sites/s$n.stamp"
  fi
done

# nginx with a configuration of its own, on a free loopback port, keep-alive on.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/www"
ln -s "$pgdocs" "$work/www/pg"
for n in "${sizes[@]}"; do ln -s "$sites/s$n" "$work/www/s$n"; done
chmod 755 "$work"
user_line=
[ "$(id -u)" = 0 ] && user_line="user root;"
cat > "$work/nginx.conf" <<CONF
$user_line
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log warn;
events { worker_connections 64; }
http {
  access_log off;
  default_type text/html;
  sendfile on;
  keepalive_timeout 300s;
  keepalive_requests 10000000;
  client_body_temp_path $work/client;
  proxy_temp_path $work/proxy;
  fastcgi_temp_path $work/fastcgi;
  uwsgi_temp_path $work/uwsgi;
  scgi_temp_path $work/scgi;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
    index index.html;
  }
}
CONF
nginx -p "$work" -c "$work/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$port/pg/index.html" && break
  sleep 0.1
done
base=http://127.0.0.1:$port

# measure NAME RUNS COMMAND...: the best wall and CPU time and the peak RSS of RUNS runs, into
# $work/NAME.time as "wall user sys maxrss_kb".
measure() {
  local name=$1 count=$2; shift 2
  local i
  : > "$work/$name.all"
  for i in $(seq "$count"); do
    /usr/bin/time -f '%e %U %S %M' -o "$work/$name.one" "$@" > "$work/$name.out"
    cat "$work/$name.one" >> "$work/$name.all"
  done
  sort -n -k1,1 "$work/$name.all" | head -1 | awk -v rss="$(sort -n -k4,4 "$work/$name.all" | tail -1 | cut -d' ' -f4)" '{print $1, $2, $3, rss}' > "$work/$name.time"
}

# The URLs a crawl fetched, from its events, as a curl config: one GET each, one connection.
curl_list() {
  python3 - "$1" "$2" <<'PY'
import json, sys
with open(sys.argv[1], encoding="utf-8") as f, open(sys.argv[2], "w", encoding="utf-8") as out:
    for line in f:
        url = json.loads(line)["url"]
        out.write('url = "%s"\noutput = "/dev/null"\n' % url.replace("\\", "\\\\").replace('"', '\\"'))
PY
}

warm() { find -L "$1" -type f -exec cat {} + > /dev/null; }

results=$work/results
: > "$results"
run_site() {
  local name=$1 url=$2 dir=$3 count=$4 expect=$5
  warm "$dir"
  echo "Crawling $name ..." >&2
  measure "$name-crawl" "$count" "$crawl" --events --output "$work/$name.xml" "$url"
  cp "$work/$name-crawl.out" "$work/$name.events"
  curl_list "$work/$name.events" "$work/$name.curl"
  echo "Fetching the same URLs with curl ..." >&2
  measure "$name-limit" "$count" curl -s -g -K "$work/$name.curl"
  local pages
  pages=$(wc -l < "$work/$name.events")
  if [ "$expect" -gt 0 ] && [ "$pages" -ne "$expect" ]; then
    echo "bench/run.sh: $name: $pages pages crawled, $expect expected" >&2
    exit 1
  fi
  echo "$name $pages $(cat "$work/$name-crawl.time") $(cat "$work/$name-limit.time")" >> "$results"
}

run_site pg "$base/pg/index.html" "$pgdocs" "$runs" 0
for n in "${sizes[@]}"; do
  count=$runs
  [ "$n" -ge 100000 ] && count=1
  run_site "s$n" "$base/s$n/index.html" "$sites/s$n" "$count" "$n"
done

echo "Crawling the 10000-page site with the window (offscreen) ..." >&2
mkdir -m 700 "$work/xdg"
XDG_RUNTIME_DIR=$work/xdg QT_QPA_PLATFORM=offscreen measure window "$runs" "$window" "$base/s10000/index.html"
window_rows=$(sed -n 's/^rows //p' "$work/window.out")

cpu=$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')
python3 - "$results" "$(cat "$work/window.time")" "$window_rows" "$(nproc)" "$cpu" <<'PY'
import sys
rows = {}
for line in open(sys.argv[1]):
    f = line.split()
    rows[f[0]] = dict(pages=int(f[1]), wall=float(f[2]), user=float(f[3]), sys=float(f[4]),
                      rss=int(f[5]), lwall=float(f[6]), luser=float(f[7]), lsys=float(f[8]), lrss=int(f[9]))
ww, wu, wsy, wrss = (float(x) for x in sys.argv[2].split())
wrows = int(sys.argv[3] or 0)
print()
print("Machine: %s CPU(s), %s" % (sys.argv[4], sys.argv[5]))
print()
head = "%-14s %8s %9s %9s %12s %10s %10s %9s %12s" % (
    "site", "pages", "crawl s", "pages/s", "CPU us/page", "RSS MB", "limit s", "limit/pg", "crawl/limit")
print(head)
print("-" * len(head))
names = [("pg", "pg docs")] + [(k, "synthetic %s" % k[1:]) for k in rows if k.startswith("s")]
for key, label in names:
    r = rows[key]
    p = r["pages"]
    print("%-14s %8d %9.2f %9.0f %12.0f %10.1f %10.2f %7.0fus %12.2f" % (
        label, p, r["wall"], p / max(r["wall"], 1e-9), (r["user"] + r["sys"]) * 1e6 / p,
        r["rss"] / 1024.0, r["lwall"], r["lwall"] * 1e6 / p, r["wall"] / max(r["lwall"], 1e-9)))
print()

def check(ok):
    return "ok" if ok else "MISSED"

def per_page(key):
    return rows[key]["wall"] / rows[key]["pages"]

ratio = rows["pg"]["wall"] / max(rows["pg"]["lwall"], 1e-9)
print("crawl/limit, documentation:      %5.2f   (target <= 1.5)  %s" % (ratio, check(ratio <= 1.5)))
if "s10000" in rows:
    r = rows["s10000"]
    ratio = r["wall"] / max(r["lwall"], 1e-9)
    print("crawl/limit, 10000 pages:        %5.2f   (target <= 1.5)  %s" % (ratio, check(ratio <= 1.5)))
sizes = sorted(int(k[1:]) for k in rows if k.startswith("s"))
large, small = "s%d" % sizes[-1], "s%d" % sizes[0]
ratio = per_page(large) / per_page(small)
target = " (target <= 1.2)  " + check(ratio <= 1.2) if sizes[-1] >= 100000 else ""
print("time per page, %d / %d: %5.2f  %s" % (sizes[-1], sizes[0], ratio, target))
if "s100000" in rows:
    mb = rows["s100000"]["rss"] / 1024.0
    print("peak RSS, 100000 pages headless: %5.1f MB (target < 150)  %s" % (mb, check(mb < 150)))
if "s10000" in rows:
    r = rows["s10000"]
    ratio = ww / r["wall"]
    print("window/headless, 10000 pages:    %5.2f   (target <= 1.5)  %s   window: %.2f s, %d rows, CPU %.0f us/page, RSS %.1f MB" % (
        ratio, check(ratio <= 1.5), ww, wrows, (wu + wsy) * 1e6 / max(wrows, 1), wrss / 1024.0))
PY
