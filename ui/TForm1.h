#pragma once
// The main window: start URL and proxy input, the start/stop button, the progress line, the
// results grid, and saving the results as a sitemap file.
#include "app/TSitemapWriter.h"
#include "crawl/TThreadSearchURL.h"
#include "net/THttpSettings.h"
#include "ui/TLazyDialog.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TPreviousCrawl;
class TReportButton;
class TResultsGrid;
class TRowFilterBox;
class TSettingsButton;
class TUserDialogs;
class TWindowHabits;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, under the names of the window's form.
    QFrame* Panel1;
    QFrame* Panel3;
    QLabel* Label3;
    QPushButton* Button1;
    QFrame* Panel2;
    QLineEdit* Edit1;
    QLabel* Label1;
    QCheckBox* CB_Proxy;
    QLabel* Label2;
    QLineEdit* E_URL;
    QLabel* Label4;
    QLineEdit* E_Port;
    QFrame* Panel4;
    QFrame* Panel7;
    QLabel* Label5;
    QLabel* L_Progress;
    QFrame* Panel6;
    QProgressBar* ProgressBar1;
    TResultsGrid* JvStringGrid1;
    QFrame* Panel5;
    QPushButton* Button2;
    QCheckBox* CB_lastmod;
    QCheckBox* CB_priority;
    // The sitemap's save dialog, used as a QFileDialog*: made with the report's when a save first
    // needs one, each as the window would have made it when it opened.
    TLazyDialog SaveDialog1;
    // "詳細設定…": the settings the window crawls and saves with.
    TSettingsButton* B_Settings;
    // Which rows the grid shows (all, failed, not listed), with their counts; and saving the
    // crawl report of the rows shown.
    TRowFilterBox* RowFilter;
    TReportButton* B_Report;

    // The worker of the current or the last crawl. Destroying it abandons what it does and waits
    // for its thread, which takes well under a second.
    std::unique_ptr<TThreadSearchURL> t;
    // A crawl started from this window counts as running.
    bool IsStart = false;

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void CB_ProxyClick();
    void Button1Click();
    void Button2Click();
    // The start URL answered the worker's probe, or did not.
    void SearchURLProbe(TThreadSearchURL* Sender, const TProbeResult& Result);
    // The worker's progress event.
    void SearchURLRead(TThreadSearchURL* Sender, bool ConnectErr, int c, int m, const QString& url,
                       int pri, const QString& gmt, const QString& title);
    // The worker's run has ended.
    void SearchURLEnd(TThreadSearchURL* Sender, const TRunEnd& End);

    // The start URL is being checked: the window waits for the probe's answer, painting.
    bool Checking() const { return fChecking; }

    // Who answers the window's boxes and its save dialog (the window keeps ownership of the
    // default; a replacement must outlive the window).
    void SetDialogs(TUserDialogs* dialogs);
    // HTTP settings handed to every worker this window creates.
    void SetHttpSettings(const THttpSettings& settings) { fHttpSettings = settings; }
    // What one sitemap file may hold; tests lower it.
    void SetSitemapLimits(const TSitemapLimits& limits) { fSitemapLimits = limits; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    // Makes both save dialogs, the report's first, then applies what the window remembers: in
    // that order they start where they always did (file dialogs share the folder last visited).
    void MakeSaveDialogs();
    void ArrangeControls();
    void ArrangeProgressBand();
    // Shows text in L_Progress, whole.
    void ShowProgressText(const QString& text);
    void SetIdle();
    void EndChecking();
    // The start button while the start URL is checked: the check is given up at once.
    void CancelCheck();
    // Rows can arrive thousands of times a second, and painting one costs milliseconds. Each row
    // is recorded at once; what it changes on screen is shown at most every kRefreshMs while rows
    // keep coming, and right away once they stop.
    void RequestRefresh();
    void RefreshNow();
    // Lets go of a worker that has ended.
    void Reap(TThreadSearchURL* worker);
    // Lets go at once of the workers that still hold a state's file (a stopped crawl finishing
    // its last row), so that a new crawl can open it.
    void LetGoOfStates();
    // Runs a handler; a failure that leaves it is shown in the error box.
    template <class Fn> void Guarded(Fn&& handler);

    std::unique_ptr<TUserDialogs> fDefaultDialogs;
    TUserDialogs* fDialogs;
    THttpSettings fHttpSettings;
    TSitemapLimits fSitemapLimits;
    // Workers of earlier crawls that may still report their last row.
    std::vector<std::unique_ptr<TThreadSearchURL>> fRetired;
    bool fChecking = false;
    QString fProgressBeforeCheck;
    QTimer* fRefreshTimer = nullptr;
    QElapsedTimer fSinceRefresh;
    int fShownC = -1; // the count and table size to show at the next refresh; -1: nothing new
    int fShownM = 0;
    // Enter, what is remembered between runs, the save dialog's name, the line after a save.
    TWindowHabits* fHabits = nullptr;
    // "前回の探索を使う": the states the crawls keep.
    std::unique_ptr<TPreviousCrawl> fPrevious;
};
