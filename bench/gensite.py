#!/usr/bin/env python3
"""Writes a deterministic web site of N pages for the crawl benchmark, shaped like a real one, and
the URLs a breadth-first crawl of it finds, in the order it finds them.

The site: nested folders (about one per 50 pages), each with an index.html listing its pages and
sub-folders; pages of 8 to 20 KB named .html, .php, .shtml, .cgi, .pl or with no extension; one
page in three in Shift_JIS (declared with <meta http-equiv>), the rest UTF-8 (<meta charset>).
A page has about 25 links: relative, "./", "../" and root-relative ones, a duplicate, one with a
fragment, listings' "?page=2" and "?sort=a", links to style sheets, scripts, images and PDFs, to
other hosts, mailto: and javascript:, a link inside a comment, and one folder link in 25 written
without its trailing slash, which the server answers with a redirect to the slash form. Folder
index pages use root-relative links only, so the folder they were reached through (with or
without the slash) does not matter. Every file's modification time is fixed, so the server's
Last-Modified is too.

The URL list is what a crawl must report: the start URL, then every followed link resolved
against the URL of the page it is on, first seen first, letter case ignored. Followed links are
those whose last path segment has no "." or ends in .cgi .pl .php .html .shtml (letter case
exact), on the site's host and port. The generator fails when a page cannot be reached or a
link leads nowhere. The same N always gives the same bytes.

usage: gensite.py OUT_DIR N URL_PREFIX URLS_FILE
  URL_PREFIX: the folder the site is served at ("/s1000"); URLS_FILE gets one URL path a line.
"""
import os
import posixpath
import sys

PAGES_PER_FOLDER = 50
FOLDER_FANOUT = 6
MIN_BYTES, MAX_BYTES = 8 * 1024, 20 * 1024
MTIME_BASE = 1704067200  # 2024-01-01 00:00:00 UTC
FOLDER_WORDS = ["guide", "news", "products", "support", "about", "blog", "docs", "events", "faq",
                "press", "shop", "library"]
PAGE_EXTENSIONS = [".html"] * 12 + [".php"] * 2 + [".shtml"] * 2 + [".cgi", ".pl", "", ""]


class Rand:
    """xorshift64*: the same sequence on every Python version."""

    def __init__(self, seed):
        self.s = (seed * 0x9E3779B97F4A7C15 + 1) & 0xFFFFFFFFFFFFFFFF

    def next(self):
        s = self.s
        s ^= (s >> 12)
        s ^= (s << 25) & 0xFFFFFFFFFFFFFFFF
        s ^= (s >> 27)
        self.s = s
        return (s * 0x2545F4914F6CDD1D) & 0xFFFFFFFFFFFFFFFF

    def below(self, n):
        return self.next() % n


SENTENCES = [
    "このページは巡回の速さを測るための試験用の文書です。",
    "サイトマップは検索エンジンにページの一覧を伝えます。",
    "各ページには見出しと段落と二十五ほどのリンクがあります。",
    "全角の「かな」と漢字、半角の ASCII 文字が混ざっています。",
    "～①ⅰ髙﨑 などの機種依存文字も少し含めてあります。",
    "製品の仕様は予告なく変更されることがあります。",
    "お問い合わせはサポート窓口までメールでお願いいたします。",
    "The quick brown fox jumps over the lazy dog, 2024-05-01.",
    "価格は税込みです（送料別）。在庫状況は毎日更新されます。",
    "第3章では設定ファイルの書き方を例とともに説明します。",
    "Release notes: fixed a crash when the list was empty.",
    "イベントの参加登録は開催日の一週間前に締め切ります。",
]
LINK_WORDS = ["ホーム", "製品情報", "サポート", "お知らせ", "詳しくはこちら", "次のページ",
              "一覧へ戻る", "資料", "会社概要", "よくある質問", "Download", "More"]


def _paragraph_pool():
    r = Rand(12345)
    pool = []
    for _ in range(97):
        text = "".join(SENTENCES[r.below(len(SENTENCES))] for _ in range(3 + r.below(4)))
        pool.append(text)
    return pool


PARAGRAPHS = _paragraph_pool()


class Site:
    def __init__(self, n, prefix):
        self.n = n
        self.prefix = prefix
        self.folders = max(1, n // PAGES_PER_FOLDER)
        f = self.folders
        self.folder_path = [""]  # below the site folder, with a trailing "/" ("" for the site)
        for g in range(1, f):
            parent = (g - 1) // FOLDER_FANOUT
            self.folder_path.append("%s%s%d/" % (self.folder_path[parent], FOLDER_WORDS[g % 12], g))
        # Leaves j in [f, n) fill the folders in contiguous runs.
        self.leaf_folder = {}
        self.folder_leaves = [[] for _ in range(f)]
        for j in range(f, n):
            g = (j - f) * f // (n - f)
            self.leaf_folder[j] = g
            self.folder_leaves[g].append(j)
        self.files = {self.file_path(i): i for i in range(n)}
        self.folder_of_path = {self.folder_path[g]: g for g in range(f)}

    # Pages 0 .. folders-1 are the folders' index pages; page 0 is the site's index.html.
    def is_index(self, i):
        return i < self.folders

    def folder(self, i):
        return i if self.is_index(i) else self.leaf_folder[i]

    def subfolders(self, g):
        first = g * FOLDER_FANOUT + 1
        return list(range(first, min(first + FOLDER_FANOUT, self.folders)))

    def parent(self, g):
        return (g - 1) // FOLDER_FANOUT

    def file_path(self, i):
        if self.is_index(i):
            return self.folder_path[i] + "index.html"
        ext = PAGE_EXTENSIONS[i % len(PAGE_EXTENSIONS)]
        if ext == "":
            name = "item%d" % i
        elif ext == ".cgi":
            name = "view%d.cgi" % i
        else:
            name = "p%d%s" % (i, ext)
        return self.folder_path[self.leaf_folder[i]] + name

    def target(self, i):
        """The path below the site folder a link to page i names: a folder's index by its folder."""
        return self.folder_path[i] if self.is_index(i) else self.file_path(i)

    def rooted(self, t):
        return self.prefix + "/" + t

    @staticmethod
    def relative(t, here_dir):
        base = here_dir.rstrip("/") or "."
        if t == "" or t.endswith("/"):
            rp = posixpath.relpath(t.rstrip("/") or ".", base)
            return "./" if rp == "." else rp + "/"
        return posixpath.relpath(t, base)

    def href(self, t, here_dir, form):
        if form == 0:
            return self.rooted(t)
        rp = self.relative(t, here_dir)
        if form == 2 and not rp.startswith("."):
            return "./" + rp
        return rp

    def pick(self, i, r):
        """A page a page links to: mostly its neighbours, sometimes a listing, sometimes any page."""
        k = r.below(10)
        leaves = self.n - self.folders
        if k < 5 and leaves > 0:
            j = i + r.below(51) - 25
            return min(max(j, self.folders), self.n - 1)
        if k < 7:
            return r.below(self.folders)
        return r.below(self.n)

    def links(self, i):
        """The page's link values in document order (the one inside a comment is not among them)."""
        r = Rand(2 * i + 1)
        p = self.prefix
        g = self.folder(i)
        here = self.folder_path[g]
        out = []
        if self.is_index(i):
            # A listing: root-relative only (it may be reached without its trailing slash).
            out += [p + "/", p + "/index.html"]
            if g != 0:
                out.append(self.rooted(self.folder_path[self.parent(g)]))
            out += [self.rooted(self.folder_path[s]) for s in self.subfolders(g)]
            out += [self.rooted(self.file_path(j)) for j in self.folder_leaves[g]]
            out.append(self.rooted(here) + "?page=2")
            if g % 4 == 0:
                out.append(self.rooted(here) + "?sort=a")
            out += ["#top", "/css/site.css", p + "/files/catalog%d.pdf" % g,
                    "https://www.example.com/", "mailto:info@example.com"]
            return out
        top = 1 + r.below(min(FOLDER_FANOUT, self.folders - 1)) if self.folders > 1 else None
        out += [p + "/", self.rooted(self.folder_path[top]) if top else p + "/index.html", "./",
                "../" if g != 0 else "./index.html"]
        body = [self.href(self.target(self.pick(i, r)), here, r.below(3)) for _ in range(8)]
        out += body
        out.append(body[r.below(8)] + "#sec%d" % (1 + r.below(5)))  # same page, with a fragment
        out.append(body[r.below(8)])                                # the same link again
        out.append("./?page=2")                                     # this folder's second listing
        # A folder link without its trailing slash: the server redirects to the slash form.
        k = r.below(3)
        if k == 0 and g != 0:
            out.append("../" + self.folder_path[g].rstrip("/").rsplit("/", 1)[-1])
        elif k == 1 and self.subfolders(g):
            out.append(self.relative(self.folder_path[self.subfolders(g)[0]], here).rstrip("/"))
        else:
            out.append(self.rooted(self.folder_path[r.below(self.folders)]).rstrip("/"))
        out += ["/css/site.css", "img/photo%d.png" % (i % 40), "files/report%d.pdf" % i,
                p + "/js/app.js", "https://www.example.com/partners/",
                "http://example.org/ref/%d.html" % i, "mailto:webmaster@example.com",
                "javascript:void(0)", "#top", p + "/index.html"]
        return out

    def page(self, i):
        r = Rand(2 * i + 2)
        sjis = (i % 3 == 1)
        nl = "\r\n" if sjis else "\n"
        links = self.links(i)
        title = "試験ページ %d ～ %s" % (i, FOLDER_WORDS[self.folder(i) % 12])
        meta = ('<meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">' if sjis
                else '<meta charset="utf-8">')

        def a(h, k):
            return '<a href="%s">%s</a>' % (h, LINK_WORDS[(i + k) % len(LINK_WORDS)])

        if self.is_index(i):
            nav, body, foot = links[:2], links[2:-5], links[-5:]
        else:
            nav, body, foot = links[:4], links[4:-10], links[-10:]
        head = [
            '<!DOCTYPE html>', '<html lang="ja">', '<head>', meta,
            '<meta name="viewport" content="width=device-width, initial-scale=1">',
            '<title>%s</title>' % title,
            '<link rel="stylesheet" href="/css/site.css">',
            '<script src="/js/app.js"></script>', '</head>', '<body id="top">',
            '<header><nav><ul>' + "".join('<li>%s</li>' % a(h, k) for k, h in enumerate(nav))
            + '</ul></nav></header>', '<main>', '<h1>%s</h1>' % title]
        tail = ['</main>', '<footer><ul>'
                + "".join('<li>%s</li>' % a(h, k) for k, h in enumerate(foot)) + '</ul>',
                '<p>&copy; 2024 Example Co., Ltd.</p></footer>', '</body>', '</html>', '']
        enc = "cp932" if sjis else "utf-8"
        anchors = [a(h, k + 4) for k, h in enumerate(body)]
        size = len(nl.join(head + tail).encode(enc)) + sum(len(x.encode(enc)) + 1 for x in anchors)
        size += 120  # the comment
        # The longest paragraph is under 600 bytes: stopping at the target keeps pages in range.
        target = MIN_BYTES + r.below(MAX_BYTES - 600 - MIN_BYTES + 1)
        paras = []
        while size < target:
            text = PARAGRAPHS[r.below(len(PARAGRAPHS))]
            paras.append(text)
            size += len(text.encode(enc)) + 7 + len(nl)
        if not paras:
            paras.append(PARAGRAPHS[0])
        # The body's links spread over the paragraphs; a dead link sits in a comment.
        per = {}
        for k, x in enumerate(anchors):
            per.setdefault(k * len(paras) // max(len(anchors), 1), []).append(x)
        lines = []
        for k, text in enumerate(paras):
            extra = per.get(k)
            if extra:
                text += " " + " ".join(extra)
            lines.append("<p>%s</p>" % text)
            if k == len(paras) // 2:
                lines.append('<!-- 旧版: <a href="old/p%d.html">旧ページ</a> -->' % i)
        data = nl.join(head + lines + tail).encode(enc)
        while len(data) < MIN_BYTES:  # the estimate above was short
            lines.append("<p>%s</p>" % PARAGRAPHS[r.below(len(PARAGRAPHS))])
            data = nl.join(head + lines + tail).encode(enc)
        return data

    def request(self, url_path):
        """The page a request for url_path is answered with, and whether it was a redirect."""
        path = url_path.split("?", 1)[0]
        if path == self.prefix:
            return 0, True
        if not path.startswith(self.prefix + "/"):
            return None, False
        rel = path[len(self.prefix) + 1:]
        if rel == "" or rel.endswith("/"):
            g = self.folder_of_path.get(rel)
            return g, False
        if rel in self.files:
            return self.files[rel], False
        g = self.folder_of_path.get(rel + "/")
        return g, g is not None


def is_blank(text):
    return all(c <= " " for c in text)


def merge_path(base, rel):
    """The crawler's merge of a base folder and a relative path (dot segments resolved)."""
    if rel.startswith("/"):
        return rel
    out = "/" if is_blank(base) else base
    if not out.endswith("/"):
        out += "/"
    for item in rel.split("/"):
        if item == "." or is_blank(item):
            continue
        if item == "..":
            if len(out) >= 2:
                prev = out.rfind("/", 0, len(out) - 1)
                if prev >= 0:
                    out = out[:prev + 1]
            continue
        out += item + "/"
    return out


def split_relative(value):
    """(folder, document, query) of a link or URL path; the query is cut before the fragment."""
    q = value.find("?")
    if q >= 0:
        h = value.find("#", q + 1)
        params = value[q + 1:h] if h >= 0 else value[q + 1:]
        end = q
    else:
        params = ""
        h = value.find("#")
        end = h if h >= 0 else len(value)
    s = value[:end]
    slash = s.rfind("/")
    return s[:slash + 1], s[slash + 1:], params


def is_page_document(doc):
    return doc == "" or "." not in doc or doc.endswith((".cgi", ".pl", ".php", ".html", ".shtml"))


def resolve(page_url, link):
    """The URL path the crawler makes of a link on a page, or None when it does not follow it."""
    if "://" in link:
        return None  # the site's own links are never absolute: another host
    lpath, ldoc, lparams = split_relative(link)
    if ":" in ldoc or not is_page_document(ldoc):
        return None
    ppath, pdoc, _ = split_relative(page_url)
    if lpath.startswith("./"):
        folder, doc = merge_path(ppath, lpath[2:]), ldoc
    elif lpath.startswith("/"):
        folder, doc = merge_path("/", lpath), ldoc
    elif lpath:
        folder, doc = merge_path(ppath, lpath), ldoc
    else:
        folder, doc = ppath, (ldoc or pdoc)
    return folder + doc + ("?" + lparams if lparams else "")


def crawl(site):
    """The breadth-first crawl of the site, as the crawler does it: (URL paths, redirects)."""
    start = site.prefix + "/index.html"
    table, seen, reached = [start], {start.upper()}, set()
    redirects = 0
    k = 0
    while k < len(table):
        url = table[k]
        k += 1
        i, redirected = site.request(url)
        if i is None:
            raise SystemExit("gensite.py: %s leads nowhere" % url)
        redirects += redirected
        reached.add(i)
        for link in site.links(i):
            u = resolve(url, link)
            if u is None:
                continue
            key = u.upper()
            if key not in seen:
                seen.add(key)
                table.append(u)
    if len(reached) != site.n:
        raise SystemExit("gensite.py: %d of %d pages cannot be reached"
                         % (site.n - len(reached), site.n))
    return table, redirects


def main():
    if len(sys.argv) != 5:
        raise SystemExit(__doc__.split("\n\n")[-1])
    out_dir, n, prefix, urls_file = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    prefix = prefix.rstrip("/")
    site = Site(n, prefix)
    table, redirects = crawl(site)
    made = set()
    for i in range(n):
        path = os.path.join(out_dir, site.file_path(i))
        d = os.path.dirname(path)
        if d not in made:
            os.makedirs(d, exist_ok=True)
            made.add(d)
        with open(path, "wb") as f:
            f.write(site.page(i))
        t = MTIME_BASE - (i * 7919) % (400 * 86400)
        os.utime(path, (t, t))
    with open(urls_file, "w", encoding="utf-8") as f:
        f.write("".join(u + "\n" for u in table))
    print("gensite.py: %d pages in %d folders, %d URLs to crawl (%d redirected)"
          % (n, site.folders, len(table), redirects), file=sys.stderr)


if __name__ == "__main__":
    main()
