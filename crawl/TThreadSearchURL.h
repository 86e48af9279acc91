#pragma once
// The crawl worker: owns the URL table, probes the start URL while it is created, then walks the
// table on a thread of its own, one page at a time, and reports every processed row to the main
// thread.
#include "crawl/THttpClient.h"
#include "crawl/TIdURI.h"
#include "crawl/TMonthTable.h"
#include "crawl/TThread.h"
#include "crawl/TUrlTable.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class TThreadSearchURL;

// The progress event, raised on the main thread once per processed row, in row order.
using TOnReadEvent = std::function<void(TThreadSearchURL* Sender, bool ConnectErr, int c, int m,
                                        const QString& url, const QString& pri,
                                        const QString& gmt, const QString& title)>;
// Raised on the main thread, at most once, when a run ends through a failure instead of through
// its last row or a stop, so the owner can leave its running state.
using TOnEndEvent = std::function<void(TThreadSearchURL* Sender)>;

class TThreadSearchURL : public TThread {
public:
    // Builds the worker, probes url with HEAD on the calling thread (the main thread) and starts
    // the crawl loop. An empty pHost means no proxy; an empty pScheme means "http".
    static std::shared_ptr<TThreadSearchURL> Create(const QString& url, TOnReadEvent OnReadEvent,
                                                    const QString& pHost, int pPort,
                                                    const QString& pScheme,
                                                    TOnEndEvent OnEndEvent = {},
                                                    const THttpSettings& settings = {});
    ~TThreadSearchURL() override;

    bool IsUrlOk() const { return fIsUrlOk; }

    // Withdraws both handlers (main thread only): the owner is going away, and no event may
    // reach it afterwards. Also stops the run.
    void DetachHandlers();

    // Pure helpers of the worker.
    static QString MergePath(const QString& Base, const QString& Rel);
    static QString ResolveURL(const QString& PageURL, const QString& Link);
    QString ConvertGMT(const QString& value) const;

protected:
    void Execute() override;
    void OnCancel() override;

private:
    TThreadSearchURL(const QString& url, TOnReadEvent OnReadEvent, TOnEndEvent OnEndEvent,
                     const THttpSettings& settings);
    void Probe(const QString& pHost, int pPort, const QString& pScheme);
    void ReportRow(int ProcCnt, bool ConnectErr);
    void RaiseEnded();

    TUrlTable fTable;
    QString fBaseURL;
    TIdURI fBaseIdURI;
    std::unique_ptr<THttpClient> fNetHTTPClient;
    bool fIsUrlOk = false;
    QByteArray fStrm; // the page buffer
    TMonthTable fMon;
    TOnReadEvent fOnReadEvent;
    TOnEndEvent fOnEndEvent;
};
