#!/usr/bin/env python3
"""Writes a deterministic synthetic web site of N pages for the crawl benchmark.

Pages are about 10 KB each, in nested folders, one in three in Shift_JIS and the rest in UTF-8,
each with about 20 links: two that keep the whole site reachable, fifteen to pseudo-random pages
in relative, root-relative and same-folder forms, and links the crawler must not follow (other
hosts and ports, mailto:, javascript:, images, style sheets, links inside comments, ".HTML").
The same N always gives the same bytes.

usage: gensite.py OUT_DIR N URL_PREFIX      (URL_PREFIX: the folder the site is served at, "/s1000")
"""
import os
import posixpath
import sys

TARGET_BYTES = 10 * 1024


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


def page_path(i):
    """The page's path below the site folder: nested folders, several page name forms."""
    if i == 0:
        return "index.html"
    folder = "a%02d/b%02d" % (i % 23, (i // 23) % 17)
    kind = i % 10
    if kind == 3:
        return "%s/p%d.php" % (folder, i)
    if kind == 7:
        return "%s/p%d.shtml" % (folder, i)
    if kind == 9:
        return "%s/c%d/" % (folder, i)  # a folder URL, served by its index.html
    return "%s/p%d.html" % (folder, i)


def file_path(i):
    p = page_path(i)
    return p + "index.html" if p.endswith("/") else p


SENTENCES = [
    "このページは巡回の速さを測るための試験用の文書です。",
    "サイトマップは検索エンジンにページの一覧を伝えます。",
    "各ページには見出しと段落と二十ほどのリンクがあります。",
    "全角の「かな」と漢字、半角の ASCII 文字が混ざっています。",
    "～①ⅰ髙﨑 などの機種依存文字も少し含めてあります。",
]


def link_text(r):
    return SENTENCES[r.below(len(SENTENCES))][:12]


def page(i, n, prefix):
    r = Rand(i + 1)
    here = page_path(i)
    here_dir = posixpath.dirname(file_path(i))
    sjis = (i % 3 == 1)

    def href(j):
        target = page_path(j)
        form = r.below(3)
        if form == 0:
            return prefix + "/" + target  # root-relative
        rel = posixpath.relpath(target.rstrip("/") or ".", here_dir or ".")
        if target.endswith("/"):
            rel += "/"
        if form == 1 and not rel.startswith(".."):
            return "./" + rel
        return rel  # relative, same folder or "../.."

    links = []
    for j in (2 * i + 1, 2 * i + 2):  # a tree over all pages: every page is reachable
        if j < n:
            links.append(href(j))
    while len(links) < 17:
        links.append(href(r.below(n)))
    links.append(href(0))
    skipped = [
        "http://example.invalid/p%d.html" % i,
        "http://127.0.0.1:1%s/%s" % (prefix, here),
        "mailto:webmaster@example.invalid",
        "javascript:void(0)",
        "../img/photo%d.jpg" % (i % 50),
        "/style/site.css",
        "p%d.HTML" % i,
    ]

    head = []
    if sjis:
        head.append('<meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">')
    else:
        head.append('<meta charset="utf-8">')
    out = ["<!DOCTYPE html>\r\n<html lang=\"ja\">\r\n<head>\r\n", head[0], "\r\n",
           "<title>試験ページ %d ～ 巡回ベンチマーク</title>\r\n" % i,
           '<link rel="stylesheet" href="/style/site.css">\r\n</head>\r\n<body>\r\n',
           "<h1>試験ページ %d</h1>\r\n<ul class=\"nav\">\r\n" % i]
    for k, h in enumerate(links):
        out.append('<li><a class="l%d" href="%s">%s %d</a></li>\r\n' % (k, h, link_text(r), k))
    out.append("</ul>\r\n<!-- 古いリンク: <a href=\"%s/old/p%d.html\">old</a> -->\r\n" % (prefix, i))
    for h in skipped:
        out.append('<p><a href="%s">%s</a></p>\r\n' % (h, link_text(r)))
    body = "".join(out)
    enc = "cp932" if sjis else "utf-8"
    size = len(body.encode(enc))
    para = []
    while size < TARGET_BYTES - 40:
        s = "<p>%s</p>\r\n" % "".join(SENTENCES[r.below(len(SENTENCES))] for _ in range(4))
        para.append(s)
        size += len(s.encode(enc))
    return (body + "".join(para) + "</body>\r\n</html>\r\n").encode(enc)


def main():
    out_dir, n, prefix = sys.argv[1], int(sys.argv[2]), sys.argv[3].rstrip("/")
    made = set()
    for i in range(n):
        path = os.path.join(out_dir, file_path(i))
        d = os.path.dirname(path)
        if d not in made:
            os.makedirs(d, exist_ok=True)
            made.add(d)
        with open(path, "wb") as f:
            f.write(page(i, n, prefix))


if __name__ == "__main__":
    main()
