#include "tools/TCrawlSummary.h"

#include "app/TOutputTarget.h"
#include "tools/TToolText.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The parts of a split sitemap named one by one up to this many; more are named as a range.
constexpr qsizetype kPartsNamed = 3;

// "52,428,800", as the tool writes counts of bytes in both languages.
QString Grouped(qint64 n)
{
    QString digits = QString::number(n);
    for (qsizetype i = digits.size() - 3; i > (n < 0 ? 1 : 0); i -= 3)
        digits.insert(i, u',');
    return digits;
}

QString Duration(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    if (seconds < 60)
        return TToolText::tr("%1 s").arg(double(ms) / 1000.0, 0, 'f', 1);
    if (seconds < 3600)
        return TToolText::tr("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    return TToolText::tr("%1 h %2 min").arg(seconds / 3600).arg(seconds / 60 % 60);
}

// A regular file's size; -1 for standard output, a device or a FIFO.
qint64 FileSize(const QString& path)
{
    if (TOutputTarget(path).IsStandardOutput())
        return -1;
    const QFileInfo info(path);
    return info.isFile() ? info.size() : -1;
}

// A file as the summary names it: its path as given and its size where it has one.
QString Named(const QString& path)
{
    if (TOutputTarget(path).IsStandardOutput())
        return TToolText::tr("standard output");
    const qint64 size = FileSize(path);
    return size < 0 ? path : TToolText::tr("%1 (%2 bytes)").arg(path, Grouped(size));
}

} // namespace

void TCrawlSummary::Count(const TReadEvent& event)
{
    if (event.Reason != TRowReason::Robots) // robots.txt kept it from being requested
        ++fFetched;
    if (event.Listed)
        ++fListed;
    if (event.ConnectErr)
        ++fFailed;
    if (!event.Listed)
        ++fByReason[size_t(event.Reason)];
}

void TCrawlSummary::WroteSitemap(const QStringList& files)
{
    fSitemap = files;
}

void TCrawlSummary::WroteReport(const QString& path)
{
    fReport = path;
}

QString TCrawlSummary::ReasonText(TRowReason reason, qsizetype count)
{
    switch (reason) {
    case TRowReason::HttpError: return TToolText::tr("%1 answered 400 or more").arg(count);
    case TRowReason::NoAnswer: return TToolText::tr("%1 got no answer").arg(count);
    case TRowReason::Robots: return TToolText::tr("%1 disallowed by robots.txt").arg(count);
    case TRowReason::NoIndex: return TToolText::tr("%1 marked noindex").arg(count);
    case TRowReason::Canonical: return TToolText::tr("%1 with a canonical URL elsewhere").arg(count);
    case TRowReason::Redirect: return TToolText::tr("%1 redirected").arg(count);
    case TRowReason::NotHtml: return TToolText::tr("%1 not HTML").arg(count);
    case TRowReason::NoList: return TToolText::tr("%1 matched by --no-list").arg(count);
    case TRowReason::None:
    case TRowReason::MaxPages:   // never a reported row: the page-limit message counts them
    case TRowReason::UrlTooLong: // never a row: told by a message of its own
        break;
    }
    return QString();
}

QString TCrawlSummary::MostCommonReason() const
{
    QString most;
    qsizetype count = 0;
    for (size_t r = 0; r < fByReason.size(); ++r) {
        const QString text = ReasonText(TRowReason(r), fByReason[r]);
        if (fByReason[r] > count && !text.isEmpty()) {
            most = text;
            count = fByReason[r];
        }
    }
    return most;
}

QStringList TCrawlSummary::Lines(qint64 elapsedMs, bool early) const
{
    QStringList lines;
    lines << TToolText::tr("%1 pages fetched in %2: %3 listed, %4 failed")
                 .arg(fFetched)
                 .arg(Duration(elapsedMs))
                 .arg(fListed)
                 .arg(fFailed);
    // The failed rows are counted above; the others that were left out, by reason.
    QStringList reasons;
    for (size_t r = 0; r < fByReason.size(); ++r) {
        const TRowReason reason = TRowReason(r);
        if (fByReason[r] > 0 && reason != TRowReason::HttpError && reason != TRowReason::NoAnswer
            && !ReasonText(reason, 0).isEmpty())
            reasons << ReasonText(reason, fByReason[r]);
    }
    const QString separator = TToolText::tr(", ");
    if (!reasons.isEmpty())
        lines << TToolText::tr("not listed: %1").arg(reasons.join(separator));

    if (fSitemap.size() == 1) {
        lines << TToolText::tr("sitemap: %1").arg(Named(fSitemap.constFirst()));
    } else if (fSitemap.size() > 1) {
        const QStringList parts = fSitemap.mid(1);
        QString named;
        if (parts.size() <= kPartsNamed) {
            QStringList each;
            for (const QString& part : parts)
                each << Named(part);
            named = each.join(separator);
        } else {
            qint64 bytes = 0;
            for (const QString& part : parts)
                bytes += std::max<qint64>(0, FileSize(part));
            named = TToolText::tr("%1 to %2 (%3 files, %4 bytes)")
                        .arg(parts.constFirst(), parts.constLast(), QString::number(parts.size()), Grouped(bytes));
        }
        lines << TToolText::tr("sitemap: index %1, parts %2").arg(Named(fSitemap.constFirst()), named);
    }
    if (!fReport.isEmpty())
        lines << TToolText::tr("report: %1").arg(Named(fReport));
    if (early && !fSitemap.isEmpty())
        lines << TToolText::tr("the crawl did not run to its end: the sitemap holds the pages crawled so far");
    return lines;
}
