#include "ui/TForm1.h"

#include "crawl/Exception.h"
#include "app/TCrawlStart.h"
#include "app/SitemapDocument.h"
#include "ui/TResultsGrid.h"
#include "ui/TUserDialogs.h"
#include "app/WholeFile.h"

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

const QString kStartCaption = QStringLiteral("探索の開始(&S)");
const QString kStopCaption = QStringLiteral("途中で終了(&S)");
const QString kErr = QStringLiteral("err");

// Heights of the band layout.
constexpr int kTopBandHeight = 127;
constexpr int kProgressBandHeight = 41;
constexpr int kBottomBandHeight = 76;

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

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), fDefaultDialogs(std::make_unique<TUserDialogs>()), fDialogs(fDefaultDialogs.get())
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
    fPaintTimer = new QTimer(this);
    fPaintTimer->setSingleShot(true);
    fPaintTimer->setInterval(100);
    connect(fPaintTimer, &QTimer::timeout, this, &TForm1::ResumePainting);
    FormCreate();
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
    Label3 = MakeLabel(Panel3, "Label3", QStringLiteral("起点となるURLを入力："), 9, 14);
    Button1 = Make<QPushButton>(Panel3, "Button1", QRect(15, 44, 155, 41));
    Button1->setText(kStartCaption);
    Panel2 = MakePanel(Panel1, "Panel2");
    Edit1 = Make<QLineEdit>(Panel2, "Edit1", QRect(6, 11, 571, 32));
    Edit1->setText(QStringLiteral("https://ドメイン名/"));
    Label1 = MakeLabel(Panel2, "Label1", QStringLiteral("※ご自身が管理しているサイトのみにご利用ください。"), 6, 44);
    Label1->setFont(Meiryo(13));
    Label1->adjustSize();
    CB_Proxy = Make<QCheckBox>(Panel2, "CB_Proxy", QRect(6, 70, 97, 17));
    CB_Proxy->setFont(Meiryo(13));
    CB_Proxy->setText(QStringLiteral("proxy使用"));
    Label2 = MakeLabel(Panel2, "Label2", QStringLiteral("アドレス"), 28, 93);
    Label2->setFont(Meiryo(13));
    Label2->adjustSize();
    E_URL = Make<QLineEdit>(Panel2, "E_URL", QRect(86, 88, 207, 28));
    E_URL->setFont(Meiryo(13));
    E_URL->setText(QStringLiteral("http://192.168.0.1/"));
    E_URL->setEnabled(false);
    Label4 = MakeLabel(Panel2, "Label4", QStringLiteral("ポート"), 307, 91);
    Label4->setFont(Meiryo(13));
    Label4->adjustSize();
    E_Port = Make<QLineEdit>(Panel2, "E_Port", QRect(352, 88, 65, 28));
    E_Port->setFont(Meiryo(13));
    E_Port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), E_Port));
    E_Port->setText(QStringLiteral("8080"));
    E_Port->setEnabled(false);

    Panel4 = MakePanel(this, "Panel4");
    Panel7 = MakePanel(Panel4, "Panel7");
    Label5 = MakeLabel(Panel7, "Label5", QStringLiteral("進捗："), 10, 6);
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
    Button2->setText(QStringLiteral("探索結果をSitemap.XMLファイルに保存"));
    Button2->setEnabled(false);
    CB_lastmod = Make<QCheckBox>(Panel5, "CB_lastmod", QRect(368, 16, 185, 17));
    CB_lastmod->setText(QStringLiteral("最終更新日を入れる"));
    CB_lastmod->setChecked(true);
    CB_priority = Make<QCheckBox>(Panel5, "CB_priority", QRect(368, 39, 185, 17));
    CB_priority->setText(QStringLiteral("優先度を入れる"));
    CB_priority->setChecked(true);

    SaveDialog1 = new QFileDialog(this, QStringLiteral("sitemap.xmlファイルの保存"));
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    SaveDialog1->setNameFilter(QStringLiteral("XMLファイル (*.xml)"));
    SaveDialog1->setDefaultSuffix(QStringLiteral("xml"));
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite, false);
    SaveDialog1->setSizeGripEnabled(true);
    SaveDialog1->selectFile(QStringLiteral("sitemap.xml"));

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
    Panel7->setGeometry(0, 0, 192, kProgressBandHeight);
    Panel6->setGeometry(192, 0, std::max(0, w - 192), kProgressBandHeight);
    ProgressBar1->setGeometry(6, 6, std::max(0, Panel6->width() - 6 - 15),
                              std::max(0, Panel6->height() - 6 - 8));

    const int gridTop = kTopBandHeight + kProgressBandHeight;
    const int bottomTop = std::max(gridTop, h - kBottomBandHeight);
    JvStringGrid1->setGeometry(0, gridTop, w, bottomTop - gridTop);
    Panel5->setGeometry(0, bottomTop, w, kBottomBandHeight);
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
    } catch (const Exception& e) {
        fDialogs->Error(this, e.Message());
    } catch (const std::exception& e) {
        fDialogs->Error(this, QString::fromLocal8Bit(e.what()));
    }
}

void TForm1::SetDialogs(TUserDialogs* dialogs)
{
    fDialogs = dialogs ? dialogs : fDefaultDialogs.get();
}

void TForm1::FormCreate()
{
    IsStart = false;
    JvStringGrid1->SetRowCount(2);
    const QStringList headers = {QStringLiteral("URL"), QStringLiteral("優先度"),
                                 QStringLiteral("更新日"), QStringLiteral("タイトル")};
    const int widths[] = {448, 64, 192, 64};
    for (int col = 0; col < JvStringGrid1->ColCount(); ++col) {
        JvStringGrid1->SetCells(col, 0, headers.at(col));
        JvStringGrid1->SetColWidths(col, widths[col]);
    }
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
    // Withdraw this window from every worker that could still report to it; that also stops
    // them. Nobody waits: a worker blocked on its hand-off finds no handler and ends.
    for (const auto& weak : fWorkers)
        if (const auto worker = weak.lock())
            worker->DetachHandlers();
    fWorkers.clear();
    t.reset();
    IsStart = false;
}

void TForm1::CB_ProxyClick()
{
    const bool on = CB_Proxy->isChecked();
    E_URL->setEnabled(on);
    E_Port->setEnabled(on);
}

void TForm1::HoldPainting()
{
    if (fPaintTimer->isActive())
        return;
    setUpdatesEnabled(false);
    fPaintTimer->start();
}

void TForm1::ResumePainting()
{
    fPaintTimer->stop();
    setUpdatesEnabled(true);
    JvStringGrid1->ApplyRow();
    L_Progress->adjustSize(); // measuring the text is what costs, so once per repaint
}

void TForm1::SetIdle()
{
    ResumePainting();
    IsStart = false;
    Button1->setText(kStartCaption);
    Button2->setEnabled(true);
}

void TForm1::Button1Click()
{
    const TCrawlStart::TProxy proxy =
        TCrawlStart::ProxySettings(CB_Proxy->isChecked(), E_URL->text(), E_Port->text());

    if (IsStart) {
        if (t)
            t->Terminate();
        SetIdle();
        ProgressBar1->setValue(0);
        return;
    }

    const QString url = TCrawlStart::ComposeStartURL(Edit1->text());
    // The handlers reach the window only while it exists, whatever a worker does later.
    const QPointer<TForm1> self(this);
    t = TThreadSearchURL::Create(
        url,
        [self](TThreadSearchURL* Sender, bool ConnectErr, int c, int m, const QString& u,
               const QString& pri, const QString& gmt, const QString& title) {
            if (self)
                self->SearchURLRead(Sender, ConnectErr, c, m, u, pri, gmt, title);
        },
        proxy.Host, proxy.Port, proxy.Scheme,
        [self](TThreadSearchURL* Sender) {
            if (self)
                self->SearchURLEnd(Sender);
        },
        fHttpSettings);
    std::erase_if(fWorkers, [](const auto& weak) { return weak.expired(); });
    fWorkers.push_back(t);

    if (t->IsUrlOk()) {
        Button1->setText(kStopCaption);
        Button2->setEnabled(false);
        IsStart = true;
    } else {
        fDialogs->Information(this, QStringLiteral("指定したURLに接続できません"));
    }
}

void TForm1::SearchURLRead(TThreadSearchURL* /*Sender*/, bool ConnectErr, int c, int m,
                           const QString& url, const QString& pri, const QString& gmt,
                           const QString& title)
{
    HoldPainting();
    JvStringGrid1->SetRowCount(c + 1);
    // A password typed into the start URL is not shown; the worker keeps the real one.
    const QString shown = TCrawlStart::MaskPassword(url);
    if (ConnectErr)
        JvStringGrid1->SetRowCells(c, {shown, kErr, kErr, kErr});
    else
        JvStringGrid1->SetRowCells(c, {shown, pri, gmt, title});
    JvStringGrid1->SetRow(c);
    L_Progress->setText(QStringLiteral("%1／%2").arg(c).arg(m));
    ProgressBar1->setRange(0, m);
    ProgressBar1->setValue(c);
    if (m == c) {
        SetIdle();
        fDialogs->Information(this, QStringLiteral("探索が終了しました\r\nsitemap.xmlの出力が可能です"));
    }
}

void TForm1::SearchURLEnd(TThreadSearchURL* Sender)
{
    // Only the crawl the window is running can end it; a stopped or replaced worker cannot.
    if (!IsStart || !t || Sender != t.get())
        return;
    SetIdle();
    fDialogs->Information(this, QStringLiteral("探索が途中で終了しました\r\nsitemap.xmlの出力が可能です"));
}

void TForm1::Button2Click()
{
    if (JvStringGrid1->RowCount() <= 1)
        return;
    const QString path = fDialogs->ChooseSaveFile(SaveDialog1);
    if (path.isEmpty())
        return;
    SaveDialog1->selectFile(path); // proposed again at the next save

    const TResultsModel* model = JvStringGrid1->Model();
    QList<SitemapDocument::Row> rows;
    rows.reserve(model->Count());
    for (int row = 0; row < model->Count(); ++row) {
        const TResultsModel::TRow& cells = model->Row(row);
        rows.append({cells[0], cells[1], cells[2]});
    }
    const SitemapDocument::Options options{CB_priority->isChecked(), CB_lastmod->isChecked()};
    WriteWholeFile(path, SitemapDocument::Bytes(rows, options));
    fDialogs->Information(this, QStringLiteral("保存が完了しました"));
}
