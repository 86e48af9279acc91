#!/usr/bin/env bash
# The crawl benchmark, on loopback only. nginx serves the PostgreSQL, Python and Rust HTML
# documentation of Debian's packages and generated sites of 1,000, 10,000 and 100,000 pages;
# lintrove-crawl is timed against the limit, curl fetching exactly the requests the crawl made,
# with the two interleaved run by run:
#   - on loopback, one connection each, over every site; the window's crawl of the 10,000-page
#     site against the headless one; the Rust documentation with --connections 4 against wget2;
#   - through a relay that adds a 20 ms round trip: --connections 1 against curl one request
#     after another, --connections 8 against curl --parallel --parallel-max 8;
#   - through a relay of 20 ms and 50 Mbit/s to a server that compresses: --connections 8
#     against curl --parallel-max 8 --compressed and against itself with --no-compression;
#   - https with HTTP/2 through the 20 ms relay: --connections 8 against curl --http2;
#   - the 100,000-page site with --split --gzip;
#   - the crawl's state: the 10,000-page site with --state (a new file every run) against the
#     crawl without, and a re-crawl of the PostgreSQL and Rust documentation over the state of a
#     finished crawl (conditional requests, all answered 304) against the full crawl.
# Every sitemap is compared with the one-connection loopback sitemap of its site. Progress goes
# to standard error, the tables and the verdicts to standard output. See bench/README.md.
#
#   bench/run.sh              the full run
#   bench/run.sh --quick      without the Rust documentation and the 100,000-page site
#   bench/run.sh --no-build   use the programs already built
#   bench/run.sh --state-only the crawl's state alone, with the crawls it is compared with
#
# RUNS=n         runs of each measurement (default 5)
# LINTROVE_BUILD the build folder (default build/); generated sites are kept in its bench-sites/
# Exit status: 0 every check and target passed, 1 something failed, 2 bad arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$(date +%s)
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
# The machine's busy CPU time, to tell at the end how much of it was not this benchmark's.
busy() { awk '/^cpu /{print $2 + $3 + $4 + $7 + $8}' /proc/stat; }
busy_start=$(busy)

quick=0
build_step=1
state_only=0
for arg in "$@"; do
  case $arg in
    --quick) quick=1 ;;
    --no-build) build_step=0 ;;
    --state-only) state_only=1 ;;
    -h|--help) sed -n '2,/^[^#]/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench/run.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done
runs=${RUNS:-5}
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
  echo "bench/run.sh: RUNS must be a positive whole number" >&2
  exit 2
fi
[ "$runs" -lt 5 ] && echo "bench/run.sh: RUNS=$runs: fewer than 5 runs a measurement, the medians mean little" >&2
sizes=(1000 10000 100000)
[ $quick = 1 ] && sizes=(1000 10000)
[ $state_only = 1 ] && sizes=(10000)

say() { echo "[$(date +%T)] $*" >&2; }
die() { echo "bench/run.sh: $*" >&2; exit 1; }

docs_packages=(postgresql-doc-15 python3.11-doc)
[ $quick = 0 ] && docs_packages+=(rust-doc wget2)
[ $state_only = 1 ] && docs_packages=(postgresql-doc-15 $([ $quick = 1 ] || echo rust-doc))
"$root/scripts/deps.sh" nginx curl time python3 openssl "${docs_packages[@]}"
py=/usr/bin/python3
pgdocs=/usr/share/doc/postgresql-doc-15/html
pydocs=/usr/share/doc/python3.11/html
rustdocs=/usr/share/doc/rust-doc/html
for d in "$pgdocs" $([ $state_only = 0 ] && echo "$pydocs") $([ $quick = 0 ] && echo "$rustdocs"); do
  [ -f "$d/index.html" ] || die "$d/index.html is missing (its package moved its documentation?)"
done

work=$(mktemp -d /tmp/lintrove-bench.XXXXXX)
chmod 755 "$work"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

build=${LINTROVE_BUILD:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
if [ $build_step = 1 ]; then
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$work/build.log" 2>&1 \
      || { tail -30 "$work/build.log" >&2; die "configuring $build failed"; }
  fi
  say "Building lintrove-crawl, lintrove-bench-window and lintrove-bench-relay in $build ..."
  cmake --build "$build" --parallel "$(nproc)" \
    --target lintrove-crawl lintrove-bench-window lintrove-bench-relay > "$work/build.log" 2>&1 \
    || { tail -30 "$work/build.log" >&2; die "building in $build failed"; }
fi
crawl=$build/bin/lintrove-crawl
window=$build/bin/lintrove-bench-window
relay=$build/bin/lintrove-bench-relay
for b in "$crawl" "$window" "$relay"; do
  [ -x "$b" ] || die "$b is missing (build it, or run without --no-build)"
done
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
# None given: the project's own default.
[ -n "$build_type" ] || ! grep -q '^  set(CMAKE_BUILD_TYPE RelWithDebInfo)' "$root/CMakeLists.txt" || build_type=RelWithDebInfo
case $build_type in
  Release|RelWithDebInfo) ;;
  *) echo "bench/run.sh: $build is a '${build_type:-unknown}' build: its figures mean little" >&2 ;;
esac

# What the tool can do: the measurements that need a missing option are skipped.
tool_help=$("$crawl" --help 2>&1 || true)
has_connections=0
has_split=0
has_no_compression=0
has_ca_file=0
has_state=0
grep -q -- '--connections' <<< "$tool_help" && has_connections=1
grep -q -- '--split' <<< "$tool_help" && grep -q -- '--gzip' <<< "$tool_help" && has_split=1
grep -q -- '--no-compression' <<< "$tool_help" && has_no_compression=1
grep -q -- '--ca-file' <<< "$tool_help" && has_ca_file=1
grep -q -- '--state' <<< "$tool_help" && has_state=1

# The helper: timing, curl lists, comparisons, the report.
helper=$work/bench.py
cat > "$helper" <<'PY'
import json, os, re, statistics, sys, time

def measure(a):
    # measure RESULTS SITE MODE RUN STDOUT --[ok=N,...] COMMAND...: wall time, CPU time and peak
    # RSS of one run, from wait4() (what GNU time reads, with microseconds instead of hundredths).
    # Exit status 0, or one of the N given, counts as success.
    results, site, mode, run, out = a[:5]
    ok = [0] + [int(x) for x in a[5][len("--ok="):].split(",") if x] if a[5].startswith("--ok=") else [0]
    cmd = a[6:]
    fd = os.open(out, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    t0 = time.perf_counter()
    pid = os.posix_spawnp(cmd[0], cmd, os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, fd, 1)])
    _, status, ru = os.wait4(pid, 0)
    wall = time.perf_counter() - t0
    os.close(fd)
    rc = os.waitstatus_to_exitcode(status)
    row = dict(site=site, mode=mode, run=int(run), wall=wall, user=ru.ru_utime, sys=ru.ru_stime,
               rss=ru.ru_maxrss, rc=rc)
    with open(results, "a") as f:
        f.write(json.dumps(row) + "\n")
    print("[%s] %-7s %-10s run %s: %8.3f s  CPU %7.3f s  RSS %6.1f MB%s" % (
        time.strftime("%H:%M:%S"), site, mode, run, wall, ru.ru_utime + ru.ru_stime,
        ru.ru_maxrss / 1024, "" if rc == 0 else "  exit %d" % rc), file=sys.stderr)
    sys.exit(0 if rc in ok else rc or 1)

def events(a):
    # events EVENTS BASE EXPECTED|- SITEFILE SITE LABEL: the pages a crawl reported, checked
    # against the generator's list (same URLs, same order); one line of facts into SITEFILE.
    path, base, expected, sitefile, site, label = a
    urls, errors = [], 0
    with open(path, encoding="utf-8") as f:
        for line in f:
            e = json.loads(line)
            u = e["url"]
            urls.append(u[len(base):] if u.startswith(base) else u)
            errors += bool(e["connectErr"])
    info = dict(site=site, label=label, pages=len(urls), errors=errors)
    if expected != "-":
        with open(expected, encoding="utf-8") as f:
            want = [l.rstrip("\n") for l in f]
        if urls != want or errors:
            print("bench/run.sh: %s: the crawl reported %d pages (%d failed), the generator "
                  "expects %d" % (label, len(urls), errors, len(want)), file=sys.stderr)
            got, wanted = set(urls), set(want)
            missing = [u for u in want if u not in got]
            extra = [u for u in urls if u not in wanted]
            for u in missing[:5]:
                print("  not crawled: %s" % u, file=sys.stderr)
            for u in extra[:5]:
                print("  not expected: %s" % u, file=sys.stderr)
            if not missing and not extra:
                k = next(i for i, (x, y) in enumerate(zip(urls, want)) if x != y)
                print("  same URLs, another order: row %d is %s, expected %s"
                      % (k + 1, urls[k], want[k]), file=sys.stderr)
            sys.exit(1)
        info["expected"] = len(want)
    with open(sitefile, "a") as f:
        f.write(json.dumps(info) + "\n")
    print("  %s pages%s%s" % ("{:,}".format(len(urls)), ", as generated" if expected != "-" else "",
                              ", %d failed" % errors if errors else ""), file=sys.stderr)

def curllist(a):
    # curllist LOG SITEFILE SITE OUT BASE OPTIONS [OUT BASE OPTIONS ...]: curl configurations
    # repeating the requests nginx logged for the crawl, in order; OPTIONS (lines of curl's
    # configuration separated by ";", or "") go into every group of the list. A redirect's
    # follow-up request is left to curl's -L, which makes it just as the crawl did.
    import collections
    log, sitefile, site = a[:3]
    entries = [l.rstrip("\n").split(" ") for l in open(log, encoding="utf-8")]
    kept, follow, redirects = [], collections.Counter(), 0
    for method, uri, status, location in entries:
        if follow[(method, uri)]:
            follow[(method, uri)] -= 1
            continue
        if method not in ("GET", "HEAD"):
            sys.exit("bench/run.sh: the crawl sent %s %s; curl lists know GET and HEAD only" % (method, uri))
        if status in ("301", "302", "303", "307", "308") and location != "-":
            redirects += 1
            follow[(method, re.sub(r"^[a-z]+://[^/]*", "", location))] += 1
        kept.append((method, uri))
    for out, base, options in zip(a[3::3], a[4::3], a[5::3]):
        lines, last = [], None
        for method, uri in kept:
            if method != last:
                if last is not None:
                    lines.append("next")
                lines += ["silent", "location", "globoff", "path-as-is"]
                lines += [o for o in options.split(";") if o]
                if method == "HEAD":
                    lines.append("head")
                last = method
            lines.append('url = "%s"' % (base + uri).replace("\\", "\\\\").replace('"', '\\"'))
        with open(out, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
    with open(sitefile, "a") as f:
        f.write(json.dumps(dict(site=site, requests=len(entries), redirects=redirects,
                                heads=sum(m == "HEAD" for m, _ in kept),
                                listed=len(kept))) + "\n")

def wire(a):
    # wire LOG WIREFILE SITE MODE RUN: what nginx logged for one run on the compressing or the
    # https server: answers, how many went as HTTP/2 and gzip, the connections, the bytes sent.
    log, wirefile, site, mode, run = a
    entries = [l.split() for l in open(log, encoding="utf-8") if l.strip()]
    row = dict(site=site, mode=mode, run=int(run), answers=len(entries),
               h2=sum(e[0] == "HTTP/2.0" for e in entries),
               connections=len(set(e[1] for e in entries)),
               gzip=sum(e[2] == "gzip" for e in entries),
               bytes=sum(int(e[3]) for e in entries))
    with open(wirefile, "a") as f:
        f.write(json.dumps(row) + "\n")

def samefetch(a):
    # samefetch CRAWL_LOG OTHER_LOG CHECKS WHAT: the other program must have asked for the
    # crawl's GETs, each as often, in any order; a check line either way.
    import collections
    crawl_log, other_log, checks, what = a
    def gets(path):
        return collections.Counter(l.split(" ")[1] for l in open(path, encoding="utf-8")
                                   if l.startswith("GET "))
    mine, other = gets(crawl_log), gets(other_log)
    with open(checks, "a") as f:
        if mine == other:
            f.write("PASS\t%s asked for the crawl's %s GET requests, no more, no fewer\n"
                    % (what, "{:,}".format(sum(mine.values()))))
        else:
            only_crawl, only_other = mine - other, other - mine
            f.write("FAIL\t%s's requests differ from the crawl's: %d only the crawl's (%s), %d only "
                    "its own (%s)\n" % (what, sum(only_crawl.values()), " ".join(list(only_crawl)[:3]),
                                          sum(only_other.values()), " ".join(list(only_other)[:3])))

def recrawlcheck(a):
    # recrawlcheck PLAIN_LOG RECRAWL_LOG CHECKS WHAT: a re-crawl over the state of a finished
    # crawl makes the plain crawl's requests (in any order); each GET the plain crawl got a 2xx
    # for carries a validator (If-None-Match, If-Modified-Since) and is answered 304 without a
    # body; every other request is answered as it was then.
    import collections
    plain_log, recrawl_log, checks, what = a
    plain = [l.rstrip("\n").split(" ") for l in open(plain_log, encoding="utf-8")]
    again = [json.loads(l) for l in open(recrawl_log, encoding="utf-8") if l.strip()]
    before = collections.defaultdict(set)
    for method, uri, status, _ in plain:
        before[(method, uri)].add(status)
    problems = []
    mine = collections.Counter((m, u) for m, u, _, _ in plain)
    other = collections.Counter((e["method"], e["uri"]) for e in again)
    if mine != other:
        problems.append("%d requests only the plain crawl's (%s), %d only the re-crawl's (%s)" % (
            sum((mine - other).values()), " ".join(u for _, u in list(mine - other)[:3]),
            sum((other - mine).values()), " ".join(u for _, u in list(other - mine)[:3])))
    answered, others, body = 0, 0, 0
    for e in again:
        was = before.get((e["method"], e["uri"]), set())
        validator = e["inm"] not in ("", "-") or e["ims"] not in ("", "-")
        if e["method"] == "GET" and any(st.startswith("2") for st in was):
            if validator and e["status"] == "304":
                answered += 1
                body += int(e["bytes"] or 0)
            elif len(problems) < 5:
                problems.append("GET %s %s, answered %s" % (
                    e["uri"], "with a validator" if validator else "without a validator", e["status"]))
        elif e["status"] in was:
            others += 1
        elif len(problems) < 5:
            problems.append("%s %s answered %s, in the plain crawl %s" % (
                e["method"], e["uri"], e["status"], "/".join(sorted(was)) or "not asked"))
    with open(checks, "a") as f:
        if problems:
            f.write("FAIL\tre-crawl of the %s: %s\n" % (what, "; ".join(problems)))
        else:
            f.write("PASS\tre-crawl of the %s over a finished state: the plain crawl's %s requests; "
                    "%s GETs with validators, each answered 304 (%s body bytes); %s others answered "
                    "as in the plain crawl\n" % (what, "{:,}".format(len(again)), "{:,}".format(answered),
                                                 "{:,}".format(body), "{:,}".format(others)))

def relaycheck(a):
    # relaycheck DIRECT RELAY CHECKS: curl's per-transfer times of a 1-byte file on one
    # connection, straight and through the relay; the first transfer (connecting) is left out.
    direct = [float(x) for x in open(a[0]).read().split()][1:]
    relayed = [float(x) for x in open(a[1]).read().split()][1:]
    d, r = statistics.median(direct) * 1e3, statistics.median(relayed) * 1e3
    ok = abs(r - 20.0) <= 1.0
    with open(a[2], "a") as f:
        f.write("%s\trelay: a 1-byte request takes %.2f ms (median of %d; %.2f to %.2f ms; %.2f ms "
                "without the relay), target 20 ms +- 1 ms\n" % (
                    "PASS" if ok else "FAIL", r, len(relayed), min(relayed) * 1e3,
                    max(relayed) * 1e3, d))

def ratecheck(a):
    # ratecheck CURL_OUT MBITS CHECKS: curl's total time and size of one large file through the
    # relay with a rate; the rate it saw, its 20 ms round trip left out, must be within 3 %.
    total, size = (float(x) for x in open(a[0]).read().split())
    mbits = size * 8 / (total - 0.020) / 1e6
    ok = abs(mbits / float(a[1]) - 1) <= 0.03
    with open(a[2], "a") as f:
        f.write("%s\trelay at %s Mbit/s: %s bytes in %.3f s, %.1f Mbit/s once the round trip is "
                "left out, target %s Mbit/s +- 3 %%\n" % (
                    "PASS" if ok else "FAIL", a[1], "{:,}".format(int(size)), total, mbits, a[1]))

def split(a):
    # split FOLDER ONEFILE CHECKS: the sitemap index and its gzip parts hold the URLs of the
    # one-file sitemap, in order, each part within the protocol's 50,000 URLs and 50 MB.
    import gzip
    import xml.etree.ElementTree as ET
    folder, onefile, checks = a
    ns = "{http://www.sitemaps.org/schemas/sitemap/0.9}"

    def urls(root):
        return [tuple((u.findtext(ns + k) or "") for k in ("loc", "lastmod", "priority"))
                for u in root.iter(ns + "url")]

    problems = []
    want = urls(ET.parse(onefile).getroot())
    index = None
    for name in sorted(os.listdir(folder)):
        p = os.path.join(folder, name)
        try:
            # With --gzip the index is compressed like the parts.
            data = gzip.open(p).read() if name.endswith(".gz") else open(p, "rb").read()
            r = ET.fromstring(data)
        except (OSError, ET.ParseError):
            continue
        if r.tag == ns + "sitemapindex":
            index = (name, r)
    got, parts = [], []
    if index is None:
        problems.append("no sitemap index among %s" % ", ".join(sorted(os.listdir(folder))))
    else:
        for loc in index[1].iter(ns + "loc"):
            name = loc.text.strip().rsplit("/", 1)[-1]
            p = os.path.join(folder, name)
            if not os.path.exists(p):
                problems.append("the index names %s, which was not written" % name)
                continue
            try:
                data = gzip.open(p).read()
            except OSError as e:
                problems.append("%s does not gunzip: %s" % (name, e))
                continue
            part = urls(ET.fromstring(data))
            parts.append(name)
            if len(part) > 50000 or len(data) > 50 * 1024 * 1024:
                problems.append("%s holds %d URLs in %d bytes" % (name, len(part), len(data)))
            got += part
        if got != want:
            problems.append("the parts hold %d URLs, the one-file sitemap %d%s" % (
                len(got), len(want), "" if len(got) != len(want) else " (not the same or not in order)"))
    with open(checks, "a") as f:
        if problems:
            f.write("FAIL\t--split --gzip: %s\n" % "; ".join(problems))
        else:
            f.write("PASS\t--split --gzip: %s and %d parts (%s) gunzip and hold the %d URLs of "
                    "the one-file sitemap, in order\n" % (index[0], len(parts), ", ".join(parts), len(want)))

def report(a):
    # report RESULTS SITEFILE CHECKS WIREFILE META: the tables (one per site) and the verdicts.
    results, sitefile, checks, wirefile, meta = a
    rows = [json.loads(l) for l in open(results)]
    wires = [json.loads(l) for l in open(wirefile)]
    sites = {}
    for l in open(sitefile):
        d = json.loads(l)
        sites.setdefault(d["site"], {}).update(d)
    meta = json.load(open(meta))
    verdicts = [l.rstrip("\n").split("\t", 1) for l in open(checks)]

    def series(site, mode):
        return sorted((r for r in rows if r["site"] == site and r["mode"] == mode), key=lambda r: r["run"])

    def med(xs):
        return statistics.median(xs) if xs else float("nan")

    def ratio(site, mode, ref):
        a, b = series(site, mode), {r["run"]: r for r in series(site, ref)}
        pairs = [r["wall"] / b[r["run"]]["wall"] for r in a if r["run"] in b]
        return med(pairs) if pairs else None

    def num(n):
        return "{:,}".format(n)

    print()
    print("Machine: %s" % meta["machine"])
    others = meta["others"]
    print("Other processes kept %.2f of the %d CPUs busy on average during the run%s" % (
        others, meta["cpus"], "" if others <= 0.1 * meta["cpus"] else
        ": WARNING, the figures are disturbed (run it on a quiet machine)"))
    print("Tool: %s (%s build)%s" % (meta["tool"], meta["build_type"] or "unknown", "".join(
        "; %s" % s for s in meta["notes"])))
    print("Servers: %s" % meta["versions"])
    print("Runs: %d a measurement, interleaved run by run; wall time min / median / max; "
          "the ratio is the median of the run-by-run ratios" % meta["runs"])
    modes = {  # network, program, the mode its ratio is taken against
        "crawl": ("loopback", "lintrove-crawl", "curl"),
        "curl": ("loopback", "curl -K list, 1 connection", None),
        "window": ("loopback", "window (offscreen)", "crawl"),
        "crawl20-1": ("20 ms", "lintrove-crawl " + meta["c1_short"], "curl20-1"),
        "curl20-1": ("20 ms", "curl one by one", None),
        "crawl20-8": ("20 ms", "lintrove-crawl --connections 8", "curl20-8"),
        "curl20-8": ("20 ms", "curl --parallel-max 8", None),
        "crawl4": ("loopback", "lintrove-crawl --connections 4", "wget2"),
        "wget2": ("loopback", "wget2 -r, 5 threads", None),
        "crawlbw": ("20ms 50Mbit", "lintrove-crawl --connections 8", "curlbw"),
        "crawlbw-nc": ("20ms 50Mbit", "lintrove-crawl -c 8 --no-compression", "curlbw"),
        "curlbw": ("20ms 50Mbit", "curl --parallel-max 8 --compressed", None),
        "crawlh2": ("20ms https", "lintrove-crawl --connections 8", "curlh2"),
        "curlh2": ("20ms https", "curl --parallel-max 8 --http2", None),
        "split": ("loopback", "lintrove-crawl --split --gzip", "crawl"),
        "state": ("loopback", "lintrove-crawl --state (a new file)", "crawl"),
        "recrawl": ("loopback", "lintrove-crawl --state (re-crawl)", "crawl"),
    }
    for site in meta["sites"]:
        s = sites.get(site)
        if not s:
            continue
        pages = s["pages"]
        print()
        print("%s: %s pages crawled%s; %s requests (%d HEAD, %s redirects followed)" % (
            s["label"], num(pages), ", as generated" if "expected" in s else
            (", %d failed" % s["errors"] if s["errors"] else ""), num(s["requests"]), s["heads"],
            num(s["redirects"])))
        head = "%-11s %-37s %4s %9s %9s %9s %8s %8s %8s %7s  %s" % (
            "network", "program", "runs", "min s", "median s", "max s", "CPU s", "CPU us/p",
            "wall us/p", "RSS MB", "ratio")
        print(head)
        print("-" * len(head))
        for mode, (net, prog, ref) in modes.items():
            rs = series(site, mode)
            if not rs:
                continue
            walls = [r["wall"] for r in rs]
            cpu = med([r["user"] + r["sys"] for r in rs])
            rt = ratio(site, mode, ref) if ref else None
            reflabel = {"crawl": "x lintrove-crawl", "wget2": "x wget2"}.get(ref, "x curl")
            print("%-11s %-37s %4d %9.3f %9.3f %9.3f %8.3f %8.0f %8.0f %7.1f  %s" % (
                net, prog, len(rs), min(walls), med(walls), max(walls), cpu, cpu * 1e6 / pages,
                med(walls) * 1e6 / pages, max(r["rss"] for r in rs) / 1024,
                "%.2f %s" % (rt, reflabel) if rt is not None else ""))

    print()
    print("Verdicts")
    failed = 0

    def verdict(ok, text):
        nonlocal failed
        failed += not ok
        print("  %-7s %s" % ("PASS" if ok else "FAIL", text))

    def pair_text(site, mode, ref):
        return "%.3f s against %.3f s" % (med([r["wall"] for r in series(site, mode)]),
                                          med([r["wall"] for r in series(site, ref)]))

    def label(site):
        return sites[site]["label"]

    shown = set()

    def checked(topic):
        # The check lines that begin with TOPIC, each shown once.
        for i, (status, text) in enumerate(verdicts):
            if i in shown or not text.startswith(topic):
                continue
            shown.add(i)
            if status in ("PASS", "FAIL"):
                verdict(status == "PASS", text)
            else:
                print("  %-7s %s" % (status, text))


    for site in ("pg", "py", "rust", "s10000", "s100000"):
        rt = ratio(site, "crawl", "curl") if site in sites else None
        if rt is not None:
            verdict(rt <= 1.0, "loopback, %s: crawl/curl %.2f (%s), target <= 1.00" % (
                label(site), rt, pair_text(site, "crawl", "curl")))
    wall = lambda r: r["wall"]
    cpu = lambda r: r["user"] + r["sys"]
    start = {k: med([f(r) for r in series("start", "crawl")]) for k, f in (("wall", wall), ("cpu", cpu))}
    if series("start", "crawl"):
        print("  %-7s the fixed cost of a crawl (one tiny page): %.1f ms, CPU %.1f ms, peak RSS %.1f MB"
              % ("info", start["wall"] * 1e3, start["cpu"] * 1e3,
                 max(r["rss"] for r in series("start", "crawl")) / 1024))
    if "s100000" in sites and "s1000" in sites:
        def per_page(site, key, fixed):
            return (med([key(r) for r in series(site, "crawl")]) - fixed) / sites[site]["pages"] * 1e6
        rt = per_page("s100000", wall, start["wall"]) / per_page("s1000", wall, start["wall"])
        verdict(rt <= 1.1, "time per page at 100,000 pages / at 1,000, the fixed cost left out: %.2f "
                "(%.0f us against %.0f us; with it %.2f; CPU time per page %.2f), target <= 1.10" % (
                    rt, per_page("s100000", wall, start["wall"]), per_page("s1000", wall, start["wall"]),
                    per_page("s100000", wall, 0) / per_page("s1000", wall, 0),
                    per_page("s100000", cpu, start["cpu"]) / per_page("s1000", cpu, start["cpu"])))
        mb = max(r["rss"] for r in series("s100000", "crawl")) / 1024
        verdict(mb <= 40, "peak RSS of the 100,000-page crawl: %.1f MB, target <= 40 MB" % mb)
    elif "s1000" in sites:
        print("  %-7s the 100,000-page targets (--quick)" % "skipped")
    if "rust" in sites:
        rt = ratio("rust", "crawl4", "wget2")
        if rt is not None:
            verdict(rt <= 0.8, "loopback, %s: crawl --connections 4 / wget2 (5 threads) %.2f (%s), "
                    "target <= 0.80" % (label("rust"), rt, pair_text("rust", "crawl4", "wget2")))
        crawls = series("rust", "crawl") + series("rust", "crawl4")
        mb = max(r["rss"] for r in crawls) / 1024
        wget2 = [r["rss"] for r in series("rust", "wget2")]
        verdict(mb <= 64, "peak RSS of the %s crawls (1 and 4 connections): %.1f MB, target <= 64 MB%s" % (
            label("rust"), mb, "; wget2 %.1f MB" % (max(wget2) / 1024) if wget2 else ""))
    elif "py" in sites:
        print("  %-7s the Rust documentation's targets (--quick)" % "skipped")
    checked("wget2")
    rt = ratio("s10000", "window", "crawl") if "s10000" in sites else None
    if rt is not None:
        verdict(rt <= 1.1, "window/headless, %s: %.2f (%s), target <= 1.10" % (
            label("s10000"), rt, pair_text("s10000", "window", "crawl")))

    checked("relay:")
    for site in meta["relay_sites"]:
        if site not in sites:
            continue
        rt = ratio(site, "crawl20-1", "curl20-1")
        if rt is not None:
            verdict(rt <= 1.05, "20 ms, %s: crawl %s / curl one by one %.2f (%s), target <= 1.05" % (
                label(site), meta["c1_flag"], rt, pair_text(site, "crawl20-1", "curl20-1")))
        rt = ratio(site, "crawl20-8", "curl20-8")
        if rt is not None:
            verdict(rt <= 1.15, "20 ms, %s: crawl --connections 8 / curl --parallel-max 8 %.2f (%s), "
                    "target <= 1.15" % (label(site), rt, pair_text(site, "crawl20-8", "curl20-8")))
    checked("--connections 8 at 20 ms")

    def wire_text(site, mode):
        ws = [w for w in wires if w["site"] == site and w["mode"] == mode]
        if not ws:
            return "no log"
        return "%s answers, %s gzip, %s as HTTP/2, %.1f MB sent, %s connection%s" % (
            num(max(w["answers"] for w in ws)), num(min(w["gzip"] for w in ws)),
            num(min(w["h2"] for w in ws)), med([w["bytes"] for w in ws]) / 1e6,
            "-".join(sorted({str(w["connections"]) for w in ws}, key=int)),
            "" if {w["connections"] for w in ws} == {1} else "s")

    checked("relay at ")
    site = meta["bw_site"]
    if site in sites and series(site, "crawlbw"):
        rt = ratio(site, "crawlbw", "curlbw")
        verdict(rt <= 1.05, "20 ms at %s Mbit/s, %s: crawl --connections 8 / curl --parallel-max 8 "
                "--compressed %.2f (%s), target <= 1.05" % (
                    meta["bw_mbits"], label(site), rt, pair_text(site, "crawlbw", "curlbw")))
        rt = ratio(site, "crawlbw", "crawlbw-nc")
        if rt is not None:
            verdict(rt <= 0.5, "20 ms at %s Mbit/s, %s: crawl / the same with --no-compression %.2f "
                    "(%s), target <= 0.50" % (meta["bw_mbits"], label(site), rt,
                                             pair_text(site, "crawlbw", "crawlbw-nc")))
        for mode, who in (("crawlbw", "crawl"), ("crawlbw-nc", "crawl --no-compression"),
                          ("curlbw", "curl --compressed")):
            if series(site, mode):
                print("  %-7s 20 ms at %s Mbit/s, what nginx sent the %s: %s" % (
                    "info", meta["bw_mbits"], who, wire_text(site, mode)))
    checked("--no-compression")
    site = meta["h2_site"]
    if site in sites and series(site, "crawlh2"):
        rt = ratio(site, "crawlh2", "curlh2")
        verdict(rt <= 1.1, "https, HTTP/2, 20 ms, %s: crawl --connections 8 / curl --parallel-max 8 "
                "--http2 %.2f (%s), target <= 1.10" % (label(site), rt, pair_text(site, "crawlh2", "curlh2")))
        for mode, who in (("crawlh2", "crawl"), ("curlh2", "curl")):
            ws = [w for w in wires if w["site"] == site and w["mode"] == mode]
            verdict(bool(ws) and all(w["h2"] == w["answers"] > 0 for w in ws),
                    "https, the %s's runs went over HTTP/2: %s" % (who, wire_text(site, mode)))
    checked("https")
    # The crawl's state: its cost on a crawl that fetches every page, a re-crawl of an unchanged
    # site over a finished state, and the memory either takes.
    rt = ratio("s10000", "state", "crawl") if "s10000" in sites else None
    if rt is not None:
        verdict(rt <= 1.1, "--state, a new file every run, %s: crawl with the state / without %.2f (%s), "
                "target <= 1.10" % (label("s10000"), rt, pair_text("s10000", "state", "crawl")))
    for site in ("pg", "rust"):
        rt = ratio(site, "recrawl", "crawl") if site in sites else None
        if rt is not None:
            verdict(rt <= 0.3, "re-crawl of the unchanged %s over a finished state / the full crawl %.2f "
                    "(%s), target <= 0.30" % (label(site), rt, pair_text(site, "recrawl", "crawl")))
    for site, mode, what in (("s10000", "state", "--state"), ("pg", "recrawl", "re-crawl"),
                             ("rust", "recrawl", "re-crawl")):
        if site in sites and series(site, mode) and series(site, "crawl"):
            mb = max(r["rss"] for r in series(site, mode)) / 1024
            ref = max(r["rss"] for r in series(site, "crawl")) / 1024
            verdict(mb <= ref, "peak RSS, %s, %s: %.1f MB, without a state %.1f MB, target no higher" % (
                label(site), what, mb, ref))
    checked("re-crawl")
    checked("--state")
    checked("sitemap")
    checked("--split --gzip")
    checked("")
    sp = series("s100000", "split")
    if sp:
        print("  %-7s --split --gzip, 100,000 pages: %.3f s, CPU %.3f s, peak RSS %.1f MB "
              "(one file: %.3f s, %.1f MB)" % (
                  "info", sp[0]["wall"], sp[0]["user"] + sp[0]["sys"], sp[0]["rss"] / 1024,
                  med([r["wall"] for r in series("s100000", "crawl")]),
                  max(r["rss"] for r in series("s100000", "crawl")) / 1024))
    print()
    print("%d failed; the benchmark took %d min %02d s" % (
        failed, (time.time() - meta["started"]) // 60, (time.time() - meta["started"]) % 60))
    sys.exit(1 if failed else 0)

{"measure": measure, "events": events, "curllist": curllist, "recrawlcheck": recrawlcheck, "relaycheck": relaycheck,
 "ratecheck": ratecheck, "wire": wire, "samefetch": samefetch, "split": split,
 "report": report}[sys.argv[1]](sys.argv[2:])
PY
h() { "$py" "$helper" "$@"; }
results=$work/results
sitefile=$work/sites
checks=$work/checks
: > "$results"
: > "$sitefile"
: > "$checks"
: > "$work/wire"
mkdir -p "$work/out"

# The generated sites, made again only when the generator has changed.
sites=$build/bench-sites
stamp=$(sha1sum "$root/bench/gensite.py" | cut -c1-12)
mkdir -p "$sites"
for n in "${sizes[@]}"; do
  if [ "$(cat "$sites/s$n.stamp" 2>/dev/null)" != "$stamp" ] || [ ! -f "$sites/s$n.urls" ]; then
    say "Generating the $n-page site ..."
    rm -rf "$sites/s$n" "$sites/s$n.stamp" "$sites/s$n.urls" "$sites/s$n.tmp"
    "$py" "$root/bench/gensite.py" "$sites/s$n.tmp" "$n" "/s$n" "$sites/s$n.urls"
    mv "$sites/s$n.tmp" "$sites/s$n"
    echo "$stamp" > "$sites/s$n.stamp"
  fi
done

# nginx with a configuration of its own on two free loopback ports: one for the measurements
# (no log), one that logs every request, for the runs that list what the crawl asked for.
# Two more servers: one that compresses (gzip at nginx's default level 1, for text/html only,
# as for every client that asks) behind the relay with a rate, and one for https with HTTP/2.
# Both log what went out: protocol, connection, encoding, bytes.
read -r port lport gport sport < <("$py" -c '
import socket
s = [socket.socket() for _ in range(4)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')
mkdir -p "$work/www"
ln -s "$pgdocs" "$work/www/pg"
ln -s "$pydocs" "$work/www/py"
[ $quick = 0 ] && ln -s "$rustdocs" "$work/www/rust"
for n in "${sizes[@]}"; do ln -s "$sites/s$n" "$work/www/s$n"; done
printf x > "$work/www/one.txt"
# The rate check's file: random bytes, which no compression makes smaller.
head -c 10000000 /dev/urandom > "$work/www/ten.bin"

# A throw-away certificate authority and a certificate for 127.0.0.1 signed by it.
mkdir -m 700 "$work/tls"
(
  cd "$work/tls"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj "/CN=Lintrove benchmark CA" -keyout ca.key -out ca.pem \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=127.0.0.1" \
    -keyout server.key -out server.csr
  printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > server.ext
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
    -extfile server.ext -out server.pem
) > "$work/tls/openssl.log" 2>&1 || { cat "$work/tls/openssl.log" >&2; die "openssl could not make the certificates"; }
chmod 644 "$work/tls/ca.pem"
ca=$work/tls/ca.pem
user_line=
[ "$(id -u)" = 0 ] && user_line="user root;"
cat > "$work/nginx.conf" <<CONF
$user_line
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log warn;
events { worker_connections 256; }
http {
  access_log off;
  log_format requests '\$request_method \$request_uri \$status \$sent_http_location';
  log_format wire '\$server_protocol \$connection \$sent_http_content_encoding \$bytes_sent';
  log_format validators escape=json '{"method":"\$request_method","uri":"\$request_uri","status":"\$status",'
                                    '"inm":"\$http_if_none_match","ims":"\$http_if_modified_since","bytes":"\$body_bytes_sent"}';
  default_type text/html;
  # nginx's defaults, said out loud: the re-crawl's conditional requests need both validators,
  # an ETag and a Last-Modified answered 304 when the client's date is the file's.
  etag on;
  if_modified_since exact;
  sendfile on;
  keepalive_timeout 300s;
  keepalive_requests 100000000;
  # A folder asked for without its slash is redirected to the slash form by a Location without
  # host and port, so the redirect stays on whatever host and port the client used (the relay).
  absolute_redirect off;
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
  server {
    listen 127.0.0.1:$lport;
    root $work/www;
    index index.html;
    access_log $work/requests.log requests;
    access_log $work/validators.log validators;
  }
  server {
    listen 127.0.0.1:$gport;
    root $work/www;
    index index.html;
    gzip on;
    gzip_comp_level 1;
    access_log $work/bw.log wire;
  }
  server {
    listen 127.0.0.1:$sport ssl http2;
    root $work/www;
    index index.html;
    ssl_certificate $work/tls/server.pem;
    ssl_certificate_key $work/tls/server.key;
    access_log $work/h2.log wire;
  }
}
CONF
# setpriv makes nginx end with this script even when the script is killed outright.
deathsig=()
command -v setpriv > /dev/null && deathsig=(setpriv --pdeathsig TERM)
"${deathsig[@]}" nginx -p "$work" -c "$work/nginx.conf" -g 'daemon off;' &
pids+=($!)
base=http://127.0.0.1:$port
lbase=http://127.0.0.1:$lport
for _ in $(seq 100); do
  curl -s -o /dev/null "$base/one.txt" && break
  sleep 0.1
done
if ! curl -s -o /dev/null "$base/one.txt"; then
  tail -5 "$work/error.log" >&2 || true
  die "nginx did not start"
fi

# The relays: a round trip of 20 ms, 10 ms each way, to the measured server and the https one;
# to the compressing server also a line of 50 Mbit/s each way.
bw_mbits=50
start_relay() {  # start_relay NAME UPSTREAM_PORT DELAY_MS [MBIT_PER_S]; sets relay_port
  local name=$1
  shift
  "$relay" "$@" > "$work/$name.port" &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q '^port ' "$work/$name.port" 2>/dev/null && break
    sleep 0.05
  done
  relay_port=$(sed -n 's/^port //p' "$work/$name.port")
  [ -n "$relay_port" ] || die "the relay ($name) did not start"
}
start_relay relay "$port" 10
rbase=http://127.0.0.1:$relay_port
start_relay bwrelay "$gport" 10 "$bw_mbits"
bwbase=http://127.0.0.1:$relay_port
start_relay h2relay "$sport" 10
h2base=https://127.0.0.1:$relay_port
if ! curl -s -o /dev/null --cacert "$ca" --http2 "$h2base/one.txt"; then
  tail -5 "$work/error.log" >&2 || true
  die "the https server does not answer through its relay"
fi

# A folder of the first generated site, asked for without its slash.
folder=s${sizes[0]}/$(find "$sites/s${sizes[0]}" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort | head -1)
location=$(curl -s -o /dev/null -w '%{redirect_url}' "$rbase/$folder")
[ "$location" = "$rbase/$folder/" ] \
  || die "nginx redirects $rbase/$folder to '$location', not to the same host and port"

docs=(pg py)
[ $state_only = 1 ] && docs=(pg)
[ $quick = 0 ] && docs+=(rust)
sitelist=("${docs[@]}")
for n in "${sizes[@]}"; do sitelist+=("s$n"); done
start_of() { echo "/$1/index.html"; }
label_of() {
  case $1 in
    pg) echo "PostgreSQL 15 documentation" ;;
    py) echo "Python 3.11 documentation" ;;
    rust) echo "Rust 1.63 documentation" ;;
    *) echo "synthetic $(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<< "${1#s}")" ;;
  esac
}
dir_of() {
  case $1 in
    pg) echo "$pgdocs" ;;
    py) echo "$pydocs" ;;
    rust) echo "$rustdocs" ;;
    *) echo "$sites/$1" ;;
  esac
}
is_doc() { [[ " ${docs[*]} " == *" $1 "* ]]; }
# wget2 over the Rust documentation, its 5 threads given explicitly, writing nothing (it parses
# the pages in memory) and reading no configuration; it asks only for what ends in .html (every
# page of the site does), before the request, or it would also fetch the style sheets, scripts,
# fonts and images, and a few thousand bits of script text it takes for links.
wget2_cmd=(wget2 --no-config --no-hsts --no-hpkp --no-robots --max-threads=5 -q -r -l inf
           --filter-urls --accept-regex '\.html([?#].*)?$' -O /dev/null)

# The listing run of each site: the crawl with --events against the logging server. Its pages
# must be the generator's, in its order; the requests nginx logged become the curl lists, and on
# all but the largest site curl's own requests are checked against them.
for site in "${sitelist[@]}"; do
  say "Listing $(label_of "$site") ..."
  find -L "$(dir_of "$site")" -type f -exec cat {} + > /dev/null
  expected=-
  is_doc "$site" || expected=$sites/$site.urls
  : > "$work/requests.log"
  "$crawl" --events --output "$work/out/$site-list.xml" "$lbase$(start_of "$site")" > "$work/$site.events" \
    || die "the listing crawl of $(label_of "$site") failed"
  cp "$work/requests.log" "$work/$site.requests"
  h events "$work/$site.events" "$lbase" "$expected" "$sitefile" "$site" "$(label_of "$site")"
  h curllist "$work/$site.requests" "$sitefile" "$site" \
    "$work/$site.curl" "$base" "" "$work/$site.relay.curl" "$rbase" "" \
    "$work/$site.check.curl" "$lbase" "" "$work/$site.bw.curl" "$bwbase" "compressed" \
    "$work/$site.h2.curl" "$h2base" "http2;cacert = \"$ca\""
  if [ "$site" != s100000 ] && [ $state_only = 0 ]; then
    : > "$work/requests.log"
    curl -s -K "$work/$site.check.curl" > /dev/null
    # The same requests, in any order (a crawl on several connections logs them out of order).
    if ! cmp -s <(sort "$work/$site.requests") <(sort "$work/requests.log"); then
      diff <(sort "$work/$site.requests") <(sort "$work/requests.log") | head -6 >&2 || true
      die "$(label_of "$site"): curl's requests (>) differ from the crawl's (<)"
    fi
  fi
  if [ "$site" = rust ] && [ $state_only = 0 ]; then
    : > "$work/requests.log"
    # Exit status 8: some answers were errors (the crawl meets the same 404s).
    (cd "$work" && "${wget2_cmd[@]}" "$lbase$(start_of "$site")") || [ $? = 8 ] \
      || die "wget2 failed on $(label_of "$site")"
    cp "$work/requests.log" "$work/$site.wget2.requests"
    h samefetch "$work/$site.requests" "$work/$site.wget2.requests" "$checks" "wget2 over the $(label_of "$site")"
  fi
done

# measure SITE MODE RUN OUT --[ok=N,...] COMMAND...
measure() {
  local site=$1 mode=$2 run=$3 out=$4 sep=$5
  shift 5
  h measure "$results" "$site" "$mode" "$run" "$out" "$sep" "$@" \
    || die "$site $mode run $run failed"
}

# same_sitemap SITE WHAT FILE [FROM_BASE]: FILE (its URLs moved from FROM_BASE to the loopback
# server's) must equal the first loopback sitemap of the site, byte for byte.
same_sitemap() {
  local site=$1 what=$2 file=$3 from=${4:-}
  local ref=$work/out/$site-crawl-1.xml
  if [ -n "$from" ]; then
    sed "s#$from/#$base/#g" "$file" > "$file.moved"
    file=$file.moved
  fi
  if cmp -s "$ref" "$file"; then
    return 0
  fi
  printf 'FAIL\tsitemap of %s, %s: differs from the one-connection loopback sitemap (%s)\n' \
    "$(label_of "$site")" "$what" "$(cmp "$ref" "$file" 2>&1 | head -1)" >> "$checks"
  return 1
}
sitemap_ok=()

# The crawl's state. A re-crawl starts from the state of a finished crawl of the same URL, made
# once here and copied before every run, so that each run finds the same state; on the logging
# server a second such pair shows what the re-crawl asks for and what it gets.
state_dir=$work/state
mkdir -p "$state_dir"
recrawl_sites=()
for site in pg rust; do
  [[ " ${sitelist[*]} " == *" $site "* ]] && recrawl_sites+=("$site")
done
# state_crawl LOG URL STATE OUTPUT: one unmeasured crawl with a state.
state_crawl() {
  "$crawl" --state "$3" --output "$4" "$2" 2> "$1" > /dev/null \
    || { tail -5 "$1" >&2; die "the crawl with --state $3 of $2 failed"; }
}
# fresh_state FROM TO: TO as FROM was left, nothing of an earlier run beside it.
fresh_state() {
  rm -f "$2" "$2-wal" "$2-journal"
  cp "$1" "$2"
  [ ! -f "$1-wal" ] || cp "$1-wal" "$2-wal"
}
if [ $has_state = 1 ]; then
  for site in "${recrawl_sites[@]}"; do
    say "The crawl's state: a finished crawl of $(label_of "$site") to re-crawl ..."
    state_crawl "$state_dir/$site.log" "$base$(start_of "$site")" "$state_dir/$site.db" "$work/out/$site-prepared.xml"
    state_crawl "$state_dir/$site.log" "$lbase$(start_of "$site")" "$state_dir/$site-logged.db" "$work/out/$site-logged.xml"
    : > "$work/validators.log"
    state_crawl "$state_dir/$site.log" "$lbase$(start_of "$site")" "$state_dir/$site-logged.db" "$work/out/$site-logged-again.xml"
    h recrawlcheck "$work/$site.requests" "$work/validators.log" "$checks" "$(label_of "$site")"
  done
else
  printf 'skipped\t--state: option not available\n' >> "$checks"
fi

# The crawl's fixed cost (process start, a HEAD and a GET of one tiny page, the sitemap): left out
# of the time per page when sites of different sizes are compared.
say "Loopback: the fixed cost of a crawl ..."
for r in $(seq "$runs"); do
  measure start crawl "$r" /dev/null -- "$crawl" --output "$work/out/start.xml" "$base/one.txt"
done

# Loopback, one connection: the crawl (default options, sitemap to a file) against curl; on the
# 10,000-page site the window's crawl joins in, and the crawl with a new state file; the
# PostgreSQL and Rust documentation are re-crawled over the state prepared above.
for site in "${sitelist[@]}"; do
  url=$base$(start_of "$site")
  say "Loopback: $(label_of "$site") ..."
  recrawl=0
  [[ " ${recrawl_sites[*]} " == *" $site "* ]] && [ $has_state = 1 ] && recrawl=1
  for r in $(seq "$runs"); do
    measure "$site" crawl "$r" /dev/null -- "$crawl" --output "$work/out/$site-crawl-$r.xml" "$url"
    [ $state_only = 1 ] || measure "$site" curl "$r" /dev/null -- curl -s -K "$work/$site.curl"
    if [ "$site" = s10000 ] && [ $has_state = 1 ]; then
      rm -f "$state_dir/new.db" "$state_dir/new.db-wal"
      measure "$site" state "$r" /dev/null -- "$crawl" --state "$state_dir/new.db" --output "$work/out/$site-state-$r.xml" "$url"
    fi
    if [ $recrawl = 1 ]; then
      fresh_state "$state_dir/$site.db" "$state_dir/again.db"
      measure "$site" recrawl "$r" /dev/null -- "$crawl" --state "$state_dir/again.db" --output "$work/out/$site-recrawl-$r.xml" "$url"
    fi
    if [ "$site" = s10000 ] && [ $state_only = 0 ]; then
      mkdir -p -m 700 "$work/xdg"
      XDG_RUNTIME_DIR=$work/xdg QT_QPA_PLATFORM=offscreen \
        measure "$site" window "$r" "$work/window.out" -- "$window" "$url"
      rows=$(sed -n 's/^rows //p' "$work/window.out")
      [ "$rows" = "$(wc -l < "$work/$site.events")" ] \
        || die "the window listed $rows rows of $(label_of "$site"), the headless crawl $(wc -l < "$work/$site.events")"
    fi
    # The Rust documentation: several connections against wget2's threads, which cannot be
    # held to one connection.
    if [ "$site" = rust ] && [ $has_connections = 1 ] && [ $state_only = 0 ]; then
      measure "$site" crawl4 "$r" /dev/null -- "$crawl" --connections 4 --output "$work/out/$site-c4-$r.xml" "$url"
      (cd "$work" && measure "$site" wget2 "$r" /dev/null --ok=8 "${wget2_cmd[@]}" "$url")
    fi
  done
  ok=1
  for r in $(seq 2 "$runs"); do
    same_sitemap "$site" "loopback run $r" "$work/out/$site-crawl-$r.xml" || ok=0
    rm -f "$work/out/$site-crawl-$r.xml"
  done
  more=
  if [ "$site" = rust ] && [ $has_connections = 1 ] && [ $state_only = 0 ]; then
    for r in $(seq "$runs"); do
      same_sitemap "$site" "--connections 4 run $r" "$work/out/$site-c4-$r.xml" || ok=0
      rm -f "$work/out/$site-c4-$r.xml"
    done
    more=" and with --connections 4"
  fi
  if [ "$site" = s10000 ] && [ $has_state = 1 ]; then
    for r in $(seq "$runs"); do
      same_sitemap "$site" "--state run $r" "$work/out/$site-state-$r.xml" || ok=0
      rm -f "$work/out/$site-state-$r.xml"
    done
    more="$more, with --state"
  fi
  if [ $recrawl = 1 ]; then
    # The crawls that made the states, and the re-crawls.
    same_sitemap "$site" "--state, the crawl that made the state" "$work/out/$site-prepared.xml" || ok=0
    same_sitemap "$site" "--state on the logging server" "$work/out/$site-logged.xml" "$lbase" || ok=0
    same_sitemap "$site" "re-crawl on the logging server" "$work/out/$site-logged-again.xml" "$lbase" || ok=0
    for r in $(seq "$runs"); do
      same_sitemap "$site" "re-crawl run $r" "$work/out/$site-recrawl-$r.xml" || ok=0
      rm -f "$work/out/$site-recrawl-$r.xml"
    done
    more="$more, with --state and re-crawled over it"
  fi
  [ $ok = 1 ] && sitemap_ok+=("$(label_of "$site"): loopback, $runs run$([ "$runs" = 1 ] || echo s)$more")
done
[[ " ${sitelist[*]} " == *" rust "* ]] && [ $has_connections = 0 ] && [ $state_only = 0 ] \
  && printf 'skipped\twget2 against the crawl with --connections 4: option not available\n' >> "$checks"

# The relay's own cost: a 1-byte file, 40 times on one connection, straight and through it.
if [ $state_only = 0 ]; then
  for b in "$base" "$rbase"; do
    for _ in $(seq 41); do printf 'url = "%s/one.txt"\noutput = "/dev/null"\n' "$b"; done > "$work/one.curl"
    curl -s -w '%{time_total}\n' -K "$work/one.curl" > "$work/one.$([ "$b" = "$base" ] && echo direct || echo relay)"
  done
  h relaycheck "$work/one.direct" "$work/one.relay" "$checks"
fi

# 20 ms round trip. One connection: the crawl against curl one request after another. These
# runs wait on the relay almost all the time, so the two sites run side by side.
relay_sites=(pg s1000)
[ $state_only = 1 ] && relay_sites=()
c1_flag="--connections 1"
c1_short="--connections 1"
c1_args=(--connections 1)
if [ $has_connections = 0 ]; then
  c1_flag="(default: one connection)"
  c1_short="(default)"
  c1_args=()
fi
relay_one() {
  local site=$1 r url=$rbase$(start_of "$1")
  for r in $(seq "$runs"); do
    measure "$site" crawl20-1 "$r" /dev/null -- "$crawl" "${c1_args[@]}" --output "$work/out/$site-c1-$r.xml" "$url"
    measure "$site" curl20-1 "$r" /dev/null -- curl -s -K "$work/$site.relay.curl"
  done
}
[ ${#relay_sites[@]} = 0 ] || say "20 ms round trip, one connection: $(for s in "${relay_sites[@]}"; do printf '%s; ' "$(label_of "$s")"; done)side by side ..."
waits=()
for site in "${relay_sites[@]}"; do
  relay_one "$site" &
  waits+=($!)
done
for p in "${waits[@]}"; do wait "$p" || die "a 20 ms measurement failed"; done

for site in "${relay_sites[@]}"; do
  ok=1
  for r in $(seq "$runs"); do
    same_sitemap "$site" "20 ms, one connection, run $r" "$work/out/$site-c1-$r.xml" "$rbase" || ok=0
  done
  if [ $has_connections = 1 ]; then
    url=$rbase$(start_of "$site")
    say "20 ms round trip, 8 connections: $(label_of "$site") ..."
    for r in $(seq "$runs"); do
      measure "$site" crawl20-8 "$r" /dev/null -- "$crawl" --connections 8 --output "$work/out/$site-c8-$r.xml" "$url"
      measure "$site" curl20-8 "$r" /dev/null -- curl -s --no-progress-meter --parallel --parallel-max 8 -K "$work/$site.relay.curl"
      # Against the one-connection file through the same relay, itself equal to the loopback one.
      if ! cmp -s "$work/out/$site-c1-1.xml" "$work/out/$site-c8-$r.xml"; then
        printf 'FAIL\tsitemap of %s, --connections 8 run %d: differs from --connections 1 through the relay\n' \
          "$(label_of "$site")" "$r" >> "$checks"
        ok=0
      fi
    done
    [ $ok = 1 ] && sitemap_ok+=("$(label_of "$site"): 20 ms with 1 and 8 connections")
  else
    [ $ok = 1 ] && sitemap_ok+=("$(label_of "$site"): 20 ms with one connection")
    printf 'skipped\t--connections 8 at 20 ms, %s: option not available\n' "$(label_of "$site")" >> "$checks"
  fi
done

# 20 ms round trip on a line of 50 Mbit/s each way, to a server that compresses: the crawl
# with 8 connections against curl --parallel-max 8 --compressed, and against itself without
# compression. First the line's own rate: 10 MB of random bytes, uncompressed.
if [ $state_only = 0 ]; then
  curl -s -o /dev/null -w '%{time_total} %{size_download}\n' "$bwbase/ten.bin" > "$work/ten.rate"
  h ratecheck "$work/ten.rate" "$bw_mbits" "$checks"
fi
bw_site=pg
# wire_log LOG SITE MODE RUN: the summary of what the server logged for the run just made.
wire_log() { h wire "$1" "$work/wire" "$2" "$3" "$4"; }
if [ $state_only = 1 ]; then
  :
elif [ $has_connections = 1 ]; then
  url=$bwbase$(start_of "$bw_site")
  say "20 ms round trip at $bw_mbits Mbit/s, 8 connections, compressed: $(label_of "$bw_site") ..."
  [ $has_no_compression = 0 ] \
    && printf 'skipped\t--no-compression at %s Mbit/s: option not available\n' "$bw_mbits" >> "$checks"
  ok=1
  for r in $(seq "$runs"); do
    : > "$work/bw.log"
    measure "$bw_site" crawlbw "$r" /dev/null -- "$crawl" --connections 8 --output "$work/out/$bw_site-bw-$r.xml" "$url"
    wire_log "$work/bw.log" "$bw_site" crawlbw "$r"
    : > "$work/bw.log"
    measure "$bw_site" curlbw "$r" /dev/null -- curl -s --no-progress-meter --parallel --parallel-max 8 -K "$work/$bw_site.bw.curl"
    wire_log "$work/bw.log" "$bw_site" curlbw "$r"
    same_sitemap "$bw_site" "20 ms at $bw_mbits Mbit/s, run $r" "$work/out/$bw_site-bw-$r.xml" "$bwbase" || ok=0
    if [ $has_no_compression = 1 ]; then
      : > "$work/bw.log"
      measure "$bw_site" crawlbw-nc "$r" /dev/null -- "$crawl" --connections 8 --no-compression --output "$work/out/$bw_site-bwnc-$r.xml" "$url"
      wire_log "$work/bw.log" "$bw_site" crawlbw-nc "$r"
      same_sitemap "$bw_site" "20 ms at $bw_mbits Mbit/s without compression, run $r" "$work/out/$bw_site-bwnc-$r.xml" "$bwbase" || ok=0
    fi
  done
  more=
  [ $has_no_compression = 0 ] || more=", with and without compression"
  [ $ok = 1 ] && sitemap_ok+=("$(label_of "$bw_site"): 20 ms at $bw_mbits Mbit/s$more")
else
  printf 'skipped\t--no-compression at %s Mbit/s, and the crawl with --connections 8 there: option --connections not available\n' "$bw_mbits" >> "$checks"
fi

# https with HTTP/2 through the 20 ms relay: the crawl with 8 connections against curl
# --parallel-max 8 --http2 (which multiplexes its transfers on one connection); nginx's log
# tells the protocol and the connections each used.
h2_site=pg
if [ $state_only = 1 ]; then
  :
elif [ $has_connections = 1 ] && [ $has_ca_file = 1 ]; then
  url=$h2base$(start_of "$h2_site")
  say "https, HTTP/2, 20 ms round trip, 8 connections: $(label_of "$h2_site") ..."
  ok=1
  for r in $(seq "$runs"); do
    : > "$work/h2.log"
    measure "$h2_site" crawlh2 "$r" /dev/null -- "$crawl" --connections 8 --ca-file "$ca" --output "$work/out/$h2_site-h2-$r.xml" "$url"
    wire_log "$work/h2.log" "$h2_site" crawlh2 "$r"
    : > "$work/h2.log"
    measure "$h2_site" curlh2 "$r" /dev/null -- curl -s --no-progress-meter --parallel --parallel-max 8 -K "$work/$h2_site.h2.curl"
    wire_log "$work/h2.log" "$h2_site" curlh2 "$r"
    same_sitemap "$h2_site" "https at 20 ms, run $r" "$work/out/$h2_site-h2-$r.xml" "$h2base" || ok=0
  done
  [ $ok = 1 ] && sitemap_ok+=("$(label_of "$h2_site"): https with HTTP/2 at 20 ms")
else
  printf 'skipped\thttps with HTTP/2 at 20 ms: option --ca-file%s not available\n' \
    "$([ $has_connections = 1 ] || echo " or --connections")" >> "$checks"
fi

# The 100,000-page site split in gzip parts, once.
if [ $state_only = 1 ]; then
  :
elif [ $quick = 1 ]; then
  printf 'skipped\t--split --gzip on the 100,000-page site (--quick)\n' >> "$checks"
elif [ $has_split = 0 ]; then
  printf 'skipped\t--split --gzip on the 100,000-page site: option not available\n' >> "$checks"
else
  say "The 100,000-page site with --split --gzip ..."
  mkdir "$work/out/split"
  measure s100000 split 1 /dev/null -- "$crawl" --split --gzip --output "$work/out/split/sitemap.xml" "$base/s100000/index.html"
  h split "$work/out/split" "$work/out/s100000-crawl-1.xml" "$checks"
fi

if [ ${#sitemap_ok[@]} -gt 0 ]; then
  printf 'PASS\tsitemaps identical byte for byte: %s\n' "$(IFS=';'; echo "${sitemap_ok[*]}" | sed 's/;/; /g')" >> "$checks"
fi

# The report.
notes=()
[ $has_connections = 0 ] && notes+=("no --connections")
[ $has_split = 0 ] && notes+=("no --split/--gzip")
[ $has_no_compression = 0 ] && notes+=("no --no-compression")
[ $has_ca_file = 0 ] && notes+=("no --ca-file")
[ $has_state = 0 ] && notes+=("no --state")
[ $state_only = 1 ] && notes+=("--state-only")
cpu=$(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')
versions="$(nginx -v 2>&1 | sed 's/.*: //; s#/# #'), $(curl --version | head -1 | cut -d' ' -f1-2), Linux $(uname -r)"
times > "$work/times"  # this script's own CPU time and that of every process it waited for
busy_end=$(busy)
"$py" - "$work/meta" "$(nproc)" "$cpu" "$load_start" "$crawl" "$build_type" "$runs" "$started" \
  "${sitelist[*]}" "${relay_sites[*]}" "$c1_flag" "$c1_short" "$versions" "$busy_start" "$busy_end" \
  "$work/times" "${pids[*]}" "$bw_site" "$bw_mbits" "$h2_site" "${notes[@]}" <<'PY'
import json, os, re, sys, time
a = sys.argv[1:]
hz = os.sysconf("SC_CLK_TCK")

def cpu_of(pid):
    # User and system time of a live process, with its waited-for children, in ticks.
    try:
        f = open("/proc/%s/stat" % pid).read().rsplit(")", 1)[1].split()
        return sum(int(x) for x in f[11:15]), f[1]
    except (OSError, IndexError):
        return 0, None

# Ours: everything this script waited for, plus nginx (master and workers) and the relay.
ours = sum(float(m) * 60 + float(s) for m, s in re.findall(r"(\d+)m([\d.]+)s", open(a[15]).read()))
live = set(a[16].split())
for d in os.listdir("/proc"):
    if d.isdigit():
        ticks, parent = cpu_of(d)
        if d in live or parent in live:
            ours += ticks / hz
elapsed = max(time.time() - int(a[7]), 1)
others = max((int(a[14]) - int(a[13])) / hz - ours, 0) / elapsed
json.dump(dict(machine="%s CPU(s), %s; load average at the start %s" % (a[1], a[2], a[3]),
               cpus=int(a[1]), others=others,
               tool=a[4], build_type=a[5], runs=int(a[6]), started=int(a[7]), sites=a[8].split(),
               relay_sites=a[9].split(), c1_flag=a[10], c1_short=a[11], versions=a[12],
               bw_site=a[17], bw_mbits=a[18], h2_site=a[19], notes=a[20:]), open(a[0], "w"))
PY
h report "$results" "$sitefile" "$checks" "$work/wire" "$work/meta"
