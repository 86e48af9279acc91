#include "tools/TCrawlRun.h"

#include "app/EFileError.h"
#include "app/ReportRows.h"
#include "app/TCrawlStart.h"
#include "app/TEventJson.h"
#include "app/TFailureWording.h"
#include "app/TOutputFile.h"
#include "app/TOutputTarget.h"
#include "app/TResultRow.h"
#include "app/TSignalPipe.h"
#include "app/VisibleText.h"
#include "state/TCrawlState.h"
#include "text/Exception.h"
#include "text/Trimming.h"
#include "tools/TProgressLine.h"
#include "tools/TToolText.h"
#include "tools/Terminal.h"
#include "tools/ToolWording.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <unistd.h>


TCrawlRun::TCrawlRun(const TCrawlOptions& options, QObject* parent) : QObject(parent), fOptions(options)
{
    fProgress = Terminal::ErrorIsTerminal() && !options.Quiet && !(options.Events && Terminal::SameTerminal());
    fSignals = new TSignalPipe([this](int signal) { OnSignal(signal); }, this);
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
    Terminal::WriteAll(STDERR_FILENO, line);
}

void TCrawlRun::ClearProgress()
{
    if (fProgressShown) {
        Terminal::WriteAll(STDERR_FILENO, QByteArrayLiteral("\r\x1b[K"));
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
    out += TProgressLine::Render(state, Terminal::Width()).toUtf8();
    out += "\x1b[K";
    if (final)
        out += '\n';
    Terminal::WriteAll(STDERR_FILENO, out);
    fProgressShown = !final;
}

int TCrawlRun::Exec()
{
    if (const int code = Prepare(); code != kOk)
        return code;
    Crawl();
    if (fEnd.Reason == TEndReason::Unreachable) {
        PrintError(TToolText::tr("cannot connect to the start URL: %1").arg(TFailureWording::Text(fEnd.Failure)));
        fReport.reset(); // the old report stays as it was
        return kNoAnswer;
    }
    if (!fProbeAnswered) // interrupted while the start URL was being checked
        return 128 + (fSignal ? fSignal : SIGINT);

    int code = TellEnd();
    WriteHeldReport(); // before the gone rows, which come last
    if (fEnd.Reason == TEndReason::Completed)
        ReportGone();
    // The state is finished (its last rows, its index, its checkpoint: mostly I/O) while the
    // sitemap is written, when how it ends cannot change what is written: something was listed.
    if (fState && fListed > 0)
        fStateFinished = std::async(std::launch::async, [this] { return FinishState(); });
    else if (!FinishState())
        code = kFailed;
    // The worker and its table are not needed any more: let them go before the sitemap is
    // written, so a large crawl does not hold both at once.
    t.reset();
    if (!WriteOutputs(code))
        code = kFailed;
    if (fStateFinished.valid() && !fStateFinished.get())
        code = kFailed;
    if (fOptions.FailOnBroken && fBroken > 0) {
        TellBroken();
        if (code == kOk)
            code = kBroken;
    }
    TellSummary();
    fSignals->Read(); // any that came while the files were written
    // A file that could not be written says more than how the run ended.
    if (code == kFailed)
        return kFailed;
    if (fSignal)
        return 128 + fSignal;
    return code;
}

int TCrawlRun::Prepare()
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
    if (const QString conflict = ToolWording::OutputConflict(fOptions); !conflict.isEmpty()) {
        PrintError(conflict);
        return kBadArguments;
    }
    if (fOptions.Sitemap.Gzip && !fOptions.OutputPath.isEmpty()
        && TOutputTarget(SitemapFilePath(fOptions.OutputPath, fOptions.Sitemap.Gzip)).IsTerminal()) {
        PrintError(TToolText::tr("--gzip: compressed data is not written to a terminal; give --output FILE"));
        return kBadArguments;
    }
    // A path that cannot be written costs nothing: it is found out before the crawl.
    if (!fOptions.OutputPath.isEmpty()) {
        const QString target = SitemapFilePath(fOptions.OutputPath, fOptions.Sitemap.Gzip);
        if (const int error = TOutputFile::CheckTargetError(target)) {
            PrintError(ToolWording::FileError(EFileError(EFileError::TKind::Create, target, error)));
            return kBadArguments;
        }
    }
    if (!fOptions.ReportPath.isEmpty()) {
        if (const int error = TOutputFile::CheckTargetError(fOptions.ReportPath)) {
            PrintError(ToolWording::FileError(EFileError(EFileError::TKind::Create, fOptions.ReportPath, error)));
            return kBadArguments;
        }
        try {
            fReport.emplace();
            TReportColumns columns;
            columns.Source = fOptions.FromSitemaps;
            columns.Change = !fOptions.StatePath.isEmpty();
            fReport->Open(fOptions.ReportPath, columns);
            if (fOptions.FromSitemaps)
                fHeld = std::make_unique<TReportStore>();
        } catch (const EFileError& e) {
            PrintError(ToolWording::FileError(e));
            return kBadArguments;
        }
    }
    if (!fOptions.BaseUrlGiven)
        fOptions.Sitemap.BaseUrl = TCrawlStart::SiteRoot(fStartURL);
    return OpenState();
}

int TCrawlRun::OpenState()
{
    if (fOptions.StatePath.isEmpty())
        return kOk;
    try {
        fState = TCrawlState::Open(TCrawlState::Opening(fOptions.StatePath, Params(), fOptions.Resume));
    } catch (const EStateError& e) {
        PrintError(ToolWording::StateError(e));
        fReport.reset(); // the old report stays as it was
        return kBadArguments;
    }
    return kOk;
}

TCrawlParams TCrawlRun::Params() const
{
    TCrawlParams params;
    params.URL = fStartURL;
    params.Proxy = fOptions.Proxy;
    params.Http = fOptions.Http;
    params.Scope = fOptions.Scope;
    params.Indexable = fOptions.Indexable;
    params.Journal = fState;
    if (!fOptions.StatePath.isEmpty() && fOptions.LastmodFrom == u"content")
        params.LastmodFrom = TLastmodFrom::Content;
    params.Alternates = fOptions.Alternates;
    params.Images = fOptions.Images;
    params.FromSitemaps = fOptions.FromSitemaps;
    params.Zone = fOptions.Zone;
    return params;
}

bool TCrawlRun::FinishState()
{
    if (!fState)
        return true;
    // A crawl that failed for its state has said so already.
    if (fState->Failure()) {
        fState.reset();
        return false;
    }
    try {
        fState->Finish(fEnd.Reason == TEndReason::Completed || fEnd.Reason == TEndReason::PageLimit);
    } catch (const EStateError& e) {
        PrintError(ToolWording::StateError(e));
        fState.reset();
        return false;
    }
    return true;
}

void TCrawlRun::Crawl()
{
    // A reader of the events that goes away stops the events, not the crawl.
    std::signal(SIGPIPE, SIG_IGN);
    fSignals->Catch();

    const TCrawlParams params = Params();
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
}

int TCrawlRun::TellEnd()
{
    switch (fEnd.Reason) {
    case TEndReason::PageLimit:
        PrintError(TToolText::tr("stopped at the page limit of %1; %2 URLs found were not fetched")
                       .arg(fOptions.Scope.MaxPages)
                       .arg(fEnd.Found - fEnd.Processed));
        ReportUnfetched();
        return kOk;
    case TEndReason::Failed:
        if (fEnd.OutOfMemory)
            PrintError(TToolText::tr("out of memory after %1 pages").arg(fEnd.Processed));
        else if (const std::optional<EStateError> failure = fState ? fState->Failure() : std::nullopt)
            PrintError(ToolWording::StateError(*failure));
        else
            PrintError(TToolText::tr("the crawl ended early: %1").arg(fEnd.Message));
        return kFailed;
    default:
        return kOk;
    }
}

bool TCrawlRun::WriteOutputs(int& code)
{
    if (fTooLong > 0)
        PrintError(TToolText::tr("%1 links longer than 2,048 characters were not followed (the first on %2)")
                       .arg(fTooLong)
                       .arg(TCrawlStart::MaskPassword(fFirstTooLong.Referrer)));
    // The report first: it is a file of our own, quickly put in place, while the sitemap may
    // wait on a FIFO's reader (and a signal then ends the program).
    bool ok = true;
    if (fReport) {
        if (!fReportError.isEmpty()) {
            PrintError(fReportError);
            ok = false;
        } else {
            try {
                fReport->Commit();
                fSummary.WroteReport(fOptions.ReportPath);
            } catch (const EFileError& e) {
                PrintError(ToolWording::FileError(e));
                ok = false;
            }
        }
        fReport.reset();
    }
    if (!ok)
        code = kFailed;
    if (!fOptions.OutputPath.isEmpty()) {
        if (!WriteSitemap(code))
            ok = false;
    } else if (fListed == 0 && code == kOk) {
        ExplainNothingToList(false);
        code = kNothingToList;
    }
    return ok;
}

void TCrawlRun::ReleaseSignals()
{
    // Once the crawl has ended, a sitemap written in place (standard output, a FIFO, a device)
    // may wait on its reader for ever (a FIFO nobody opens, a reader that stalls): a signal then
    // ends the program as usual, since nothing else could break that wait. A regular file is
    // written without such a wait, through a temporary that a signal must not leave behind: the
    // handler stays, and a signal only sets the exit status once the file is in place.
    fSignals->Read();
    if (fOptions.OutputPath.isEmpty()
        || !TOutputTarget(SitemapFilePath(fOptions.OutputPath, fOptions.Sitemap.Gzip)).InPlace())
        return;
    // A signal may end the program from here on: the state is finished first.
    if (fStateFinished.valid())
        fStateFinished.wait();
    fSignals->Release();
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
        fSummary.WroteSitemap(::WriteSitemap(fOptions.OutputPath, fRows, fOptions.Sitemap).Files);
    } catch (const EFileError& e) {
        PrintError(ToolWording::FileError(e));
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
    } else if (const QString reason = fListed == 0 ? fSummary.MostCommonReason() : QString(); !reason.isEmpty()) {
        // What left most pages out says more than that none could be listed.
        if (file)
            PrintError(TToolText::tr("nothing to list: no page that was fetched can be listed (the most common "
                                     "reason: %1); the file was left as it was")
                           .arg(reason));
        else
            PrintError(TToolText::tr("nothing to list: no page that was fetched can be listed (the most common "
                                     "reason: %1)")
                           .arg(reason));
    } else if (file) {
        PrintError(TToolText::tr("nothing to list: no page that was fetched can be listed; the file was left as it was"));
    } else {
        PrintError(TToolText::tr("nothing to list: no page that was fetched can be listed"));
    }
}

void TCrawlRun::TellSummary()
{
    // The last word of a run: after the files are in place and after any other message.
    if (fOptions.Quiet)
        return;
    const bool early = fEnd.Reason != TEndReason::Completed;
    for (const QString& line : fSummary.Lines(fElapsed.elapsed(), early))
        PrintError(line);
}

void TCrawlRun::TellBroken()
{
    PrintError(TToolText::tr("%1 URLs failed: they answered 400 or more, or not at all").arg(fBroken));
    for (const TReadEvent& row : fFirstBroken) {
        const QString url = TCrawlStart::MaskPassword(row.url);
        const QString why = row.Failure.IsFailure() ? TFailureWording::Text(row.Failure) : QString::number(row.Status);
        if (row.Referrer.isEmpty())
            PrintError(TToolText::tr("failed: %1 (%2), the start URL").arg(url, why));
        else
            PrintError(TToolText::tr("failed: %1 (%2), linked from %3").arg(url, why, TCrawlStart::MaskPassword(row.Referrer)));
    }
    if (fBroken > qsizetype(fFirstBroken.size()))
        PrintError(TToolText::tr("... and %1 more failed URLs").arg(fBroken - qsizetype(fFirstBroken.size())));
}

void TCrawlRun::OnRead(const TReadEvent& event)
{
    if (event.ConnectErr && fOptions.FailOnBroken && fBroken++ < kBrokenShown) {
        TReadEvent kept;
        kept.url = event.url;
        kept.Referrer = event.Referrer;
        kept.Status = event.Status;
        kept.Failure = event.Failure;
        fFirstBroken.push_back(kept);
    }
    if (event.Listed) {
        const TResultRow row = TResultRow::FromEvent(event);
        TSitemapExtras extras;
        if (event.Extras) {
            for (const TPageExtras::TAlternate& alternate : event.Extras->Alternates)
                extras.Alternates.push_back({alternate.HrefLang, alternate.Url});
            extras.Images = event.Extras->Images;
        }
        fRows.Append(TSitemapRow{row.Url, false, row.Priority, row.LastMod}, extras);
        ++fListed;
    }
    fSummary.Count(event);
    if (event.c == 1) {
        fStartStatus = event.Status;
        fStartDisallowed = event.Reason == TRowReason::Robots;
    }
    if (fOptions.Events)
        WriteEvent(EventJsonLine(event, fOptions.Indexable || fReport.has_value()));
    if (fHeld)
        fHeld->Read(event);
    else if (fReport)
        AppendReport(ReportRows::FromRead(event));
}

void TCrawlRun::OnSkip(const TSkippedLink& link)
{
    if (fTooLong++ == 0)
        fFirstTooLong = link;
    if (fOptions.Events)
        WriteEvent(SkippedJsonLine(link));
    if (fHeld)
        fHeld->Skipped(link);
    else if (fReport)
        AppendReport(ReportRows::FromSkip(link));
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
        if (limit.NoList)
            PrintError(TToolText::tr("--no-list \"%1\" needs too much backtracking to decide on %2: "
                                     "such URLs are not listed")
                           .arg(limit.Pattern, url));
        else if (limit.Exclude)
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
    if (!Terminal::WriteAll(STDOUT_FILENO, line))
        fEventsBroken.store(true);
}

void TCrawlRun::AppendReport(const TReportLine& line)
{
    if (!fReportError.isEmpty())
        return;
    try {
        fReport->Append(line);
    } catch (const EFileError& e) {
        fReportError = ToolWording::FileError(e);
    }
}

void TCrawlRun::ReportUnfetched()
{
    if (!fReport || !t)
        return;
    const TUrlTable& table = t->Table(); // the worker has ended: its table is ours to read
    if (fHeld) {
        fHeld->Unfetched(table, fEnd.Processed);
        return;
    }
    for (qsizetype row = fEnd.Processed; row < table.Count(); ++row)
        AppendReport(ReportRows::Unfetched(table, row));
}

void TCrawlRun::ReportGone()
{
    if (!fReport || !fState || !t)
        return;
    // In the previous crawl's order, after this crawl's rows: only a complete crawl can tell
    // that a page is not there any more.
    const TUrlTable& table = t->Table();
    try {
        for (const auto& [url, title] : fState->GoneRows(table))
            AppendReport(ReportRows::Gone(url, title));
    } catch (const EStateError& e) {
        if (fReportError.isEmpty())
            fReportError = ToolWording::StateError(e);
    }
}

void TCrawlRun::WriteHeldReport()
{
    if (!fHeld || !fReport || !t)
        return;
    // The worker has ended: every row's source is final.
    if (fReportError.isEmpty()) {
        try {
            fHeld->WriteTo(*fReport, [this](qsizetype row, TReportLine& line) {
                if (row < 0)
                    return; // a link too long to follow is no row
                line.Source = t->Source(row);
                // A row never fetched names the sitemap that listed it, as a fetched one does.
                if (const QString sitemap = t->SitemapOf(row); !sitemap.isEmpty())
                    line.Referrer = TCrawlStart::MaskPassword(sitemap);
            });
        } catch (const EFileError& e) {
            fReportError = ToolWording::FileError(e);
        }
    }
    fHeld.reset();
}

void TCrawlRun::OnProbe(const TProbeResult& result)
{
    fProbeAnswered = result.Ok;
    if (result.Robots == TProbeResult::TRobots::Unavailable) {
        ClearProgress();
        const QString why = result.RobotsFailure.IsFailure() ? TFailureWording::Text(result.RobotsFailure)
                                                             : TToolText::tr("it answered %1").arg(result.RobotsStatus);
        PrintError(TToolText::tr("robots.txt could not be read (%1): every page counts as disallowed").arg(why));
    }
    PrintSitemapNotes(result.SitemapNotes);
    if (result.CrawlDelayCapped) {
        ClearProgress();
        PrintError(TToolText::tr("robots.txt asks for a Crawl-delay of more than 60 seconds: waiting 60 seconds "
                                 "between requests instead"));
    }
}

void TCrawlRun::PrintSitemapNotes(const std::vector<TSitemapNote>& notes)
{
    using TKind = TSitemapNote::TKind;
    if (!notes.empty())
        ClearProgress();
    for (const TSitemapNote& note : notes) {
        const QString url = TCrawlStart::MaskPassword(note.Url);
        switch (note.Kind) {
        case TKind::Unavailable: {
            const QString why = note.Failure.IsFailure() ? TFailureWording::Text(note.Failure)
                                                         : TToolText::tr("it answered %1").arg(note.Status);
            PrintError(TToolText::tr("sitemap %1 could not be read (%2)").arg(url, why));
            break;
        }
        case TKind::Malformed:
            PrintError(TToolText::tr("sitemap %1 is not well-formed (line %2: %3): only the URLs before the fault "
                                     "were taken")
                           .arg(url)
                           .arg(note.Line)
                           .arg(note.Detail));
            break;
        case TKind::NotSitemap:
            PrintError(TToolText::tr("%1 is not a sitemap: no urlset or sitemapindex of the sitemap namespace").arg(url));
            break;
        case TKind::CutUrls:
            PrintError(TToolText::tr("sitemap %1 holds more than 50,000 URLs: the rest were left out").arg(url));
            break;
        case TKind::CutBytes:
            PrintError(TToolText::tr("sitemap %1 is larger than 50 MiB uncompressed: the rest was left out").arg(url));
            break;
        case TKind::OffSite:
            PrintError(TToolText::tr("%1 names %2 sitemap URLs on other sites: they were left out").arg(url).arg(note.Count));
            break;
        case TKind::TooDeep:
            PrintError(TToolText::tr("sitemap index %1 is nested too deep: the files it names were not read").arg(url));
            break;
        case TKind::TooManyFiles:
            PrintError(TToolText::tr("more than 50 sitemap files: %1 were not read, from %2 on").arg(note.Count).arg(url));
            break;
        }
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
