// The main window against loopback sites: its initial state and layout, the proxy boxes, start
// and stop of a crawl, the probe of the start URL on the worker's thread, the progress display
// and how often it reaches the screen, the ends of a run, and closing at any moment.
#include "support/HeapUse.h"
#include "support/CrawlRecorder.h"
#include "support/TestServer.h"
#include "support_ui/FakeDialogs.h"
#include "support_ui/WindowUnderTest.h"
#include "ui/TForm1.h"
#include "ui/TResultsGrid.h"

#include <QtTest>
#include <QtWidgets>

#include <malloc.h>
#include <memory>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class TstUiWindow : public QObject {
    Q_OBJECT

private:
    TForm1* Form() { return fW->form.get(); }
    FakeDialogs* Dialogs() { return fW->dialogs.get(); }
    void Start(const QString& url) { fW->Start(url); }
    // A small site crawled to its end: three rows.
    void CrawlToEnd(TestServer& server);

    std::unique_ptr<WindowUnderTest> fW;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void initialState_data();
    void initialState();
    void tabOrder();
    void showFocusesStartUrl();
    void gridSetup();
    void gridKeepsRowTexts_data();
    void gridKeepsRowTexts();
    void gridRowsAreCompact();
    void bandsFollowTheSize_data();
    void bandsFollowTheSize();
    void proxyCheckBox();
    void compositionErrors_data();
    void compositionErrors();
    void crawlShowsRowsAndCompletes();
    void startUrlIsTrimmedAndComposed_data();
    void startUrlIsTrimmedAndComposed();
    void passwordIsMaskedInGrid();
    void proxySettings_data();
    void proxySettings();
    void probeRunsOffTheWindowThread();
    void probeFailure_data();
    void probeFailure();
    void stopMidCrawl();
    void stopWhenTheLastRowIsInFlight();
    void stopKeepsTheFirstRowWaiting();
    void secondCrawlCutsGridAtFirstEvent();
    void progressEvents();
    void refreshesWhileRowsPourIn();
    void longCountIsShownWhole();
    void priorityFollowsTheLocale_data();
    void priorityFollowsTheLocale();
    void completionBoxSeesTheFinalRows();
    void longTitleIsCut();
    void bidiControlsShownInTitles();
    void runEnds_data();
    void runEnds();
    void closeAtAnyMoment_data();
    void closeAtAnyMoment();
};

void TstUiWindow::initTestCase()
{
    QApplication::setApplicationName(u"Lintrove"_qs);
}

void TstUiWindow::init()
{
    // Expectations below are in the C locale's form unless a test says otherwise.
    QLocale::setDefault(QLocale::c());
    fW = std::make_unique<WindowUnderTest>();
}

void TstUiWindow::cleanup()
{
    fW.reset(); // lets go of the window's workers: each abandons its work and is waited for
    QLocale::setDefault(QLocale::c());
    // A wait cursor left behind would stay over the next window too.
    const bool cursorLeft = QApplication::overrideCursor() != nullptr;
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    QVERIFY(!cursorLeft);
}

void TstUiWindow::CrawlToEnd(TestServer& server)
{
    server.Page("/", "<title>top</title><a href=\"a.html\">a</a><a href=\"b.html\">b</a>");
    server.Page("/a.html", "<title>A</title>");
    server.Page("/b.html", "<title>B</title>");
    Start(server.Url());
    QTRY_COMPARE(Dialogs()->infos, QStringList{kCompleted});
    QCOMPARE(Form()->JvStringGrid1->RowCount(), 4);
}

void TstUiWindow::initialState_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry"); // an empty size: only the position is fixed
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("checked"); // -1: not a check box
    QTest::addColumn<int>("pixelSize");

    auto row = [](const char* name, const char* cls, const char* parent, QRect geometry,
                  const QString& text, bool enabled, int checked, int pixels) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls)
                            << QString::fromLatin1(parent) << geometry << text << enabled << checked << pixels;
    };
    row("Panel1", "QFrame", "Form1", QRect(0, 0, 784, 127), {}, true, -1, 16);
    row("Panel3", "QFrame", "Panel1", QRect(1, 1, 191, 125), {}, true, -1, 16);
    row("Label3", "QLabel", "Panel3", QRect(9, 14, 0, 0), u"起点となるURLを入力："_qs, true, -1, 16);
    row("Button1", "QPushButton", "Panel3", QRect(15, 44, 155, 41), u"探索の開始(&S)"_qs, true, -1, 16);
    row("Panel2", "QFrame", "Panel1", QRect(192, 1, 591, 125), {}, true, -1, 16);
    row("Edit1", "QLineEdit", "Panel2", QRect(6, 11, 571, 32), u"https://ドメイン名/"_qs, true, -1, 16);
    row("Label1", "QLabel", "Panel2", QRect(6, 44, 0, 0),
        u"※ご自身が管理しているサイトのみにご利用ください。"_qs, true, -1, 13);
    row("CB_Proxy", "QCheckBox", "Panel2", QRect(6, 70, 97, 17), u"proxy使用"_qs, true, 0, 13);
    row("Label2", "QLabel", "Panel2", QRect(28, 93, 0, 0), u"アドレス"_qs, true, -1, 13);
    row("E_URL", "QLineEdit", "Panel2", QRect(86, 88, 207, 28), u"http://192.168.0.1/"_qs, false, -1, 13);
    row("Label4", "QLabel", "Panel2", QRect(307, 91, 0, 0), u"ポート"_qs, true, -1, 13);
    row("E_Port", "QLineEdit", "Panel2", QRect(352, 88, 65, 28), u"8080"_qs, false, -1, 13);
    row("Panel4", "QFrame", "Form1", QRect(0, 127, 784, 41), {}, true, -1, 16);
    row("Panel7", "QFrame", "Panel4", QRect(0, 0, 192, 41), {}, true, -1, 16);
    row("Label5", "QLabel", "Panel7", QRect(10, 6, 0, 0), u"進捗："_qs, true, -1, 16);
    row("L_Progress", "QLabel", "Panel7", QRect(74, 6, 0, 0), u"0／0"_qs, true, -1, 16);
    row("Panel6", "QFrame", "Panel4", QRect(192, 0, 592, 41), {}, true, -1, 16);
    row("ProgressBar1", "QProgressBar", "Panel6", QRect(6, 6, 571, 27), {}, true, -1, 16);
    row("JvStringGrid1", "TResultsGrid", "Form1", QRect(0, 168, 784, 342), {}, true, -1, 12);
    row("Panel5", "QFrame", "Form1", QRect(0, 510, 784, 76), {}, true, -1, 16);
    row("Button2", "QPushButton", "Panel5", QRect(10, 16, 337, 49),
        u"探索結果をSitemap.XMLファイルに保存"_qs, false, -1, 16);
    row("CB_lastmod", "QCheckBox", "Panel5", QRect(368, 16, 185, 17), u"最終更新日を入れる"_qs, true, 2, 16);
    row("CB_priority", "QCheckBox", "Panel5", QRect(368, 39, 185, 17), u"優先度を入れる"_qs, true, 2, 16);
}

void TstUiWindow::initialState()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(int, checked);
    QFETCH(int, pixelSize);

    QCOMPARE(Form()->windowTitle(), u"Lintrove"_qs);
    QCOMPARE(Form()->size(), QSize(784, 586));
    auto* widget = Form()->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QCOMPARE(widget->parentWidget()->objectName(), parentName);
    if (geometry.size().isEmpty())
        QCOMPARE(widget->pos(), geometry.topLeft());
    else
        QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(widget->isEnabled(), enabled);
    QCOMPARE(widget->font().pixelSize(), pixelSize);
    QCOMPARE(widget->font().families().value(0), u"Meiryo"_qs);
    QVERIFY(widget->font().families().contains(u"Noto Sans CJK JP"_qs));
    if (auto* label = qobject_cast<QLabel*>(widget))
        QCOMPARE(label->text(), text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QCOMPARE(button->text(), text);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        QCOMPARE(edit->text(), text);
    if (auto* box = qobject_cast<QCheckBox*>(widget))
        QCOMPARE(int(box->checkState()), checked);
    else
        QCOMPARE(checked, -1);
    if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->value(), 0);
    }
}

void TstUiWindow::tabOrder()
{
    QStringList order;
    QWidget* w = Form()->JvStringGrid1;
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != Form()->JvStringGrid1);
    QCOMPARE(order, (QStringList{u"JvStringGrid1"_qs, u"Edit1"_qs, u"CB_Proxy"_qs, u"E_URL"_qs,
                                 u"E_Port"_qs, u"Button1"_qs, u"Button2"_qs, u"CB_lastmod"_qs,
                                 u"CB_priority"_qs}));
}

void TstUiWindow::showFocusesStartUrl()
{
    QCOMPARE(Form()->focusWidget(), Form()->Edit1);
    QCOMPARE(Form()->Edit1->selectedText(), Form()->Edit1->text());
    // Entering an edit box by keyboard selects its text too; the mouse does not.
    QApplication::setActiveWindow(Form());
    QVERIFY(QTest::qWaitForWindowActive(Form()));
    Form()->Edit1->deselect();
    Form()->CB_Proxy->setFocus(Qt::OtherFocusReason);
    Form()->Edit1->setFocus(Qt::BacktabFocusReason);
    QCOMPARE(Form()->Edit1->selectedText(), Form()->Edit1->text());
    Form()->Edit1->deselect();
    Form()->CB_Proxy->setFocus(Qt::OtherFocusReason);
    Form()->Edit1->setFocus(Qt::MouseFocusReason);
    QVERIFY(!Form()->Edit1->hasSelectedText());
}

void TstUiWindow::gridSetup()
{
    TResultsGrid* grid = Form()->JvStringGrid1;
    QCOMPARE(grid->ColCount(), 4);
    QCOMPARE(grid->RowCount(), 2);
    QCOMPARE(RowCells(grid, 0), (QStringList{u"URL"_qs, u"優先度"_qs, u"更新日"_qs, u"タイトル"_qs}));
    QCOMPARE(RowCells(grid, 1), (QStringList{{}, {}, {}, {}}));
    const int widths[] = {448, 64, 192, 64};
    for (int col = 0; col < 4; ++col)
        QCOMPARE(grid->ColWidths(col), widths[col]);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid->selectionMode(), QAbstractItemView::ContiguousSelection);
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectItems);
    QVERIFY(grid->showGrid());
    QVERIFY(!grid->wordWrap());
    QVERIFY(grid->verticalHeader()->isHidden());
    QCOMPARE(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    QCOMPARE(grid->horizontalHeader()->font().pixelSize(), 16);
    QCOMPARE(grid->font().pixelSize(), 12);
    const QModelIndex cell = grid->model()->index(0, 0);
    QVERIFY(!(grid->model()->flags(cell) & Qt::ItemIsEditable));
    QCOMPARE(grid->model()->data(cell, Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::AlignLeft | Qt::AlignVCenter);
}

void TstUiWindow::gridKeepsRowTexts_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("lastMod");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("failed");
    const QString date = u"2024-03-01T12:34:56+09:00"_qs;
    QTest::newRow("ASCII, packed date") << u"http://h/a.html"_qs << date << u"Page"_qs << false;
    QTest::newRow("Latin-1, negative offset") << u"http://h/café"_qs << u"1999-12-31T23:59:59-05:30"_qs << u"Café"_qs << false;
    QTest::newRow("Japanese title") << u"http://h/日本"_qs << date << u"サイトマップの日本語のページ"_qs << false;
    QTest::newRow("Greek and Japanese, shorter in UTF-8") << u"http://h/"_qs << date << u"Ωμέγα 試験 page"_qs << false;
    QTest::newRow("emoji, date as written") << u"http://h/😀"_qs << u"2024-03-01"_qs << u"😀 x"_qs << false;
    QTest::newRow("title opening with U+FEFF") << u"http://h/"_qs << date << QChar(0xFEFF) + u"Ωμέγα page"_qs << false;
    QTest::newRow("lone surrogate") << u"http://h/"_qs + QChar(0xD800) << u"x"_qs + QChar(0xDC00) << QString(QChar(0xDBFF)) << false;
    QTest::newRow("only a title") << QString() << QString() << u"t"_qs << false;
    QTest::newRow("failed") << u"http://h/x"_qs << QString() << QString() << true;
    QTest::newRow("all blank") << QString() << QString() << QString() << false;
}

void TstUiWindow::gridKeepsRowTexts()
{
    QFETCH(QString, url);
    QFETCH(QString, lastMod);
    QFETCH(QString, title);
    QFETCH(bool, failed);
    TResultsGrid grid;
    grid.SetRowCount(4);
    const TResultRow row{url, failed, 7, lastMod, title};
    grid.SetRowCells(2, row);
    grid.SetRowCells(1, TResultRow{u"http://h/before"_qs, false, 3, QString(), u"b"_qs});
    grid.SetRowCells(1, TResultRow{u"http://h/again"_qs, false, 4, QString(), u"c"_qs}); // replaced
    grid.Flush();
    const TResultRow back = grid.Model()->Row(1);
    QCOMPARE(back.Url, url);
    QCOMPARE(back.Failed, failed);
    QCOMPARE(back.Priority, 7);
    QCOMPARE(back.LastMod, lastMod);
    QCOMPARE(back.Title, title);
    const QString err = u"err"_qs;
    QCOMPARE(grid.Cells(0, 2), url);
    QCOMPARE(grid.Cells(2, 2), failed ? err : lastMod);
    QCOMPARE(grid.Cells(3, 2), failed ? err : title);
    QCOMPARE(grid.Cells(0, 1), u"http://h/again"_qs);
    QCOMPARE(grid.Cells(3, 1), u"c"_qs);
    QCOMPARE(grid.Cells(1, 1), DisplayPriority(4));
    QCOMPARE(RowCells(&grid, 3), (QStringList{{}, {}, {}, {}})); // grown, never set
}

void TstUiWindow::gridRowsAreCompact()
{
    // The grid of a large crawl: each row one packed block, not three QStrings.
    const auto heap = HeapUse::Bytes;
    if (!HeapUse::Visible())
        QSKIP("the heap figures do not see this allocator (sanitizer build)");
    constexpr int kRows = 10000;
    TResultsGrid grid;
    const qint64 start = heap();
    for (int i = 1; i <= kRows; ++i) {
        grid.SetRowCount(i + 1);
        grid.SetRowCells(i, TResultRow{u"https://www.example.jp/catalogue/items/%1/index.html"_qs.arg(i, 8, 10, QChar(u'0')),
                                       false, 5, u"2024-03-01T12:34:56+09:00"_qs, u"Catalogue item %1"_qs.arg(i)});
    }
    const qint64 used = heap() - start;
    QVERIFY2(used < 1700000, qPrintable(u"%1 bytes for %2 rows"_qs.arg(used).arg(kRows)));
    QCOMPARE(grid.Cells(3, 1234), u"Catalogue item 1234"_qs);
}

void TstUiWindow::bandsFollowTheSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("designed size") << QSize(784, 586);
    QTest::newRow("larger") << QSize(1200, 900);
    QTest::newRow("smaller") << QSize(640, 400);
}

void TstUiWindow::bandsFollowTheSize()
{
    QFETCH(QSize, size);
    Form()->resize(size);
    const int w = size.width();
    const int h = size.height();
    QCOMPARE(Form()->Panel1->geometry(), QRect(0, 0, w, 127));
    QCOMPARE(Form()->Edit1->geometry(), QRect(6, 11, w - 213, 32));
    QCOMPARE(Form()->Panel4->geometry(), QRect(0, 127, w, 41));
    QCOMPARE(Form()->ProgressBar1->geometry(), QRect(6, 6, w - 213, 27));
    QCOMPARE(Form()->JvStringGrid1->geometry(), QRect(0, 168, w, h - 168 - 76));
    QCOMPARE(Form()->Panel5->geometry(), QRect(0, h - 76, w, 76));
    QCOMPARE(Form()->Button2->geometry(), QRect(10, 16, 337, 49));
    QCOMPARE(Form()->CB_Proxy->geometry(), QRect(6, 70, 97, 17));
}

void TstUiWindow::proxyCheckBox()
{
    Form()->E_URL->setText(u"http://10.0.0.2/"_qs);
    Form()->E_Port->setText(u"3128"_qs);
    Form()->CB_Proxy->click();
    QVERIFY(Form()->E_URL->isEnabled());
    QVERIFY(Form()->E_Port->isEnabled());
    Form()->CB_Proxy->click();
    QVERIFY(!Form()->E_URL->isEnabled());
    QVERIFY(!Form()->E_Port->isEnabled());
    Form()->CB_Proxy->click();
    QCOMPARE(Form()->E_URL->text(), u"http://10.0.0.2/"_qs);
    QCOMPARE(Form()->E_Port->text(), u"3128"_qs);
    // The port box takes digits only.
    Form()->E_Port->clear();
    QTest::keyClicks(Form()->E_Port, u"8a0-8 1"_qs);
    QCOMPARE(Form()->E_Port->text(), u"8081"_qs);
}

void TstUiWindow::compositionErrors_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString noProtocol = u"プロトコル フィールドが空です"_qs;
    const QString noHost = u"ホスト フィールドが空です"_qs;
    QTest::newRow("empty") << QString() << noProtocol;
    QTest::newRow("blanks only") << u" \t "_qs << noProtocol;
    QTest::newRow("no ://") << u"127.0.0.1/index.html"_qs << noProtocol;
    QTest::newRow("no host") << u"http://"_qs << noHost;
    QTest::newRow("no host before the path") << u"http:///index.html"_qs << noHost;
}

void TstUiWindow::compositionErrors()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    Start(typed);
    QCOMPARE(Dialogs()->errors, QStringList{message});
    QVERIFY(Dialogs()->infos.isEmpty());
    QVERIFY(!Form()->t);
    QVERIFY(!Form()->Checking());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(!Form()->IsStart);
    QCOMPARE(Form()->Button1->text(), kStartCaption);
    QVERIFY(!Form()->Button2->isEnabled());
    QCOMPARE(Form()->L_Progress->text(), u"0／0"_qs);
    QCOMPARE(Form()->JvStringGrid1->RowCount(), 2);
}

void TstUiWindow::crawlShowsRowsAndCompletes()
{
    TestServer server;
    const Gate gate = NewGate();
    server.Route("/", {200, {{"Last-Modified", "Sat, 02 Mar 2024 03:04:05 GMT"}},
                       "<meta charset=\"utf-8\"><title>トップ</title><a href=\"a.html\">a</a> <a href=\"missing.html\">m</a>"});
    GatedPage(server, "/a.html", "<title>A & B</title>", gate);

    Start(server.Url());
    QTRY_VERIFY(fW->Running());
    QVERIFY(Form()->t && Form()->t->IsUrlOk());
    QCOMPARE(Form()->Button1->text(), kStopCaption);
    QVERIFY(!Form()->Button2->isEnabled());

    // The first row arrives while the second page is still being fetched.
    TResultsGrid* grid = Form()->JvStringGrid1;
    QTRY_COMPARE(Form()->L_Progress->text(), u"1／3"_qs);
    QCOMPARE(grid->RowCount(), 2);
    QCOMPARE(RowCells(grid, 1), (QStringList{server.Url(), u"1.0"_qs, u"2024-03-02T12:04:05+09:00"_qs,
                                             u"トップ"_qs}));
    QCOMPARE(grid->Row(), 1);
    QCOMPARE(Form()->ProgressBar1->maximum(), 3);
    QCOMPARE(Form()->ProgressBar1->value(), 1);
    QVERIFY(Form()->IsStart);
    QVERIFY(Dialogs()->infos.isEmpty());

    gate->store(true);
    QTRY_COMPARE(Dialogs()->infos, QStringList{kCompleted});
    QCOMPARE(grid->RowCount(), 4);
    QCOMPARE(RowCells(grid, 2), (QStringList{server.Url(u"/a.html"_qs), u"0.9"_qs, QString(), u"A & B"_qs}));
    QCOMPARE(RowCells(grid, 3), (QStringList{server.Url(u"/missing.html"_qs), u"err"_qs, u"err"_qs, u"err"_qs}));
    QCOMPARE(grid->Row(), 3);
    QCOMPARE(Form()->L_Progress->text(), u"3／3"_qs);
    QCOMPARE(Form()->ProgressBar1->maximum(), 3);
    QCOMPARE(Form()->ProgressBar1->value(), 3);
    QVERIFY(!Form()->IsStart);
    QCOMPARE(Form()->Button1->text(), kStartCaption);
    QVERIFY(Form()->Button2->isEnabled());
}

void TstUiWindow::startUrlIsTrimmedAndComposed_data()
{
    QTest::addColumn<QString>("typed"); // %1: the site's port
    QTest::addColumn<QString>("listed");
    QTest::newRow("blanks and controls around") << u" \t http://127.0.0.1:%1/index.html\r\n "_qs
                                                << u"http://127.0.0.1:%1/index.html"_qs;
    QTest::newRow("no path gets /") << u"http://127.0.0.1:%1"_qs << u"http://127.0.0.1:%1/"_qs;
    QTest::newRow("bookmark kept") << u"http://127.0.0.1:%1/index.html#top"_qs
                                   << u"http://127.0.0.1:%1/index.html#top"_qs;
    QTest::newRow("protocol case kept") << u"HTTP://127.0.0.1:%1/"_qs << u"HTTP://127.0.0.1:%1/"_qs;
}

void TstUiWindow::startUrlIsTrimmedAndComposed()
{
    QFETCH(QString, typed);
    QFETCH(QString, listed);
    TestServer server;
    server.Page("/", "<title>root</title>");
    server.Page("/index.html", "<title>index</title>");
    Start(typed.arg(server.Port()));
    QTRY_COMPARE(Dialogs()->infos, QStringList{kCompleted});
    QCOMPARE(Form()->JvStringGrid1->Cells(0, 1), listed.arg(server.Port()));
}

void TstUiWindow::passwordIsMaskedInGrid()
{
    TestServer server;
    server.Page("/", "<title>members</title>");
    Start(QStringLiteral("http://user:secret@127.0.0.1:%1/").arg(server.Port()));
    QTRY_COMPARE(Dialogs()->infos, QStringList{kCompleted});
    QCOMPARE(Form()->JvStringGrid1->Cells(0, 1), QStringLiteral("http://user:****@127.0.0.1:%1/").arg(server.Port()));
    // The requests still carry the real password.
    const auto requests = server.Requests();
    QVERIFY(!requests.empty());
    QCOMPARE(QString::fromStdString(requests.back().headers.at("authorization")),
             u"Basic "_qs + QString::fromLatin1(QByteArray("user:secret").toBase64()));
}

void TstUiWindow::proxySettings_data()
{
    QTest::addColumn<QString>("proxyAddress");
    QTest::addColumn<bool>("viaProxy");
    QTest::newRow("scheme and host: through the proxy") << u"http://127.0.0.1/"_qs << true;
    QTest::newRow("no scheme: no proxy") << u"127.0.0.1"_qs << false;
    QTest::newRow("empty: no proxy") << QString() << false;
}

void TstUiWindow::proxySettings()
{
    QFETCH(QString, proxyAddress);
    QFETCH(bool, viaProxy);
    RawServer proxy([](int fd, const std::string& head) {
        const std::string body = "<title>via proxy</title>";
        RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                                + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n"
                                + (head.rfind("HEAD ", 0) == 0 ? "" : body));
    });
    TestServer site;
    site.Page("/", "<title>direct</title>");

    Form()->CB_Proxy->click();
    Form()->E_URL->setText(proxyAddress);
    Form()->E_Port->setText(QString::number(proxy.Port()));
    Start(site.Url());
    QTRY_COMPARE(Dialogs()->infos, QStringList{kCompleted});
    QCOMPARE(Form()->JvStringGrid1->Cells(3, 1), viaProxy ? u"via proxy"_qs : u"direct"_qs);
    const auto heads = proxy.Heads();
    if (viaProxy) {
        QVERIFY(!heads.empty());
        const std::string line = "HEAD " + site.Url().toStdString() + " HTTP/1.1";
        QVERIFY2(heads.front().rfind(line, 0) == 0, heads.front().c_str());
        QCOMPARE(site.Requests().size(), size_t(0));
    } else {
        QCOMPARE(heads.size(), size_t(0));
    }
}

void TstUiWindow::probeRunsOffTheWindowThread()
{
    const Gate gate = NewGate();
    const auto silent = SilentServer(gate);
    Form()->SetHttpSettings(PatientSettings());
    PaintCounter labelPaints(Form()->L_Progress);

    Start(silent->Url());
    // The click returns at once: the window says what it waits for, with the wait cursor.
    QVERIFY(Form()->Checking());
    QCOMPARE(Form()->L_Progress->text(), kChecking);
    // The caption is longer than the count's part of the band: the part widens for it.
    QVERIFY(Form()->Panel7->rect().contains(Form()->L_Progress->geometry()));
    QCOMPARE(Form()->Panel6->x(), Form()->Panel7->width());
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QVERIFY(!Form()->IsStart);
    QCOMPARE(Form()->Button1->text(), kCancelCaption); // a click gives the check up
    QVERIFY(!Form()->Button2->isEnabled());

    // The request reached the server, which keeps silent; the window meanwhile handles its
    // events and paints.
    QTRY_COMPARE(silent->Heads().size(), size_t(1));
    QVERIFY(silent->Heads().front().rfind("HEAD / HTTP/1.1", 0) == 0);
    bool ticked = false;
    QTimer::singleShot(20, Form(), [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);
    labelPaints.paints = 0;
    Form()->L_Progress->update();
    QTRY_VERIFY(labelPaints.paints > 0);
    QVERIFY(Form()->Checking());

    // Enter in the start URL starts nothing more.
    const TThreadSearchURL* worker = Form()->t.get();
    QTest::keyClick(Form()->Edit1, Qt::Key_Return);
    QCOMPARE(Form()->t.get(), worker);
    QVERIFY(Form()->Checking());
    QVERIFY(!Form()->IsStart);
    QVERIFY(Dialogs()->infos.isEmpty());
    QVERIFY(Dialogs()->errors.isEmpty());

    // Closing the window does not wait for the answer: the gate holds it far longer than this.
    QElapsedTimer closing;
    closing.start();
    fW.reset();
    QVERIFY2(closing.elapsed() < 5000, qPrintable(QString::number(closing.elapsed())));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    gate->store(true);
    QCOMPARE(silent->Heads().size(), size_t(1));
}

void TstUiWindow::probeFailure_data()
{
    QTest::addColumn<bool>("afterACrawl");
    QTest::addColumn<bool>("refused"); // else: the server closes the connection without a word
    QTest::addColumn<QString>("cause"); // the box's second line starts so (no translation loaded)
    QTest::newRow("refused, before any crawl") << false << true << u"The connection was refused ("_qs;
    QTest::newRow("refused, after a crawl") << true << true << u"The connection was refused ("_qs;
    QTest::newRow("no answer, before any crawl") << false << false << u"The transfer failed ("_qs;
}

void TstUiWindow::probeFailure()
{
    QFETCH(bool, afterACrawl);
    QFETCH(bool, refused);
    QFETCH(QString, cause);
    TestServer server;
    if (afterACrawl) {
        CrawlToEnd(server);
        Dialogs()->infos.clear();
    }
    RawServer mute([](int, const std::string&) {});
    const bool saveEnabled = Form()->Button2->isEnabled();
    const int rows = Form()->JvStringGrid1->RowCount();
    const QString progress = Form()->L_Progress->text();
    bool checkingAtBox = true;
    QString progressAtBox;
    Dialogs()->onInformation = [&](const QString&) {
        checkingAtBox = Form()->Checking() || QApplication::overrideCursor();
        progressAtBox = Form()->L_Progress->text();
    };

    Start(refused ? QStringLiteral("http://127.0.0.1:%1/").arg(ClosedLoopbackPort()) : mute.Url());
    QTRY_COMPARE(Dialogs()->infos.size(), 1);
    // The box's text as it always was, and the cause on a line of its own.
    const QStringList lines = Dialogs()->infos.front().split(u"\r\n"_qs);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), kCannotConnect);
    QVERIFY2(lines.at(1).startsWith(cause), qPrintable(lines.at(1)));
    // The wait is over before the box opens.
    QVERIFY(!checkingAtBox);
    QCOMPARE(progressAtBox, progress);
    QVERIFY(Dialogs()->errors.isEmpty());
    QVERIFY(Form()->t && !Form()->t->IsUrlOk());
    QVERIFY(!Form()->IsStart);
    QVERIFY(!Form()->Checking());
    QCOMPARE(Form()->Button1->text(), kStartCaption);
    QCOMPARE(Form()->Button2->isEnabled(), saveEnabled);
    QCOMPARE(Form()->JvStringGrid1->RowCount(), rows);
    QCOMPARE(Form()->L_Progress->text(), progress);
    // The run's end follows the probe's answer and adds nothing.
    QTRY_VERIFY(Form()->t->Finished());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(Dialogs()->infos.size(), 1);

    // The window can start again.
    TestServer next;
    next.Page("/", "<title>next</title>");
    Dialogs()->infos.clear();
    Dialogs()->onInformation = nullptr;
    Start(next.Url());
    QTRY_COMPARE(Dialogs()->infos, QStringList{kCompleted});
    QCOMPARE(Form()->JvStringGrid1->Cells(3, 1), u"next"_qs);
}

void TstUiWindow::stopMidCrawl()
{
    TestServer server;
    const Gate gate = NewGate();
    server.Page("/", "<a href=\"slow.html\">s</a><a href=\"next.html\">n</a>");
    GatedPage(server, "/slow.html", "<title>slow</title>", gate);
    server.Page("/next.html", "<title>next</title>");

    Start(server.Url());
    QTRY_COMPARE(Form()->L_Progress->text(), u"1／3"_qs);
    QTRY_COMPARE(server.Count("GET", "/slow.html"), 1);

    Form()->Button1->click(); // while /slow.html is in flight
    QVERIFY(!Form()->IsStart);
    QCOMPARE(Form()->Button1->text(), kStartCaption);
    QVERIFY(Form()->Button2->isEnabled());
    QCOMPARE(Form()->ProgressBar1->value(), 0);
    QCOMPARE(Form()->JvStringGrid1->RowCount(), 2);
    QCOMPARE(Form()->L_Progress->text(), u"1／3"_qs);

    // The row in flight still arrives, and nothing after it.
    gate->store(true);
    QTRY_COMPARE(Form()->JvStringGrid1->RowCount(), 3);
    QCOMPARE(Form()->JvStringGrid1->Cells(3, 2), u"slow"_qs);
    QTRY_COMPARE(Form()->L_Progress->text(), u"2／3"_qs);
    QCOMPARE(Form()->ProgressBar1->maximum(), 3);
    QCOMPARE(Form()->ProgressBar1->value(), 2);
    QTRY_VERIFY(Form()->t->Finished());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(Form()->JvStringGrid1->RowCount(), 3);
    QCOMPARE(server.Count("GET", "/next.html"), 0);
    QVERIFY(Dialogs()->infos.isEmpty());
    QCOMPARE(Form()->Button1->text(), kStartCaption);
}

void TstUiWindow::stopWhenTheLastRowIsInFlight()
{
    // Nothing is left after the row in flight: the crawl is complete after all.
    TestServer server;
    const Gate gate = NewGate();
    server.Page("/", "<a href=\"slow.html\">s</a>");
    GatedPage(server, "/slow.html", "<title>slow</title>", gate);
    Start(server.Url());
    QTRY_COMPARE(server.Count("GET", "/slow.html"), 1);
    QTRY_VERIFY(Form()->IsStart); // the probe's answer has reached the window too
    Form()->Button1->click();
    QVERIFY(!Form()->IsStart);
    QVERIFY(Dialogs()->infos.isEmpty());
    gate->store(true);
    QTRY_COMPARE(Dialogs()->infos, QStringList{kCompleted});
    QCOMPARE(Form()->L_Progress->text(), u"2／2"_qs);
    QCOMPARE(Form()->JvStringGrid1->Cells(3, 2), u"slow"_qs);
    QVERIFY(!Form()->IsStart);
    QCOMPARE(Form()->Button1->text(), kStartCaption);
    QVERIFY(Form()->Button2->isEnabled());
}

void TstUiWindow::stopKeepsTheFirstRowWaiting()
{
    // The window's thread is held while the crawl goes on, so rows wait to be taken; a stop then
    // keeps the first of them, and nothing after it.
    const auto site = GeneratedSite(300);
    Start(site->Url());
    QTRY_VERIFY(fW->Running() && Form()->JvStringGrid1->Model()->Report().Rows() > 0);
    const int taken = int(Form()->JvStringGrid1->Model()->Report().Rows());
    QCOMPARE(Form()->JvStringGrid1->RowCount() - 1, taken);
    QDeadlineTimer deadline(10000);
    while (Form()->t->Progress().Processed < taken + 5 && !deadline.hasExpired())
        QThread::msleep(2);
    QVERIFY(Form()->t->Progress().Processed >= taken + 5);
    QCOMPARE(Form()->JvStringGrid1->RowCount() - 1, taken);
    Form()->Button1->click();
    QTRY_VERIFY(Form()->t->Finished());
    QTRY_COMPARE(Form()->L_Progress->text().section(u'／', 0, 0), QString::number(taken + 1));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(Form()->JvStringGrid1->RowCount() - 1, taken + 1);
    QCOMPARE(Form()->JvStringGrid1->Model()->Report().Rows(), taken + 1);
    QCOMPARE(Form()->JvStringGrid1->Cells(3, taken + 1), u"Page %1"_qs.arg(taken));
}

void TstUiWindow::secondCrawlCutsGridAtFirstEvent()
{
    TestServer first;
    CrawlToEnd(first);
    Dialogs()->infos.clear();

    TestServer second;
    const Gate gate = NewGate();
    GatedPage(second, "/", "<title>second</title>", gate);
    Start(second.Url());
    QTRY_VERIFY(fW->Running());
    // Until the first event the previous crawl stays on show.
    QTRY_COMPARE(second.Count("GET", "/"), 1);
    QCoreApplication::processEvents();
    QCOMPARE(Form()->JvStringGrid1->RowCount(), 4);
    QCOMPARE(Form()->L_Progress->text(), u"3／3"_qs);
    QCOMPARE(Form()->ProgressBar1->value(), 3);

    gate->store(true);
    QTRY_COMPARE(Dialogs()->infos, QStringList{kCompleted});
    QCOMPARE(Form()->JvStringGrid1->RowCount(), 2);
    QCOMPARE(RowCells(Form()->JvStringGrid1, 1), (QStringList{second.Url(), u"1.0"_qs, QString(), u"second"_qs}));
    QCOMPARE(Form()->L_Progress->text(), u"1／1"_qs);
}

void TstUiWindow::progressEvents()
{
    // Events handed straight to the handler, as the worker's hand-off does.
    TForm1* form = Form();
    TResultsGrid* grid = form->JvStringGrid1;
    const QString awkward = u"http://example.jp/a, \"b\" c&d"_qs;
    form->SearchURLRead(nullptr, false, 1, 2, u"http://example.jp/"_qs, 10, {}, u"t"_qs);
    QCOMPARE(form->L_Progress->text(), u"1／2"_qs); // the first row is shown at once
    grid->setCurrentIndex(grid->model()->index(0, 2)); // the user moves to the date column
    form->SearchURLRead(nullptr, true, 2, 5, awkward, 9, u"2024-01-01T00:00:00+09:00"_qs, u"x"_qs);
    // Every row is recorded at once; a failed row keeps neither date nor title.
    QCOMPARE(grid->RowCount(), 3);
    QCOMPARE(RowCells(grid, 2), (QStringList{awkward, u"err"_qs, u"err"_qs, u"err"_qs}));
    QCOMPARE(grid->Row(), 2);
    // When rows stop coming, what they changed is shown.
    QTRY_COMPARE(form->L_Progress->text(), u"2／5"_qs);
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, 2)); // the last row, in the user's column
    QCOMPARE(grid->selectionModel()->selectedIndexes(), QModelIndexList{grid->currentIndex()});
    QCOMPARE(form->ProgressBar1->maximum(), 5);
    QCOMPARE(form->ProgressBar1->value(), 2);
    QVERIFY(form->L_Progress->width() >= form->L_Progress->sizeHint().width());
    // The table grows faster than the crawl: the bar's maximum follows.
    form->SearchURLRead(nullptr, false, 3, 120, u"http://example.jp/x"_qs, 9, {}, {});
    QTRY_COMPARE(form->L_Progress->text(), u"3／120"_qs);
    QCOMPARE(form->ProgressBar1->maximum(), 120);
    // A title with line breaks is shown on one line, and kept whole.
    form->SearchURLRead(nullptr, false, 4, 120, u"http://example.jp/y"_qs, 8, {}, u"a\r\nb"_qs);
    QCOMPARE(grid->Cells(3, 4), u"a\r\nb"_qs);
    QTRY_COMPARE(grid->model()->rowCount(), 4);
    QCOMPARE(grid->model()->data(grid->model()->index(3, 3)).toString(), u"a  b"_qs);
    // Rows alone neither end the run nor open a box.
    QVERIFY(Dialogs()->infos.isEmpty());
    QVERIFY(!form->Button2->isEnabled());
}

void TstUiWindow::refreshesWhileRowsPourIn()
{
    // Rows handed over back to back, the event loop never running in between (as when the
    // worker's hand-offs keep the queue full): the count still reaches the screen while they
    // come, painted there and then, but not once per row.
    TForm1* form = Form();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    PaintCounter labelPaints(form->L_Progress);
    QStringList shown;
    QElapsedTimer pouring;
    pouring.start();
    int c = 0;
    while (pouring.elapsed() < 450) {
        ++c;
        form->SearchURLRead(nullptr, false, c, c + 1, u"http://example.jp/%1"_qs.arg(c), 9, {}, {});
        if (shown.isEmpty() || shown.last() != form->L_Progress->text())
            shown << form->L_Progress->text();
    }
    QVERIFY2(c > 50, qPrintable(QString::number(c)));
    // The first row at once, then one refresh every 200 ms or so.
    QVERIFY2(shown.size() >= 3, qPrintable(shown.join(u' ')));
    QVERIFY2(shown.size() <= 7, qPrintable(shown.join(u' ')));
    QVERIFY2(labelPaints.paints >= shown.size(), qPrintable(QString::number(labelPaints.paints)));
    QCOMPARE(form->JvStringGrid1->RowCount(), c + 1);
    // Once they stop, the last one is shown.
    QTRY_COMPARE(form->L_Progress->text(), u"%1／%2"_qs.arg(c).arg(c + 1));
    QCOMPARE(form->JvStringGrid1->model()->rowCount(), c);
    QCOMPARE(form->JvStringGrid1->currentIndex().row(), c - 1);
}

void TstUiWindow::longCountIsShownWhole()
{
    TForm1* form = Form();
    form->SearchURLRead(nullptr, false, 123456, 234567, u"http://example.jp/"_qs, 9, {}, {});
    QTRY_COMPARE(form->L_Progress->text(), u"123456／234567"_qs);
    // Not cut off by the bar: the count's part of the band widens, and the bar gives way.
    QVERIFY(form->Panel7->rect().contains(form->L_Progress->geometry()));
    QVERIFY(form->Panel7->width() > 192);
    QCOMPARE(form->Panel6->x(), form->Panel7->width());
    QCOMPARE(form->Panel6->x() + form->Panel6->width(), form->width());
    QCOMPARE(form->ProgressBar1->width(), form->Panel6->width() - 21);
    // A short count gives the bar its room back.
    form->SearchURLRead(nullptr, false, 1, 2, u"http://example.jp/"_qs, 9, {}, {});
    QTRY_COMPARE(form->L_Progress->text(), u"1／2"_qs);
    QCOMPARE(form->Panel6->geometry(), QRect(192, 0, 592, 41));
    QCOMPARE(form->ProgressBar1->geometry(), QRect(6, 6, 571, 27));
}

void TstUiWindow::priorityFollowsTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("shown"); // priorities 10, 9, 1
    QTest::newRow("C") << u"C"_qs << QStringList{u"1.0"_qs, u"0.9"_qs, u"0.1"_qs};
    QTest::newRow("de_DE") << u"de_DE"_qs << QStringList{u"1,0"_qs, u"0,9"_qs, u"0,1"_qs};
    QTest::newRow("ja_JP") << u"ja_JP"_qs << QStringList{u"1.0"_qs, u"0.9"_qs, u"0.1"_qs};
    QTest::newRow("ar_EG: ASCII digits") << u"ar_EG"_qs << QStringList{u"1٫0"_qs, u"0٫9"_qs, u"0٫1"_qs};
}

void TstUiWindow::priorityFollowsTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, shown);
    QLocale::setDefault(QLocale(locale));
    const int priorities[] = {10, 9, 1};
    for (int i = 0; i < 3; ++i)
        Form()->SearchURLRead(nullptr, false, i + 1, 3, u"http://example.jp/%1"_qs.arg(i), priorities[i], {}, {});
    QStringList cells;
    for (int row = 1; row <= 3; ++row)
        cells << Form()->JvStringGrid1->Cells(1, row);
    QCOMPARE(cells, shown);
}

void TstUiWindow::completionBoxSeesTheFinalRows()
{
    // Rows come faster than the refresh: the completion box must not open over a grid that
    // shows an earlier count.
    const auto site = GeneratedSite(300);
    int announced = -1;
    int current = -1;
    bool lastRowInSight = false;
    QString progress;
    int bar = -1;
    int barMaximum = -1;
    Dialogs()->onInformation = [&](const QString&) {
        TResultsGrid* grid = Form()->JvStringGrid1;
        announced = grid->model()->rowCount();
        current = grid->currentIndex().row() + 1;
        const QModelIndex last = grid->model()->index(announced - 1, 0);
        lastRowInSight = grid->viewport()->rect().contains(grid->visualRect(last));
        progress = Form()->L_Progress->text();
        bar = Form()->ProgressBar1->value();
        barMaximum = Form()->ProgressBar1->maximum();
    };
    Start(site->Url());
    QVERIFY(RunUntil([this] { return !Dialogs()->infos.isEmpty(); }));
    QCOMPARE(Dialogs()->infos, QStringList{kCompleted});
    QCOMPARE(progress, u"300／300"_qs);
    QCOMPARE(announced, 300);
    QCOMPARE(current, 300);
    QVERIFY(lastRowInSight);
    QCOMPARE(bar, 300);
    QCOMPARE(barMaximum, 300);
    QCOMPARE(Form()->JvStringGrid1->Cells(3, 300), u"Page 299"_qs);
}

void TstUiWindow::longTitleIsCut()
{
    TestServer server;
    const std::string title(30 * 1024 * 1024, 'x');
    server.Page("/", "<title>" + title + "</title>");
    Start(server.Url());
    QTRY_COMPARE_WITH_TIMEOUT(Dialogs()->infos, QStringList{kCompleted}, 30000);
    const QString expected = QString(1024, u'x') + QChar(0x2026);
    QCOMPARE(Form()->JvStringGrid1->Cells(3, 1), expected);
    QCOMPARE(Form()->JvStringGrid1->model()->data(Form()->JvStringGrid1->model()->index(0, 3)).toString(),
             expected);
}

// A title cannot reorder its cell ("exe.txt" shown as "txt.exe"): every bidirectional control is
// shown as an escape; the grid's text keeps it, for the files.
void TstUiWindow::bidiControlsShownInTitles()
{
    const QList<char16_t> controls{0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D,
                                   0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
    std::string html = "<title>invoice";
    QString stored = u"invoice"_qs;
    QString shown = u"invoice"_qs;
    for (char16_t c : controls) {
        html += "&#x" + QString::number(c, 16).toStdString() + ";";
        stored += QChar(c);
        shown += u"\\u"_qs + QStringLiteral("%1").arg(int(c), 4, 16, QChar(u'0'));
    }
    html += "exe.txt</title>";
    stored += u"exe.txt"_qs;
    shown += u"exe.txt"_qs;
    TestServer server;
    server.Page("/", html);
    Start(server.Url());
    QTRY_COMPARE(Dialogs()->infos, QStringList{kCompleted});
    TResultsGrid* grid = Form()->JvStringGrid1;
    QCOMPARE(grid->Cells(3, 1), stored);
    const QModelIndex cell = grid->model()->index(0, 3);
    QCOMPARE(grid->model()->data(cell, Qt::DisplayRole).toString(), shown);
    QCOMPARE(grid->model()->data(cell, Qt::ToolTipRole).toString(), shown);
    QCOMPARE(grid->model()->data(cell, Qt::EditRole).toString(), stored);
}

void TstUiWindow::runEnds_data()
{
    QTest::addColumn<int>("reason"); // TEndReason
    QTest::addColumn<bool>("stoppedFirst");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("completed") << int(TEndReason::Completed) << false << QStringList{kCompleted};
    QTest::newRow("failed while running") << int(TEndReason::Failed) << false << QStringList{kEndedEarly};
    QTest::newRow("failed after a stop") << int(TEndReason::Failed) << true << QStringList();
    QTest::newRow("completed after a stop") << int(TEndReason::Completed) << true << QStringList{kCompleted};
}

void TstUiWindow::runEnds()
{
    QFETCH(int, reason);
    QFETCH(bool, stoppedFirst);
    QFETCH(QStringList, boxes);
    TestServer server;
    const Gate gate = NewGate();
    GatedPage(server, "/", "<title>held</title>", gate);
    Start(server.Url());
    QTRY_VERIFY(fW->Running());
    if (stoppedFirst)
        Form()->Button1->click();

    TRunEnd end;
    end.Reason = TEndReason(reason);
    end.Message = u"disk full"_qs;
    // Another worker's end does not end this crawl.
    Form()->SearchURLEnd(nullptr, end);
    QCOMPARE(Form()->IsStart, !stoppedFirst);
    QVERIFY(Dialogs()->infos.isEmpty());

    Form()->SearchURLEnd(Form()->t.get(), end);
    QCOMPARE(Dialogs()->infos, boxes);
    QVERIFY(Dialogs()->errors.isEmpty());
    QVERIFY(!Form()->IsStart);
    QCOMPARE(Form()->Button1->text(), kStartCaption);
    QVERIFY(Form()->Button2->isEnabled());
    fW.reset(); // before the worker could report its own end
    gate->store(true);
}

void TstUiWindow::closeAtAnyMoment_data()
{
    QTest::addColumn<QString>("moment");
    QTest::newRow("fetch in flight") << u"fetch"_qs;
    QTest::newRow("a stopped crawl's fetch in flight, and the next one's") << u"replaced"_qs;
    QTest::newRow("probe waiting") << u"probe"_qs;
}

void TstUiWindow::closeAtAnyMoment()
{
    QFETCH(QString, moment);
    TestServer server;
    const Gate gate = NewGate();
    server.Page("/", "<a href=\"slow.html\">s</a><a href=\"next.html\">n</a>");
    GatedPage(server, "/slow.html", "<title>slow</title>", gate);
    server.Page("/next.html", "<title>next</title>");
    TestServer other;
    GatedPage(other, "/", "<title>other</title>", gate);
    const auto silent = SilentServer(gate);
    Form()->SetHttpSettings(PatientSettings());

    if (moment == u"probe") {
        Start(silent->Url());
        QTRY_COMPARE(silent->Heads().size(), size_t(1));
        QVERIFY(Form()->Checking());
    } else {
        Start(server.Url());
        QTRY_COMPARE(server.Count("GET", "/slow.html"), 1);
        QTRY_VERIFY(Form()->IsStart); // the probe's answer has reached the window too
    }
    if (moment == u"replaced") {
        Form()->Button1->click(); // stop; /slow.html is still in flight
        Start(other.Url());
        QTRY_COMPARE(other.Count("GET", "/"), 1);
    }
    FakeDialogs* dialogs = fW->dialogs.release(); // hears whatever might still come
    const std::unique_ptr<FakeDialogs> keep(dialogs);
    const QStringList infos = dialogs->infos;

    // Closing abandons what is in flight instead of waiting: the gate holds it far longer.
    QElapsedTimer closing;
    closing.start();
    Form()->close();
    fW.reset();
    QVERIFY2(closing.elapsed() < 5000, qPrintable(QString::number(closing.elapsed())));
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    gate->store(true);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(dialogs->infos, infos);
    QVERIFY(dialogs->errors.isEmpty());
    QCOMPARE(server.Count("GET", "/next.html"), 0);
}

QTEST_MAIN(TstUiWindow)
#include "tst_ui_window.moc"
