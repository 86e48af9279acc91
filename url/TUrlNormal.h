#pragma once
// What a URL becomes on entering the URL table, and the form in which the table compares URLs.
//
// The row's text is what is requested, shown, reported and written, so one page has one text:
// the path's dot segments removed, characters that an IRI cannot hold percent-encoded, a "%" that
// starts no escape written "%25"; everything else stays as written (existing escapes, letter
// case, non-ASCII text: the sitemap protocol takes IRIs). Scheme and authority are left alone.
#include <QString>
#include <QStringView>
#include <map>
#include <memory>

class TCodePage;

class TUrlNormal {
public:
    // The code page that stands for "no page encoding": non-ASCII text stays as written.
    static constexpr int kUtf8 = 65001;

    TUrlNormal();
    ~TUrlNormal();
    TUrlNormal(const TUrlNormal&) = delete;
    TUrlNormal& operator=(const TUrlNormal&) = delete;

    // The row's text of an absolute URL found on a page read in queryCodePage (932, 20932 or
    // 50220): the non-ASCII characters of its query are percent-encoded in that code page, as
    // browsers send them (one the code page lacks as "&#N;"). kUtf8 keeps them as written.
    QString RowText(const QString& url, int queryCodePage);
    // The same without a page encoding.
    static QString RowText(const QString& url);

    // The text the table compares (after upper-casing it): escapes of unreserved characters and
    // valid UTF-8 escapes of non-ASCII characters decoded, other escapes in upper-case hex.
    // Reserved characters stay escaped ("%2F" is not "/"). Returns url itself when it has no "%".
    static QString SameFormText(const QString& url);

    // url with the password of its user information as "****": the text shown, reported and kept
    // on disk, never the password itself. Returns url itself when it holds none.
    static QString MaskPassword(const QString& url);

    // RFC 3986 section 5.2.4 on a path: "/x/../b" and "/./b" are "/b", never above the root.
    static QString RemoveDotSegments(QStringView path);

private:
    TCodePage* CodePage(int codePage);
    static QString Normalized(const QString& url, TCodePage* queryCodePage);
    static void AppendLegacy(QString& out, QStringView run, TCodePage& codePage);

    std::map<int, std::unique_ptr<TCodePage>> fCodePages;
};
