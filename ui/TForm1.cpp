#include "ui/TForm1.h"

#include "app/EFileError.h"
#include "app/TCrawlStart.h"
#include "app/TFailureWording.h"
#include "app/TSitemapWriter.h"
#include "text/Exception.h"
#include "ui/FileErrorText.h"
#include "ui/TPreviousCrawl.h"
#include "ui/TReportButton.h"
#include "ui/TResultsGrid.h"
#include "ui/TRowFilterBox.h"
#include "ui/TSettingsButton.h"
#include "ui/TUserDialogs.h"
#include "ui/TWindowHabits.h"

#include <QApplication>

#include <QCheckBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

// The start button's captions; Alt+S reaches it in each.
const char* const kStartCaption = QT_TRANSLATE_NOOP("TForm1", "探索の開始(&S)");
const char* const kStopCaption = QT_TRANSLATE_NOOP("TForm1", "途中で終了(&S)");
const char* const kCancelCaption = QT_TRANSLATE_NOOP("TForm1", "キャンセル(&S)");
const char* const kCheckingCaption = QT_TRANSLATE_NOOP("TForm1", "接続を確認しています…");

// While rows pour in, what they change reaches the screen this often: five times a second still
// reads as live, and each refresh repaints every visible row (a few milliseconds of text drawing).
constexpr int kRefreshMs = 200;

// Heights of the band layout.
constexpr int kTopBandHeight = 127;
constexpr int kProgressBandHeight = 41;
constexpr int kBottomBandHeight = 76;
// The progress band's first part, which holds the count, is this wide unless the count needs more.
constexpr int kProgressPartWidth = 192;
constexpr int kProgressTextGap = 8;

// The window's typeface with its Japanese fallbacks, at a character height in pixels.
QFont Meiryo(int pixels)
{
    QFont font;
    font.setFamilies({QStringLiteral("Meiryo"), QStringLiteral("メイリオ"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAexGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic"),
                      QStringLiteral("TakaoPGothic")});
    font.setPixelSize(pixels);
    return font;
}

QFrame* MakePanel(QWidget* parent, const char* name, bool raised = false)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    if (raised) {
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Raised);
        panel->setLineWidth(1);
    } else {
        panel->setFrameShape(QFrame::NoFrame);
    }
    return panel;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int x, int y)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->move(x, y);
    label->adjustSize();
    return label;
}

template <class Widget>
Widget* Make(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

// The grid's rows as the sitemap writer reads them.
class TGridRows : public TSitemapRowSource {
public:
    explicit TGridRows(const TResultsModel& model) : fModel(model) {}
    qsizetype Count() const override { return fModel.Count(); }
    TSitemapRow Row(qsizetype i) const override
    {
        const TResultRow& row = fModel.Row(int(i));
        // An indexable crawl's rows not listed (noindex, robots.txt ...) stay out, as in the tool.
        return TSitemapRow{row.Url, row.Failed || fModel.Unlisted(int(i)), row.Priority, row.LastMod};
    }

private:
    const TResultsModel& fModel;
};

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), SaveDialog1([this] { MakeSaveDialogs(); }),
      fDefaultDialogs(std::make_unique<TUserDialogs>()), fDialogs(fDefaultDialogs.get()),
      fPrevious(std::make_unique<TPreviousCrawl>())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Lintrove"));
    setFont(Meiryo(16));
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    CreateControls();
    resize(784, 586);
    ArrangeControls();
    fRefreshTimer = new QTimer(this);
    fRefreshTimer->setSingleShot(true);
    connect(fRefreshTimer, &QTimer::timeout, this, &TForm1::RefreshNow);
    FormCreate();
    fHabits = new TWindowHabits(this);
}

TForm1::~TForm1()
{
    FormDestroy();
    for (QLineEdit* edit : {Edit1, E_URL, E_Port})
        edit->removeEventFilter(this);
}

void TForm1::CreateControls()
{
    Panel1 = MakePanel(this, "Panel1", true);
    Panel3 = MakePanel(Panel1, "Panel3");
    Label3 = MakeLabel(Panel3, "Label3", tr("起点となるURLを入力："), 9, 14);
    Button1 = Make<QPushButton>(Panel3, "Button1", QRect(15, 44, 155, 41));
    Button1->setText(tr(kStartCaption));
    Panel2 = MakePanel(Panel1, "Panel2");
    Edit1 = Make<QLineEdit>(Panel2, "Edit1", QRect(6, 11, 571, 32));
    Edit1->setText(tr("https://ドメイン名/"));
    Label1 = MakeLabel(Panel2, "Label1", tr("※ご自身が管理しているサイトのみにご利用ください。"), 6, 44);
    Label1->setFont(Meiryo(13));
    Label1->adjustSize();
    CB_Proxy = Make<QCheckBox>(Panel2, "CB_Proxy", QRect(6, 70, 97, 17));
    CB_Proxy->setFont(Meiryo(13));
    CB_Proxy->setText(tr("proxy使用"));
    Label2 = MakeLabel(Panel2, "Label2", tr("アドレス"), 28, 93);
    Label2->setFont(Meiryo(13));
    Label2->adjustSize();
    E_URL = Make<QLineEdit>(Panel2, "E_URL", QRect(86, 88, 207, 28));
    E_URL->setFont(Meiryo(13));
    E_URL->setText(QStringLiteral("http://192.168.0.1/"));
    E_URL->setEnabled(false);
    Label4 = MakeLabel(Panel2, "Label4", tr("ポート"), 307, 91);
    Label4->setFont(Meiryo(13));
    Label4->adjustSize();
    E_Port = Make<QLineEdit>(Panel2, "E_Port", QRect(352, 88, 65, 28));
    E_Port->setFont(Meiryo(13));
    E_Port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), E_Port));
    E_Port->setText(QStringLiteral("8080"));
    E_Port->setEnabled(false);

    Panel4 = MakePanel(this, "Panel4");
    Panel7 = MakePanel(Panel4, "Panel7");
    Label5 = MakeLabel(Panel7, "Label5", tr("進捗："), 10, 6);
    L_Progress = MakeLabel(Panel7, "L_Progress", QStringLiteral("0／0"), 74, 6);
    Panel6 = MakePanel(Panel4, "Panel6");
    ProgressBar1 = Make<QProgressBar>(Panel6, "ProgressBar1", QRect(6, 6, 571, 27));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    JvStringGrid1 = Make<TResultsGrid>(this, "JvStringGrid1", QRect(0, 168, 784, 342));
    JvStringGrid1->SetFonts(Meiryo(12), Meiryo(16));

    Panel5 = MakePanel(this, "Panel5");
    Button2 = Make<QPushButton>(Panel5, "Button2", QRect(10, 16, 337, 49));
    Button2->setText(tr("探索結果をSitemap.XMLファイルに保存"));
    Button2->setEnabled(false);
    CB_lastmod = Make<QCheckBox>(Panel5, "CB_lastmod", QRect(368, 16, 185, 17));
    CB_lastmod->setText(tr("最終更新日を入れる"));
    CB_lastmod->setChecked(true);
    CB_priority = Make<QCheckBox>(Panel5, "CB_priority", QRect(368, 39, 185, 17));
    CB_priority->setText(tr("優先度を入れる"));
    CB_priority->setChecked(true);
    B_Settings = new TSettingsButton(Panel5);
    RowFilter = new TRowFilterBox(Panel5, JvStringGrid1);
    B_Report = new TReportButton(Panel5, JvStringGrid1, Button2, fDialogs);
    B_Report->SetDialogMaker([this] { MakeSaveDialogs(); });

    QWidget::setTabOrder(JvStringGrid1, Edit1);
    QWidget::setTabOrder(Edit1, CB_Proxy);
    QWidget::setTabOrder(CB_Proxy, E_URL);
    QWidget::setTabOrder(E_URL, E_Port);
    QWidget::setTabOrder(E_Port, Button1);
    QWidget::setTabOrder(Button1, Button2);
    QWidget::setTabOrder(Button2, CB_lastmod);
    QWidget::setTabOrder(CB_lastmod, CB_priority);

    for (QLineEdit* edit : {Edit1, E_URL, E_Port})
        edit->installEventFilter(this);

    connect(CB_Proxy, &QCheckBox::clicked, this, [this] { Guarded([this] { CB_ProxyClick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Guarded([this] { Button2Click(); }); });
}

void TForm1::MakeSaveDialogs()
{
    if (SaveDialog1.Made())
        return;
    B_Report->MakeSaveDialog();
    SaveDialog1.Set(TLazyDialog::MakeSave(this, tr("sitemap.xmlファイルの保存"), QStringLiteral("SaveDialog1"),
                                          tr("XMLファイル (*.xml)"), QStringLiteral("sitemap.xml")));
    if (fHabits)
        fHabits->SaveDialogMade();
}

void TForm1::ArrangeControls()
{
    // The bands keep their heights and follow the width; the grid takes what is left.
    const int w = width();
    const int h = height();
    Panel1->setGeometry(0, 0, w, kTopBandHeight);
    const int inner = Panel1->frameWidth();
    Panel3->setGeometry(inner, inner, 191, kTopBandHeight - 2 * inner);
    Panel2->setGeometry(inner + 191, inner, std::max(0, w - 2 * inner - 191), kTopBandHeight - 2 * inner);
    Edit1->setGeometry(6, 11, std::max(0, Panel2->width() - 6 - 14), 32);

    Panel4->setGeometry(0, kTopBandHeight, w, kProgressBandHeight);
    ArrangeProgressBand();

    const int gridTop = kTopBandHeight + kProgressBandHeight;
    const int bottomTop = std::max(gridTop, h - kBottomBandHeight);
    JvStringGrid1->setGeometry(0, gridTop, w, bottomTop - gridTop);
    Panel5->setGeometry(0, bottomTop, w, kBottomBandHeight);
}

void TForm1::ArrangeProgressBand()
{
    // A long count ("100000／100000") or the caption shown while the start URL is checked would be
    // cut off by the bar's part: the count's part widens instead, and the bar gives way.
    const int first = std::max(kProgressPartWidth, L_Progress->x() + L_Progress->width() + kProgressTextGap);
    Panel7->setGeometry(0, 0, first, kProgressBandHeight);
    Panel6->setGeometry(first, 0, std::max(0, width() - first), kProgressBandHeight);
    ProgressBar1->setGeometry(6, 6, std::max(0, Panel6->width() - 6 - 15),
                              std::max(0, Panel6->height() - 6 - 8));
}

void TForm1::ShowProgressText(const QString& text)
{
    L_Progress->setText(text);
    L_Progress->adjustSize(); // measuring the text is what costs, so once per refresh
    ArrangeProgressBand();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ArrangeControls();
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // An edit box entered other than by the mouse selects its whole text.
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
            || reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                edit->selectAll();
    }
    return QWidget::eventFilter(watched, event);
}

template <class Fn> void TForm1::Guarded(Fn&& handler)
{
    try {
        handler();
    } catch (const EFileError& e) {
        fDialogs->Error(this, FileErrorText::ForWindow(e));
    } catch (const Exception& e) {
        fDialogs->Error(this, e.Message());
    } catch (const std::exception& e) {
        fDialogs->Error(this, QString::fromLocal8Bit(e.what()));
    }
}

void TForm1::SetDialogs(TUserDialogs* dialogs)
{
    fDialogs = dialogs ? dialogs : fDefaultDialogs.get();
    B_Report->SetDialogs(fDialogs);
}

void TForm1::FormCreate()
{
    IsStart = false;
    JvStringGrid1->SetRowCount(2);
    const QStringList headers = {tr("URL"), tr("優先度"),
                                 tr("更新日"), tr("タイトル")};
    const int widths[] = {448, 64, 192, 64};
    for (int col = 0; col < JvStringGrid1->ColCount(); ++col) {
        JvStringGrid1->SetCells(col, 0, headers.at(col));
        JvStringGrid1->SetColWidths(col, widths[col]);
    }
    JvStringGrid1->Flush();
    JvStringGrid1->selectionModel()->setCurrentIndex(JvStringGrid1->Model()->index(0, 0),
                                                     QItemSelectionModel::NoUpdate);
}

void TForm1::FormShow()
{
    Edit1->setFocus(Qt::OtherFocusReason);
    Edit1->selectAll();
}

void TForm1::FormDestroy()
{
    fHabits->Save();
    // Withdraw this window from every worker that could still report to it, then let them go:
    // each abandons what it is doing (a transfer gives up at once) and its thread is waited for.
    if (t)
        t->DetachHandlers();
    for (const auto& worker : fRetired)
        worker->DetachHandlers();
    t.reset();
    fRetired.clear();
    EndChecking();
    IsStart = false;
}

void TForm1::CB_ProxyClick()
{
    const bool on = CB_Proxy->isChecked();
    E_URL->setEnabled(on);
    E_Port->setEnabled(on);
}

void TForm1::RequestRefresh()
{
    // Decided here, in the row's own handler, and not by a timer alone: a timer can wait behind
    // a steady stream of rows, a row cannot.
    if (!fSinceRefresh.isValid() || fSinceRefresh.elapsed() >= kRefreshMs) {
        RefreshNow();
        return;
    }
    if (!fRefreshTimer->isActive())
        fRefreshTimer->start(int(kRefreshMs - fSinceRefresh.elapsed()));
}

void TForm1::RefreshNow()
{
    fRefreshTimer->stop();
    fSinceRefresh.restart();
    JvStringGrid1->Flush();
    if (fShownC >= 0) {
        ShowProgressText(QStringLiteral("%1／%2").arg(fShownC).arg(fShownM));
        ProgressBar1->setRange(0, fShownM);
        ProgressBar1->setValue(fShownC);
        fShownC = -1;
    }
    // Paint now: a repaint request waits behind every row already queued, and rows can come
    // faster than the queue empties.
    if (isVisible())
        QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
}

void TForm1::EndChecking()
{
    if (!fChecking)
        return;
    fChecking = false;
    QApplication::restoreOverrideCursor();
    ShowProgressText(fProgressBeforeCheck);
    Button1->setText(tr(kStartCaption));
}

void TForm1::CancelCheck()
{
    // As closing the window does: the worker's transfer gives up at once, and nothing of it
    // reaches the window any more. The last crawl's results stay.
    t->DetachHandlers();
    fPrevious->Forget(t.get());
    t.reset();
    EndChecking();
}

void TForm1::Reap(TThreadSearchURL* worker)
{
    // Later, outside the worker's own call.
    QTimer::singleShot(0, this, [this, worker] {
        std::erase_if(fRetired, [worker](const auto& w) { return w.get() == worker; });
    });
}

void TForm1::LetGoOfStates()
{
    // Its state keeps the rows it reported; the row in flight is asked for again by the next
    // crawl that resumes it.
    const auto letGo = [this](std::unique_ptr<TThreadSearchURL>& worker) {
        if (!worker || !fPrevious->Holds(worker.get()))
            return false;
        worker->DetachHandlers();
        fPrevious->Forget(worker.get());
        worker.reset();
        return true;
    };
    letGo(t);
    std::erase_if(fRetired, letGo);
}

void TForm1::SetIdle()
{
    IsStart = false;
    Button1->setText(tr(kStartCaption));
    Button2->setEnabled(true);
}

void TForm1::Button1Click()
{
    const TProxySetting proxy =
        TCrawlStart::ProxySettings(CB_Proxy->isChecked(), E_URL->text(), E_Port->text());

    if (IsStart) {
        if (t)
            t->Terminate();
        fHabits->CrawlStopped();
        RefreshNow(); // what already arrived is shown; the bar then starts from 0
        SetIdle();
        ProgressBar1->setValue(0);
        return;
    }
    if (fChecking) {
        CancelCheck(); // the button reads "キャンセル" meanwhile
        return;
    }

    const QString url = TCrawlStart::ComposeStartURL(Edit1->text());
    TCrawlParams params = B_Settings->Settings().ToParams(url, proxy, fHttpSettings);
    if (B_Settings->UsesPreviousCrawl()) {
        LetGoOfStates();
        if (fPrevious->Begin(params, fDialogs, this) != TPreviousCrawl::TBegin::Crawl)
            return; // idle as before, with the last crawl's results
    }
    // The handlers reach the window only while it exists, whatever a worker does later.
    const QPointer<TForm1> self(this);
    TCrawlHandlers handlers;
    handlers.OnProbe = [self](TThreadSearchURL* Sender, const TProbeResult& result) {
        if (self)
            self->SearchURLProbe(Sender, result);
    };
    handlers.OnRead = [self](TThreadSearchURL* Sender, const TReadEvent& e) {
        if (self) {
            self->SearchURLRead(Sender, e.ConnectErr, e.c, e.m, e.url, e.pri, e.gmt, e.title);
            self->JvStringGrid1->Model()->SetOutcome(e); // why the row is in or out, and its report line
        }
    };
    handlers.OnSkip = [self](TThreadSearchURL*, const TSkippedLink& link) {
        if (self)
            self->JvStringGrid1->Model()->Report().Skipped(link);
    };
    handlers.OnEnd = [self](TThreadSearchURL* Sender, const TRunEnd& end) {
        if (!self)
            return;
        if (end.Reason == TEndReason::PageLimit && Sender == self->t.get()) {
            Sender->WaitFor(); // its table is read now
            self->JvStringGrid1->Model()->Report().Unfetched(Sender->Table(), end.Processed);
        }
        self->SearchURLEnd(Sender, end);
    };
    // The last crawl's worker may still report the row it was processing when it was stopped.
    if (t)
        fRetired.push_back(std::move(t));
    try {
        t = TThreadSearchURL::Create(params, std::move(handlers));
    } catch (...) {
        fPrevious->Started(nullptr); // the state is let go of
        throw;
    }
    fPrevious->Started(t.get());

    // The probe runs on the worker's thread; the window keeps painting meanwhile.
    fChecking = true;
    fProgressBeforeCheck = L_Progress->text();
    ShowProgressText(tr(kCheckingCaption));
    Button1->setText(tr(kCancelCaption));
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TForm1::SearchURLProbe(TThreadSearchURL* Sender, const TProbeResult& Result)
{
    if (!t || Sender != t.get())
        return;
    EndChecking();
    if (Result.Ok) {
        // With a kept state the report says how each row compares with the previous crawl.
        TReportColumns columns;
        columns.Change = fPrevious->Holds(Sender);
        JvStringGrid1->Model()->Report().SetColumns(columns);
        Button1->setText(tr(kStopCaption));
        Button2->setEnabled(false);
        IsStart = true;
        fHabits->CrawlBegan();
    } else {
        // The cause goes on a line of its own, in the words the tool uses for it.
        QString text = tr("指定したURLに接続できません");
        if (QString cause = TFailureWording::Text(Result.Failure); !cause.isEmpty()) {
            cause[0] = cause.at(0).toUpper(); // English starts the sentence in lower case
            text += QStringLiteral("\r\n") + cause;
        }
        fDialogs->Information(this, text);
    }
}

void TForm1::SearchURLRead(TThreadSearchURL* /*Sender*/, bool ConnectErr, int c, int m,
                           const QString& url, int pri, const QString& gmt, const QString& title)
{
    JvStringGrid1->SetRowCount(c + 1);
    JvStringGrid1->SetRowCells(c, TResultRow::FromEvent(ConnectErr, url, pri, gmt, title));
    JvStringGrid1->SetRow(c);
    fShownC = c;
    fShownM = m;
    RequestRefresh();
}

void TForm1::SearchURLEnd(TThreadSearchURL* Sender, const TRunEnd& End)
{
    if (!t || Sender != t.get()) {
        // A stopped worker of an earlier crawl: its last row has come.
        if (const QString failure = fPrevious->Ended(Sender, End, nullptr); !failure.isEmpty())
            fDialogs->Error(this, failure);
        Reap(Sender);
        return;
    }
    RefreshNow(); // the last rows are on screen before any box opens
    fHabits->CrawlEnded(End.Reason);
    // The state keeps how the crawl ended; what went wrong with it is told after the end's box.
    const QString stateFailure = fPrevious->Ended(Sender, End, &JvStringGrid1->Model()->Report());
    switch (End.Reason) {
    case TEndReason::Completed:
        // Also after a stop, when the row in flight was the last one.
        SetIdle();
        fDialogs->Information(this, tr("探索が終了しました\r\nsitemap.xmlの出力が可能です"));
        break;
    case TEndReason::Failed:
        if (!IsStart)
            break; // stopped already
        SetIdle();
        fDialogs->Information(this, tr("探索が途中で終了しました\r\nsitemap.xmlの出力が可能です"));
        break;
    case TEndReason::PageLimit: // only with a page limit set in 詳細設定
        if (!IsStart)
            break; // stopped already
        SetIdle();
        fDialogs->Information(this, tr("ページ数の上限（%1ページ）に達したので探索を終了しました\r\n"
                                       "sitemap.xmlの出力が可能です").arg(End.Processed));
        break;
    case TEndReason::Unreachable: // the probe's answer told the user already
    case TEndReason::Stopped:
    case TEndReason::Abandoned:
        break;
    }
    if (!stateFailure.isEmpty())
        fDialogs->Error(this, stateFailure);
}

void TForm1::Button2Click()
{
    if (JvStringGrid1->RowCount() <= 1)
        return;
    const TGridRows rows(*JvStringGrid1->Model());
    TSitemapWriteOptions options;
    options.Priority = CB_priority->isChecked();
    options.LastMod = CB_lastmod->isChecked();
    options.Limits = fSitemapLimits;
    const TCrawlSettings& settings = B_Settings->Settings();
    settings.ApplyTo(options); // split chosen in advance, limits, base URL, gzip
    const TSitemapMeasure measure = MeasureSitemap(rows, options);
    // An empty set would not even be a valid sitemap: say so instead of writing one.
    if (measure.Urls == 0) {
        fDialogs->Information(this, tr("sitemap.xmlに出力できるページがありません"));
        return;
    }
    if (measure.OverLimits && !settings.IsGiven(TSettingId::Split)) {
        const QString question =
            tr("保存するURLは%1件、%2バイトで、1つのサイトマップに入る上限（%3件・%4バイト）を超えています。\r\n"
               "サイトマップインデックスと、分割したファイルに分けて保存しますか？")
                .arg(measure.Urls).arg(measure.Bytes).arg(options.Limits.MaxUrls).arg(options.Limits.MaxBytes);
        switch (fDialogs->AskSplit(this, question)) {
        case TUserDialogs::TSplitAnswer::Cancel:
            return;
        case TUserDialogs::TSplitAnswer::Split:
            options.Split = true;
            break;
        case TUserDialogs::TSplitAnswer::Single:
            break;
        }
    }
    if (options.BaseUrl.isEmpty()) // only an index names it
        options.BaseUrl = TCrawlStart::SiteRoot(JvStringGrid1->Model()->Row(0).Url);
    fHabits->ProposeSaveName(JvStringGrid1->Model()->Row(0).Url);
    if (options.Gzip) {
        // The file written is NAME.gz: proposed as such, the dialog's question before it replaces
        // a file is about the file that will be replaced.
        const QString proposed = SaveDialog1->selectedFiles().value(0);
        if (!proposed.isEmpty())
            SaveDialog1->selectFile(SitemapFilePath(proposed, true));
    }
    const QString path = fDialogs->ChooseSaveFile(SaveDialog1.Get());
    if (path.isEmpty())
        return;
    SaveDialog1->selectFile(path); // proposed again at the next save
    fHabits->Saved(path, WriteSitemap(path, rows, options));
    fDialogs->Information(this, tr("保存が完了しました"));
}
