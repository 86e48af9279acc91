/*
 * Keeps one crawl state file per start URL and ties it to the worker that crawls with it. Begin
 * opens the state, asking first whether to resume an unfinished crawl, and parks it in fOpened.
 * Started moves it into fRuns under that worker, and Ended or Forget take it out again. Ended
 * waits for the worker, gives the report the rows a completed crawl no longer found, and records
 * how the crawl ended. ErrorText turns each state error kind into the window's message.
 */
#include "ui/TPreviousCrawl.h"

#include "app/TCrawlStart.h"
#include "app/TReportStore.h"
#include "app/TSettingsTable.h"
#include "crawl/TThreadSearchURL.h"
#include "state/TCrawlState.h"
#include "ui/TCrawlSettingsDialog.h"
#include "ui/TUserDialogs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>

namespace {

// The system's words for errno where it said one, else what SQLite said.
QString Cause(const EStateError& e)
{
    // A nonzero errno is worded by Qt's system error text; zero falls back to the error's detail.
    return e.Error() ? qt_error_string(e.Error()) : e.Detail();
}

} // namespace

TPreviousCrawl::TPreviousCrawl() = default;
TPreviousCrawl::~TPreviousCrawl() = default;

QString TPreviousCrawl::Folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/states");
}

QString TPreviousCrawl::StatePath(const QString& startUrl)
{
    // The hex digest gives a file name of hex digits only, so no character of the URL ever reaches
    // the path.
    const QByteArray hash = QCryptographicHash::hash(startUrl.toUtf8(), QCryptographicHash::Sha256).toHex();
    return Folder() + u'/' + QString::fromLatin1(hash) + QStringLiteral(".sqlite");
}

TPreviousCrawl::TBegin TPreviousCrawl::Begin(TCrawlParams& params, TUserDialogs* dialogs, QWidget* owner)
{
    // A state from an earlier Begin that never reached Started is dropped first, so fOpened only
    // holds this call's state.
    fOpened.reset();
    try {
        TCrawlState::TOpen open = TCrawlState::Opening(StatePath(params.URL), params, false);
        QDir().mkpath(Folder()); // where it cannot be made, opening the state says why
        const TCrawlState::TKept kept = TCrawlState::Look(open);
        // A crawl that ended before its first row (the start URL did not answer) has nothing to
        // resume: the next crawl drops it.
        if (kept.Unfinished && kept.Rows > 0) {
            // Only an unfinished state with at least one row asks. Restart leaves Resume false and
            // opens the state for a fresh crawl.
            switch (dialogs->AskResume(owner, ResumeQuestion(params.URL, kept.Rows))) {
            case TUserDialogs::TResumeAnswer::Resume:
                open.Resume = true;
                break;
            case TUserDialogs::TResumeAnswer::Restart: // beside the last finished crawl, which stays
                break;
            case TUserDialogs::TResumeAnswer::Cancel:
                return TBegin::Cancelled;
            }
        }
        fOpened = TCrawlState::Open(open);
    } catch (const EStateError& e) {
        dialogs->Error(owner, ErrorText(e) + QStringLiteral("\r\n")
                                  + tr("詳細設定の「前回の探索を使う」をオフにすると、前回の探索を使わずに探索できます。"));
        return TBegin::Refused;
    }
    // params gets the same state object fOpened holds, until Started moves fOpened into fRuns.
    params.Journal = fOpened;
    return TBegin::Crawl;
}

void TPreviousCrawl::Started(const TThreadSearchURL* worker)
{
    // With a null worker, or after a Begin that did not return Crawl, nothing is recorded and the
    // opened state is let go.
    if (fOpened && worker)
        fRuns.push_back(TRun{worker, std::move(fOpened)});
    fOpened.reset();
}

bool TPreviousCrawl::Holds(const TThreadSearchURL* worker) const
{
    return std::any_of(fRuns.cbegin(), fRuns.cend(), [worker](const TRun& run) { return run.Worker == worker; });
}

QString TPreviousCrawl::Ended(TThreadSearchURL* worker, const TRunEnd& end, TReportStore* report)
{
    const auto it = std::find_if(fRuns.begin(), fRuns.end(), [worker](const TRun& run) { return run.Worker == worker; });
    if (it == fRuns.end())
        return QString();
    // The run is removed before anything can throw, so a failing Finish still leaves the worker
    // untracked.
    const std::shared_ptr<TCrawlState> state = std::move(it->State);
    fRuns.erase(it);
    worker->WaitFor(); // nothing more is recorded; its table is read now
    try {
        // Only a complete crawl can tell that a page is not there any more.
        if (report && end.Reason == TEndReason::Completed && !state->Failure()) {
            const TUrlTable& table = worker->Table();
            for (const auto& [url, title] : state->GoneRows(table))
                report->Gone(url, title);
        }
        // Completed and PageLimit count as finished; any other end reason leaves the state
        // resumable.
        state->Finish(end.Reason == TEndReason::Completed || end.Reason == TEndReason::PageLimit);
    } catch (const EStateError& e) {
        return ErrorText(e);
    }
    return QString();
}

void TPreviousCrawl::Forget(const TThreadSearchURL* worker)
{
    // Unlike Ended, Finish is never called, so the state stays an unfinished crawl.
    std::erase_if(fRuns, [worker](const TRun& run) { return run.Worker == worker; });
}

QString TPreviousCrawl::ResumeQuestion(const QString& startUrl, qsizetype rows)
{
    return tr("前回の %1 の探索は、%2ページを処理したところで中断しています。\r\n途中から再開しますか？")
        .arg(TCrawlStart::MaskPassword(startUrl))
        .arg(rows);
}

QString TPreviousCrawl::ErrorText(const EStateError& e)
{
    using K = EStateError::TKind;
    switch (e.Kind()) {
    case K::Open:
        return tr("探索の状態 \"%1\" を開けません。%2").arg(e.Path(), Cause(e));
    case K::NotOurs:
        return tr("\"%1\" は Lintrove の探索の状態ではありません。ファイルはそのままにしてあります。").arg(e.Path());
    case K::Corrupt:
        return tr("探索の状態 \"%1\" は壊れているか、データベースではありません（%2）。ファイルはそのままにしてあります。")
            .arg(e.Path(), e.Detail());
    case K::Newer:
        return tr("探索の状態 \"%1\" は新しいバージョンの Lintrove が書いたものです（ファイルの版 %2）。")
            .arg(e.Path(), e.Detail());
    case K::Busy:
        return tr("探索の状態 \"%1\" は別の探索が使用中です。").arg(e.Path());
    case K::Write:
        return tr("探索の状態 \"%1\" に書き込めません。%2\r\nそれまでに書き込んだ内容は残っています。").arg(e.Path(), Cause(e));
    case K::OtherStart:
        return tr("探索の状態 \"%1\" は %2 の探索のものです。").arg(e.Path(), TCrawlStart::MaskPassword(e.Detail()));
    case K::OtherOptions: {
        // The options by the names the settings dialog gives them.
        QStringList names;
        // Detail lists options separated by ", ". mid(2) drops a two-character prefix before the
        // settings lookup, and an unknown option keeps its raw text.
        for (const QString& option : e.Detail().split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            const TSetting* setting = TSettingsTable::Find(option.mid(2));
            names << tr("「%1」").arg(setting ? TCrawlSettingsDialog::FieldName(setting->Id) : option);
        }
        return tr("探索の状態 \"%1\" は、詳細設定の%2が今とは異なる探索のものです。詳細設定を前回と同じにしてください。")
            .arg(e.Path(), names.join(tr("、")));
    }
    case K::NothingToResume:
        return tr("探索の状態 \"%1\" には再開する探索がありません。").arg(e.Path());
    }
    // Reached only for a kind outside the switch.
    return e.Message();
}
