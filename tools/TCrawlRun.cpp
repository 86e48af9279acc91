#include "tools/TCrawlRun.h"

#include "crawl/Exception.h"
#include "app/TCrawlStart.h"
#include "app/WholeFile.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kErr = QStringLiteral("err");

// The self-pipe: the signal handler only writes one byte, the event loop reads it.
int gSignalPipe[2] = {-1, -1};

extern "C" void OnSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

void PrintError(const QString& message)
{
    const QByteArray line = QStringLiteral("lintrove-crawl: %1\n").arg(message).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void AppendJsonString(QByteArray& out, const QString& text)
{
    static const char kHex[] = "0123456789abcdef";
    auto escapeUnit = [&](char16_t u) {
        out += "\\u";
        out += kHex[(u >> 12) & 0xF];
        out += kHex[(u >> 8) & 0xF];
        out += kHex[(u >> 4) & 0xF];
        out += kHex[u & 0xF];
    };
    out += '"';
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        switch (u) {
        case u'"': out += "\\\""; continue;
        case u'\\': out += "\\\\"; continue;
        case u'\b': out += "\\b"; continue;
        case u'\f': out += "\\f"; continue;
        case u'\n': out += "\\n"; continue;
        case u'\r': out += "\\r"; continue;
        case u'\t': out += "\\t"; continue;
        default: break;
        }
        if (u < 0x20) {
            escapeUnit(u);
        } else if (u < 0x80) {
            out += char(u);
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out += QStringView(text).sliced(i, 2).toUtf8();
            ++i;
        } else if (QChar::isSurrogate(u)) {
            escapeUnit(u); // a lone half has no UTF-8 form; the escape keeps it
        } else {
            out += QStringView(text).sliced(i, 1).toUtf8();
        }
    }
    out += '"';
}

} // namespace

TCrawlRun::TCrawlRun(const TCrawlOptions& options, QObject* parent)
    : QObject(parent), fOptions(options), fProgress(::isatty(STDERR_FILENO) == 1)
{
    fFinishPoll.setInterval(20);
    connect(&fFinishPoll, &QTimer::timeout, this, &TCrawlRun::CheckFinished);
}

TCrawlRun::~TCrawlRun()
{
    if (t)
        t->DetachHandlers(); // nothing may reach this object once it is gone
    // The signal handlers stay: an interrupt that comes while the program ends must not kill it
    // half-way; it only writes to the pipe, which nobody reads any more.
}

int TCrawlRun::Exec()
{
    QString url;
    try {
        url = TCrawlStart::ComposeStartURL(fOptions.StartURL);
    } catch (const Exception& e) {
        PrintError(e.Message());
        return kBadArguments;
    }
    const TCrawlStart::TProxy proxy =
        TCrawlStart::ProxySettings(fOptions.ProxyChecked, fOptions.ProxyAddress, fOptions.ProxyPort);

    // Until the probe has returned there is nothing to save: Ctrl+C keeps its default effect.
    t = TThreadSearchURL::Create(
        url,
        [this](TThreadSearchURL*, bool ConnectErr, int c, int m, const QString& u,
               const QString& pri, const QString& gmt, const QString& title) {
            SearchURLRead(ConnectErr, c, m, u, pri, gmt, title);
        },
        proxy.Host, proxy.Port, proxy.Scheme, [this](TThreadSearchURL*) { SearchURLEnd(); },
        THttpSettings());
    if (!t->IsUrlOk()) {
        PrintError(QStringLiteral("指定したURLに接続できません"));
        return kNoAnswer;
    }

    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        fSignals = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this);
        connect(fSignals, &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            while (::read(gSignalPipe[0], bytes, sizeof bytes) > 0)
                Interrupted();
        });
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }
    fSinceProgress.start();

    if (fEnd == TEnd::Running) // a single page can complete before the loop runs
        QCoreApplication::exec();

    if (fProgress) {
        if (fShownC != fLastC || fShownM != fLastM)
            ShowProgress(fLastC, fLastM, true);
        std::fputc('\n', stderr);
    }
    // The worker's table is not needed any more: let it go before the document is built, so a
    // large crawl does not hold both at once.
    t->DetachHandlers();
    t.reset();
    const bool written = WriteOutput();
    if (!written)
        return kFailed;
    return (fEnd == TEnd::Completed || fEnd == TEnd::Stopped) ? kOk : kFailed;
}

void TCrawlRun::SearchURLRead(bool ConnectErr, int c, int m, const QString& url,
                              const QString& pri, const QString& gmt, const QString& title)
{
    const QString shown = TCrawlStart::MaskPassword(url);
    // Row c of the grid, and nothing after it.
    // A crawl has a handful of distinct priority texts: rows share them instead of each
    // holding a copy.
    if (pri != fLastPri)
        fLastPri = pri;
    SitemapDocument::Row row = ConnectErr ? SitemapDocument::Row{shown, kErr, kErr}
                                          : SitemapDocument::Row{shown, fLastPri, gmt};
    if (c == fRows.size() + 1) {
        fRows.append(std::move(row));
    } else {
        fRows.resize(c);
        fRows[c - 1] = std::move(row);
    }

    if (fOptions.Events) {
        QByteArray line;
        line.reserve(128 + 3 * (shown.size() + title.size()));
        line += "{\"c\":";
        line += QByteArray::number(c);
        line += ",\"m\":";
        line += QByteArray::number(m);
        line += ",\"connectErr\":";
        line += ConnectErr ? "true" : "false";
        line += ",\"url\":";
        AppendJsonString(line, shown);
        line += ",\"pri\":";
        AppendJsonString(line, pri);
        line += ",\"gmt\":";
        AppendJsonString(line, gmt);
        line += ",\"title\":";
        AppendJsonString(line, title);
        line += "}\n";
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout); // a reader sees each page as it is processed
    }
    fLastC = c;
    fLastM = m;
    ShowProgress(c, m, false);
    if (c == m)
        Conclude(TEnd::Completed);
}

void TCrawlRun::SearchURLEnd()
{
    Conclude(TEnd::Failed);
}

void TCrawlRun::Interrupted()
{
    if (fEnd != TEnd::Running || !t)
        return;
    if (++fInterrupts == 1)
        t->Terminate(); // the stop button: the page in flight is still reported
    else
        t->Cancel(); // give up the page in flight as well
    fFinishPoll.start();
}

void TCrawlRun::CheckFinished()
{
    if (!t->Finished() || fEnd != TEnd::Running)
        return;
    // Every reported row has been handled (the hand-off blocks the worker); a notice of a
    // failure may still be queued.
    QCoreApplication::sendPostedEvents();
    if (fEnd == TEnd::Running)
        Conclude(fInterrupts > 1 ? TEnd::Abandoned : TEnd::Stopped);
}

void TCrawlRun::Conclude(TEnd end)
{
    if (fEnd != TEnd::Running)
        return;
    fEnd = end;
    fFinishPoll.stop();
    QCoreApplication::exit(0);
}

void TCrawlRun::ShowProgress(int c, int m, bool force)
{
    if (!fProgress)
        return;
    if (!force && c != m && fSinceProgress.isValid() && fSinceProgress.elapsed() < 100)
        return;
    fSinceProgress.restart();
    fShownC = c;
    fShownM = m;
    constexpr int kWidth = 30;
    const int filled = m > 0 ? int(qint64(kWidth) * c / m) : 0;
    const QByteArray bar = QByteArray(filled, '#') + QByteArray(kWidth - filled, '.');
    const QByteArray line = QStringLiteral("\r進捗：%1／%2 [%3] ").arg(c).arg(m).arg(QString::fromLatin1(bar)).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

QByteArray TCrawlRun::DocumentBytes()
{
    // What SitemapDocument::Bytes gives (every line followed by CR LF, in UTF-8), encoded line by
    // line: a crawl of 100,000 pages never holds the document as text and as bytes at once.
    const QStringList lines = SitemapDocument::Lines(fRows, fOptions.Sitemap);
    fRows.clear(); // the grid is not needed any more
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    QByteArray bytes;
    bytes.reserve(size);
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

bool TCrawlRun::WriteOutput()
{
    if (fOptions.OutputPath.isEmpty())
        return true;
    const QByteArray bytes = DocumentBytes();
    if (fOptions.OutputPath == u"-") {
        std::fflush(stdout);
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())
            || std::fflush(stdout) != 0) {
            PrintError(QStringLiteral("ストリームへの書き込みエラー"));
            return false;
        }
        return true;
    }
    try {
        WriteWholeFile(fOptions.OutputPath, bytes);
    } catch (const Exception& e) {
        PrintError(e.Message());
        return false;
    }
    return true;
}
