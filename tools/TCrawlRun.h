#pragma once
// One headless crawl: builds the worker like the window's start button, records every progress
// event as the window's grid would hold it, prints events and progress, handles Ctrl+C like the
// stop button, and writes the sitemap once the crawl has ended.
#include "crawl/THttpClient.h"
#include "crawl/TThreadSearchURL.h"
#include "tools/TCrawlOptions.h"
#include "app/SitemapDocument.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>

class QSocketNotifier;

class TCrawlRun : public QObject {
    Q_OBJECT

public:
    // Exit codes of the program.
    enum { kOk = 0, kFailed = 1, kBadArguments = 2, kNoAnswer = 3 };

    explicit TCrawlRun(const TCrawlOptions& options, QObject* parent = nullptr);
    ~TCrawlRun() override;

    // Runs the crawl to its end inside the application's event loop; returns the exit code.
    int Exec();

private:
    enum class TEnd { Running, Completed, Stopped, Failed, Abandoned };

    void SearchURLRead(bool ConnectErr, int c, int m, const QString& url, const QString& pri,
                       const QString& gmt, const QString& title);
    void SearchURLEnd();
    void Interrupted();
    void CheckFinished();
    void Conclude(TEnd end);
    void ShowProgress(int c, int m, bool force);
    QByteArray DocumentBytes();
    bool WriteOutput();

    TCrawlOptions fOptions;
    std::shared_ptr<TThreadSearchURL> t;
    QList<SitemapDocument::Row> fRows; // the window's grid, header left out
    QString fLastPri;
    TEnd fEnd = TEnd::Running;
    int fInterrupts = 0;
    bool fProgress = false; // standard error is a terminal
    QElapsedTimer fSinceProgress;
    int fLastC = 0; // the last event's count and table size
    int fLastM = 0;
    int fShownC = 0; // what the progress line shows
    int fShownM = 0;
    QTimer fFinishPoll;
    QSocketNotifier* fSignals = nullptr;
};
