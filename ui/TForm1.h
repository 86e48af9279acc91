#pragma once
// The main window: start URL and proxy input, the start/stop button, the progress line, the
// results grid, and saving the results as a sitemap file.
#include "crawl/THttpClient.h"
#include "crawl/TThreadSearchURL.h"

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
class TResultsGrid;
class TUserDialogs;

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
    QFileDialog* SaveDialog1;

    // The worker of the current or the last crawl; it releases itself once its run has ended
    // and nobody holds it any more.
    std::shared_ptr<TThreadSearchURL> t;
    // A crawl started from this window counts as running.
    bool IsStart = false;

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void CB_ProxyClick();
    void Button1Click();
    void Button2Click();
    // The worker's progress event.
    void SearchURLRead(TThreadSearchURL* Sender, bool ConnectErr, int c, int m, const QString& url,
                       const QString& pri, const QString& gmt, const QString& title);
    // The worker's run ended through a failure, without its last row.
    void SearchURLEnd(TThreadSearchURL* Sender);

    // Who answers the window's boxes and its save dialog (the window keeps ownership of the
    // default; a replacement must outlive the window).
    void SetDialogs(TUserDialogs* dialogs);
    // HTTP settings handed to every worker this window creates.
    void SetHttpSettings(const THttpSettings& settings) { fHttpSettings = settings; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void ArrangeControls();
    void SetIdle();
    // Rows can arrive thousands of times a second; the window is repainted at most every
    // kPaintIntervalMs while they do, instead of once per row (which costs milliseconds).
    void HoldPainting();
    void ResumePainting();
    // Runs a handler; a failure that leaves it is shown in the error box.
    template <class Fn> void Guarded(Fn&& handler);

    std::unique_ptr<TUserDialogs> fDefaultDialogs;
    TUserDialogs* fDialogs;
    THttpSettings fHttpSettings;
    // Every worker this window created that may still report to it.
    std::vector<std::weak_ptr<TThreadSearchURL>> fWorkers;
    QTimer* fPaintTimer = nullptr;
};
