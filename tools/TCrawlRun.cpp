#include "tools/TCrawlRun.h"

#include "app/EFileError.h"
#include "app/TCrawlStart.h"
#include "app/TEventJson.h"
#include "app/TOutputFile.h"
#include "app/TResultRow.h"
#include "app/VisibleText.h"
#include "text/Exception.h"
#include "text/Trimming.h"
#include "tools/TProgressLine.h"
#include "tools/TToolText.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The self-pipe: the signal handler only writes the signal's number, the event loop reads it.
int gSignalPipe[2] = {-1, -1};

// The signals that end a run.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnSignalHandler(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

// Writes all of bytes to fd; false when the descriptor fails (EPIPE: the reader went away).
bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Standard error and standard output are the same terminal.
bool SameTerminal()
{
    if (::isatty(STDOUT_FILENO) != 1 || ::isatty(STDERR_FILENO) != 1)
        return false;
    struct stat out {};
    struct stat err {};
    return ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 && out.st_rdev == err.st_rdev;
}

int TerminalWidth()
{
    struct winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// Why a request got no answer, in the run's language.
QString FailureText(const TFailure& failure)
{
    QString text;
    switch (failure.Kind) {
    case TFailureKind::None: return QString();
    case TFailureKind::Refused: text = TToolText::tr("the connection was refused"); break;
    case TFailureKind::Timeout: text = TToolText::tr("no answer in time"); break;
    case TFailureKind::Tls: text = TToolText::tr("the TLS certificate or handshake was refused"); break;
    case TFailureKind::UnsupportedScheme: text = TToolText::tr("only http and https URLs can be crawled"); break;
    case TFailureKind::Proxy: text = TToolText::tr("the proxy failed"); break;
    case TFailureKind::Dns: text = TToolText::tr("the host name is not known"); break;
    case TFailureKind::TooManyRedirects: text = TToolText::tr("more than five redirects"); break;
    case TFailureKind::TooLarge: text = TToolText::tr("the answer is larger than 64 MiB"); break;
    case TFailureKind::Aborted: text = TToolText::tr("abandoned"); break;
    case TFailureKind::Other: text = TToolText::tr("the transfer failed"); break;
    }
    if (!failure.Detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(failure.Detail);
    return text;
}

// The system's reason for a file error, in the run's language where we know it.
QString CauseText(int error, const QString& fallback)
{
    switch (error) {
    case ENOENT: return TToolText::tr("no such file or folder");
    case EACCES:
    case EPERM: return TToolText::tr("permission denied");
    case EISDIR: return TToolText::tr("it is a folder");
    case ENOTDIR: return TToolText::tr("a part of the path is not a folder");
    case ENOSPC: return TToolText::tr("no space left on the device");
    case EROFS: return TToolText::tr("read-only file system");
    case EFBIG: return TToolText::tr("the file is too large");
    case EPIPE: return TToolText::tr("the reader went away");
    default: return fallback;
    }
}

QString FileErrorText(const EFileError& e)
{
    const QString cause = CauseText(e.Error(), e.Cause());
    if (e.Path() == u"-")
        return TToolText::tr("cannot write to standard output: %1").arg(cause);
    if (e.Kind() == EFileError::TKind::Create)
        return TToolText::tr("cannot create file \"%1\": %2").arg(e.Path(), cause);
    return TToolText::tr("cannot write file \"%1\": %2").arg(e.Path(), cause);
}

// How a message names an output: its option and value as given.
QString OutputLabel(const char* option, const QString& path)
{
    if (path == u"-")
        return QLatin1String(option) + QStringLiteral(" -");
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(option), path);
}

// Two outputs that are one file lose one of them (the later rename replaces the file the other
// was written to, or two writers share one stream), and a file with a part's name is replaced by
// that part: found before the crawl. Empty when the outputs are apart; otherwise what is wrong.
QString OutputConflict(const TCrawlOptions& options)
{
    struct TOutput {
        QString Path;
        QString Label;
    };
    QList<TOutput> outputs;
    if (!options.OutputPath.isEmpty())
        outputs.append({SitemapFilePath(options.OutputPath, options.Sitemap.Gzip),
                        options.OutputPath == u"-" ? TToolText::tr("the sitemap on standard output")
                                                   : OutputLabel("--output", options.OutputPath)});
    if (!options.ReportPath.isEmpty())
        outputs.append({options.ReportPath, OutputLabel("--report", options.ReportPath)});
    if (options.Events)
        outputs.append({QStringLiteral("-"), TToolText::tr("--events (standard output)")});
    for (qsizetype i = 0; i < outputs.size(); ++i)
        for (qsizetype k = i + 1; k < outputs.size(); ++k)
            if (TOutputFile::SameFile(outputs.at(i).Path, outputs.at(k).Path))
                return TToolText::tr("%1 and %2 write to the same file").arg(outputs.at(i).Label, outputs.at(k).Label);
    if (options.Sitemap.Split && !options.OutputPath.isEmpty() && options.OutputPath != u"-") {
        for (qsizetype k = 1; k < outputs.size(); ++k)
            if (IsSitemapPartPath(options.OutputPath, options.Sitemap.Gzip, outputs.at(k).Path))
                return TToolText::tr("%1 has the name of a part of the split sitemap %2")
                    .arg(outputs.at(k).Label, outputs.at(0).Label);
    }
    return QString();
}

// path ("-": standard output) is a terminal.
bool IsTerminal(const QString& path)
{
    if (path == u"-")
        return ::isatty(STDOUT_FILENO) == 1;
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    if (::stat(local.constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const int fd = ::open(local.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
}

} // namespace

TCrawlRun::TCrawlRun(const TCrawlOptions& options, QObject* parent) : QObject(parent), fOptions(options)
{
    fProgress = ::isatty(STDERR_FILENO) == 1 && !options.Quiet && !(options.Events && SameTerminal());
    fProgressTimer.setInterval(100); // at most ten redraws a second
    fProgressTimer.setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
    connect(&fProgressTimer, &QTimer::timeout, this, [this] { ShowProgress(false); });
}

TCrawlRun::~TCrawlRun()
{
    t.reset(); // nothing may reach this object once it is gone
    // The signal handlers stay: a signal that comes while the program ends must not kill it
    // half-way; it only writes to the pipe, which nobody reads any more.
}

void TCrawlRun::PrintError(const QString& message)
{
    // Messages quote URLs, titles and servers' words: their control characters are shown, not
    // obeyed by the terminal.
    const QByteArray line = QStringLiteral("lintrove-crawl: %1\n").arg(VisibleText::ForTerminal(message)).toUtf8();
    std::fflush(stderr);
    WriteAll(STDERR_FILENO, line);
}

void TCrawlRun::ClearProgress()
{
    if (fProgressShown) {
        WriteAll(STDERR_FILENO, QByteArrayLiteral("\r\x1b[K"));
        fProgressShown = false;
    }
}

void TCrawlRun::ShowProgress(bool final)
{
    if (!fProgress || !t)
        return;
    const TCrawlProgress progress = t->Progress();
    TProgressState state;
    state.Processed = progress.Processed;
    state.Found = progress.Found;
    state.ElapsedMs = fElapsed.elapsed();
    if (!final) {
        state.Current = TCrawlStart::MaskPassword(progress.Current);
        state.WaitingMs = progress.WaitingMs;
    }
    QByteArray out = "\r";
    out += TProgressLine::Render(state, TerminalWidth()).toUtf8();
    out += "\x1b[K";
    if (final)
        out += '\n';
    WriteAll(STDERR_FILENO, out);
    fProgressShown = !final;
}

int TCrawlRun::Exec()
{
    try {
        fStartURL = TCrawlStart::ComposeStartURL(fOptions.StartURL);
    } catch (const EIdURIException&) {
        // The splitter says which part is missing; the message in the run's language.
        if (TIdURI(Trimmed(fOptions.StartURL)).Protocol.isEmpty())
            PrintError(TToolText::tr("the start URL has no scheme, such as https://"));
        else
            PrintError(TToolText::tr("the start URL has no host"));
        return kBadArguments;
    }

    // Outputs that would lose one another, and compressed bytes for a terminal (as gzip refuses
    // them), are refused before the crawl.
    if (const QString conflict = OutputConflict(fOptions); !conflict.isEmpty()) {
        PrintError(conflict);
        return kBadArguments;
    }
    if (fOptions.Sitemap.Gzip && !fOptions.OutputPath.isEmpty()
        && IsTerminal(SitemapFilePath(fOptions.OutputPath, fOptions.Sitemap.Gzip))) {
        PrintError(TToolText::tr("--gzip: compressed data is not written to a terminal; give --output FILE"));
        return kBadArguments;
    }
    // A path that cannot be written costs nothing: it is found out before the crawl.
    if (!fOptions.OutputPath.isEmpty()) {
        const QString target = SitemapFilePath(fOptions.OutputPath, fOptions.Sitemap.Gzip);
        if (const int error = TOutputFile::CheckTargetError(target)) {
            PrintError(FileErrorText(EFileError(EFileError::TKind::Create, target, error)));
            return kBadArguments;
        }
    }
    if (!fOptions.ReportPath.isEmpty()) {
        if (const int error = TOutputFile::CheckTargetError(fOptions.ReportPath)) {
            PrintError(FileErrorText(EFileError(EFileError::TKind::Create, fOptions.ReportPath, error)));
            return kBadArguments;
        }
        try {
            fReport.emplace();
            fReport->Open(fOptions.ReportPath);
        } catch (const EFileError& e) {
            PrintError(FileErrorText(e));
            return kBadArguments;
        }
    }
    if (!fOptions.BaseUrlGiven)
        fOptions.Sitemap.BaseUrl = TCrawlStart::SiteRoot(fStartURL);

    // A reader of the events that goes away stops the events, not the crawl.
    std::signal(SIGPIPE, SIG_IGN);
    CatchSignals();

    TCrawlParams params;
    params.URL = fStartURL;
    params.Proxy = fOptions.Proxy;
    params.Http = fOptions.Http;
    params.Scope = fOptions.Scope;
    params.Indexable = fOptions.Indexable;
    TCrawlHandlers handlers;
    handlers.ReadOnWorkerThread = true; // nothing here needs the main thread per row
    handlers.OnRead = [this](TThreadSearchURL*, const TReadEvent& e) { OnRead(e); };
    handlers.OnSkip = [this](TThreadSearchURL*, const TSkippedLink& link) { OnSkip(link); };
    handlers.OnPatternLimit = [this](TThreadSearchURL*, const TPatternLimit& limit) { OnPatternLimit(limit); };
    handlers.OnProbe = [this](TThreadSearchURL*, const TProbeResult& result) { OnProbe(result); };
    handlers.OnEnd = [this](TThreadSearchURL*, const TRunEnd& end) { OnEnd(end); };
    fElapsed.start();
    t = TThreadSearchURL::Create(params, std::move(handlers));
    if (fProgress)
        fProgressTimer.start();
    if (!fEnded)
        QCoreApplication::exec();
    fProgressTimer.stop();
    PrintPatternLimits(); // any told after the event loop's last turn
    ReleaseSignals();
    if (fProgress && fProbeAnswered && fEnd.Reason != TEndReason::Unreachable)
        ShowProgress(true);
    else
        ClearProgress();

    if (fEnd.Reason == TEndReason::Unreachable) {
        PrintError(TToolText::tr("cannot connect to the start URL: %1").arg(FailureText(fEnd.Failure)));
        fReport.reset(); // the old report stays as it was
        return kNoAnswer;
    }
    if (!fProbeAnswered) // interrupted while the start URL was being checked
        return 128 + (fSignal ? fSignal : SIGINT);

    int code = kOk;
    switch (fEnd.Reason) {
    case TEndReason::PageLimit:
        PrintError(TToolText::tr("stopped at the page limit of %1; %2 URLs found were not fetched")
                       .arg(fOptions.Scope.MaxPages)
                       .arg(fEnd.Found - fEnd.Processed));
        ReportUnfetched();
        break;
    case TEndReason::Failed:
        if (fEnd.OutOfMemory)
            PrintError(TToolText::tr("out of memory after %1 pages").arg(fEnd.Processed));
        else
            PrintError(TToolText::tr("the crawl ended early: %1").arg(fEnd.Message));
        code = kFailed;
        break;
    default:
        break;
    }
    // The worker and its table are not needed any more: let them go before the sitemap is
    // written, so a large crawl does not hold both at once.
    t.reset();

    if (fTooLong > 0)
        PrintError(TToolText::tr("%1 links longer than 2,048 characters were not followed (the first on %2)")
                       .arg(fTooLong)
                       .arg(TCrawlStart::MaskPassword(fFirstTooLong.Referrer)));
    // The report first: it is a file of our own, quickly put in place, while the sitemap may
    // wait on a FIFO's reader (and a signal then ends the program).
    if (fReport) {
        if (!fReportError.isEmpty()) {
            PrintError(fReportError);
            code = kFailed;
        } else {
            try {
                fReport->Commit();
            } catch (const EFileError& e) {
                PrintError(FileErrorText(e));
                code = kFailed;
            }
        }
        fReport.reset();
    }
    if (!fOptions.OutputPath.isEmpty()) {
        if (!WriteSitemap(code))
            code = kFailed;
    } else if (fListed == 0 && code == kOk) {
        ExplainNothingToList(false);
        code = kNothingToList;
    }
    ReadSignals(); // any that came while the files were written
    // A file that could not be written says more than how the run ended.
    if (code == kFailed)
        return kFailed;
    if (fSignal)
        return 128 + fSignal;
    return code;
}

void TCrawlRun::CatchSignals()
{
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    fSignals = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this);
    connect(fSignals, &QSocketNotifier::activated, this, [this] { ReadSignals(); });
    struct sigaction action {};
    action.sa_handler = OnSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kStopSignals) {
        // A signal ignored from the start stays ignored, as whoever started us asked (nohup, a
        // background job of a shell without job control).
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        if (sigaction(sig, &action, nullptr) == 0)
            fCaught.push_back(sig);
    }
}

void TCrawlRun::ReadSignals()
{
    unsigned char byte = 0;
    while (gSignalPipe[0] >= 0 && ::read(gSignalPipe[0], &byte, 1) > 0)
        OnSignal(byte);
}

void TCrawlRun::ReleaseSignals()
{
    // Once the crawl has ended, a sitemap written in place (standard output, a FIFO, a device)
    // may wait on its reader for ever (a FIFO nobody opens, a reader that stalls): a signal then
    // ends the program as usual, since nothing else could break that wait. A regular file is
    // written without such a wait, through a temporary that a signal must not leave behind: the
    // handler stays, and a signal only sets the exit status once the file is in place.
    ReadSignals();
    const QString target = SitemapFilePath(fOptions.OutputPath, fOptions.Sitemap.Gzip);
    struct stat st {};
    const bool inPlace = target == u"-"
        || (::stat(QFile::encodeName(target).constData(), &st) == 0 && !S_ISREG(st.st_mode));
    if (fOptions.OutputPath.isEmpty() || !inPlace)
        return;
    for (int sig : fCaught)
        std::signal(sig, SIG_DFL);
    fCaught.clear();
}

bool TCrawlRun::WriteSitemap(int& code)
{
    const TSitemapMeasure measure = MeasureSitemap(fRows, fOptions.Sitemap);
    if (measure.LeftOut > 0)
        PrintError(TToolText::tr("%1 URLs shorter than 12 or longer than 2,048 characters were left out of the sitemap")
                       .arg(measure.LeftOut));
    if (measure.Urls == 0) {
        // An empty set is not a sitemap: the old file stays as it was.
        ExplainNothingToList(true);
        if (code == kOk)
            code = kNothingToList;
        return true;
    }
    try {
        ::WriteSitemap(fOptions.OutputPath, fRows, fOptions.Sitemap);
    } catch (const EFileError& e) {
        PrintError(FileErrorText(e));
        return false;
    }
    if (measure.OverLimits && !fOptions.Sitemap.Split)
        PrintError(TToolText::tr("the sitemap holds %1 URLs and %2 bytes, but one file may hold at most %3 URLs "
                                 "and %4 bytes: --split writes a sitemap index and parts")
                       .arg(measure.Urls)
                       .arg(measure.Bytes)
                       .arg(fOptions.Sitemap.Limits.MaxUrls)
                       .arg(fOptions.Sitemap.Limits.MaxBytes));
    return true;
}

void TCrawlRun::ExplainNothingToList(bool file)
{
    if (fStartDisallowed) {
        if (file)
            PrintError(TToolText::tr("nothing to list: robots.txt disallows the start URL; the file was left as it was"));
        else
            PrintError(TToolText::tr("nothing to list: robots.txt disallows the start URL"));
    } else if (fStartStatus >= 400) {
        if (file)
            PrintError(TToolText::tr("nothing to list: the start URL answered %1; the file was left as it was")
                           .arg(fStartStatus));
        else
            PrintError(TToolText::tr("nothing to list: the start URL answered %1").arg(fStartStatus));
    } else if (file) {
        PrintError(TToolText::tr("nothing to list: no page that was fetched can be listed; the file was left as it was"));
    } else {
        PrintError(TToolText::tr("nothing to list: no page that was fetched can be listed"));
    }
}

void TCrawlRun::OnRead(const TReadEvent& event)
{
    if (event.Listed) {
        const TResultRow row = TResultRow::FromEvent(event);
        fRows.Append(TSitemapRow{row.Url, false, row.Priority, row.LastMod});
        ++fListed;
    }
    if (event.c == 1) {
        fStartStatus = event.Status;
        fStartDisallowed = event.Reason == TRowReason::Robots;
    }
    if (fOptions.Events)
        WriteEvent(EventJsonLine(event, fOptions.Indexable || fReport.has_value()));
    if (fReport) {
        TReportLine line;
        line.Url = TCrawlStart::MaskPassword(event.url);
        line.Status = event.Status;
        line.Error = event.Failure.Text();
        line.FinalUrl = TCrawlStart::MaskPassword(event.FinalURL);
        line.Referrer = TCrawlStart::MaskPassword(event.Referrer);
        line.Depth = event.Depth;
        line.Listed = event.Listed;
        line.Reason = RowReasonText(event.Reason);
        line.Title = event.title;
        AppendReport(line);
    }
}

void TCrawlRun::OnSkip(const TSkippedLink& link)
{
    if (fTooLong++ == 0)
        fFirstTooLong = link;
    if (fOptions.Events)
        WriteEvent(SkippedJsonLine(link));
    if (fReport) {
        TReportLine line;
        line.Url = TCrawlStart::MaskPassword(link.URL);
        line.Referrer = TCrawlStart::MaskPassword(link.Referrer);
        line.Depth = link.Depth;
        line.Reason = QStringLiteral("url-too-long");
        AppendReport(line);
    }
}

void TCrawlRun::OnPatternLimit(const TPatternLimit& limit)
{
    // Printed on the main thread, which owns the progress line.
    {
        std::lock_guard lock(fPatternLimitsMutex);
        fPatternLimits.push_back(limit);
    }
    QMetaObject::invokeMethod(this, [this] { PrintPatternLimits(); }, Qt::QueuedConnection);
}

void TCrawlRun::PrintPatternLimits()
{
    std::vector<TPatternLimit> limits;
    {
        std::lock_guard lock(fPatternLimitsMutex);
        limits.swap(fPatternLimits);
    }
    if (limits.empty())
        return;
    ClearProgress();
    for (const TPatternLimit& limit : limits) {
        const QString url = TCrawlStart::MaskPassword(limit.URL);
        if (limit.Exclude)
            PrintError(TToolText::tr("--exclude \"%1\" needs too much backtracking to decide on %2: "
                                     "such URLs are left out")
                           .arg(limit.Pattern, url));
        else
            PrintError(TToolText::tr("--include \"%1\" needs too much backtracking to decide on %2: "
                                     "such URLs are not included")
                           .arg(limit.Pattern, url));
    }
}

void TCrawlRun::WriteEvent(const QByteArray& line)
{
    // Unbuffered, so a reader sees each page as it is processed; a reader that went away
    // (EPIPE) ends the events and nothing else.
    if (fEventsBroken.load())
        return;
    if (!WriteAll(STDOUT_FILENO, line))
        fEventsBroken.store(true);
}

void TCrawlRun::AppendReport(const TReportLine& line)
{
    if (!fReportError.isEmpty())
        return;
    try {
        fReport->Append(line);
    } catch (const EFileError& e) {
        fReportError = FileErrorText(e);
    }
}

void TCrawlRun::ReportUnfetched()
{
    if (!fReport || !t)
        return;
    const TUrlTable& table = t->Table(); // the worker has ended: its table is ours to read
    for (qsizetype row = fEnd.Processed; row < table.Count(); ++row) {
        TReportLine line;
        line.Url = TCrawlStart::MaskPassword(table.URL(row));
        const qsizetype referrer = table.Referrer(row);
        if (referrer >= 0)
            line.Referrer = TCrawlStart::MaskPassword(table.URL(referrer));
        line.Depth = table.Depth(row);
        line.Reason = RowReasonText(TRowReason::MaxPages);
        AppendReport(line);
    }
}

void TCrawlRun::OnProbe(const TProbeResult& result)
{
    fProbeAnswered = result.Ok;
    if (result.Robots == TProbeResult::TRobots::Unavailable) {
        ClearProgress();
        const QString why = result.RobotsFailure.IsFailure() ? FailureText(result.RobotsFailure)
                                                             : TToolText::tr("it answered %1").arg(result.RobotsStatus);
        PrintError(TToolText::tr("robots.txt could not be read (%1): every page counts as disallowed").arg(why));
    }
    if (result.CrawlDelayCapped) {
        ClearProgress();
        PrintError(TToolText::tr("robots.txt asks for a Crawl-delay of more than 60 seconds: waiting 60 seconds "
                                 "between requests instead"));
    }
}

void TCrawlRun::OnEnd(const TRunEnd& end)
{
    if (fEnded)
        return;
    fEnd = end;
    fEnded = true;
    QCoreApplication::exit(0);
}

void TCrawlRun::OnSignal(int signal)
{
    if (fEnded || !t) {
        if (!fSignal)
            fSignal = signal;
        return;
    }
    if (signal == SIGINT && fProbeAnswered && ++fInterrupts == 1) {
        // The stop button: the page in flight is still reported.
        if (!fSignal)
            fSignal = SIGINT;
        ClearProgress();
        PrintError(TToolText::tr("stopping after the current page (Ctrl+C again to abandon it)"));
        t->Terminate();
        return;
    }
    // SIGTERM, SIGHUP, a second Ctrl+C, or Ctrl+C while the start URL is checked: the page in
    // flight is abandoned at once; what was reported is still written.
    if (!fSignal)
        fSignal = signal;
    t->Cancel();
}
