// The main window against loopback sites: its initial state and layout, the proxy boxes, start
// and stop of a crawl, the progress display, failures at the start, and closing during a crawl.
#include "crawl/TThread.h"
#include "support/CrawlRecorder.h"
#include "support/TestServer.h"
#include "support_ui/FakeDialogs.h"
#include "ui/TForm1.h"
#include "ui/TResultsGrid.h"

#include <QtTest>
#include <QtWidgets>

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Gate = std::shared_ptr<std::atomic<bool>>;

// A page whose GET is held until the test opens the gate (HEAD answers at once, so the probe
// never waits); bounded so a failing test cannot hang the server.
void GatedPage(TestServer& server, const std::string& path, const std::string& html, const Gate& gate)
{
    server.Handle(path, [html, gate](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "GET")
            for (int i = 0; i < 1000 && !gate->load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content(html, "text/html");
    });
}

QStringList RowCells(const TResultsGrid* grid, int row)
{
    QStringList cells;
    for (int col = 0; col < grid->ColCount(); ++col)
        cells << grid->Cells(col, row);
    return cells;
}

} // namespace

class TstUiWindow : public QObject {
    Q_OBJECT

private:
    TForm1* Form() { return fForm.get(); }
    void Start(const QString& url)
    {
        fForm->Edit1->setText(url);
        fForm->Button1->click();
    }
    // A small site crawled to its end: three rows.
    void CrawlToEnd(TestServer& server);

    std::unique_ptr<FakeDialogs> fDialogs;
    std::unique_ptr<TForm1> fForm;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void initialState_data();
    void initialState();
    void tabOrder();
    void showFocusesStartUrl();
    void gridSetup();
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
    void probeFailure_data();
    void probeFailure();
    void stopMidCrawl();
    void secondCrawlCutsGridAtFirstEvent();
    void progressEvents();
    void runEndedEarly();
    void closeDuringCrawl_data();
    void closeDuringCrawl();
};

void TstUiWindow::initTestCase()
{
    QApplication::setApplicationName(u"Lintrove"_qs);
    QLocale::setDefault(QLocale::c());
}

void TstUiWindow::init()
{
    fDialogs = std::make_unique<FakeDialogs>();
    fForm = std::make_unique<TForm1>();
    fForm->SetDialogs(fDialogs.get());
    fForm->SetHttpSettings(quickSettings());
    fForm->show();
}

void TstUiWindow::cleanup()
{
    fForm.reset();
    QTRY_COMPARE_WITH_TIMEOUT(TThread::RunningCount(), 0, 15000);
    fDialogs.reset();
}

void TstUiWindow::CrawlToEnd(TestServer& server)
{
    server.Page("/", "<title>top</title><a href=\"a.html\">a</a><a href=\"b.html\">b</a>");
    server.Page("/a.html", "<title>A</title>");
    server.Page("/b.html", "<title>B</title>");
    Start(server.Url());
    QTRY_COMPARE(fDialogs->infos, QStringList{kCompleted});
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
    QCOMPARE(fDialogs->errors, QStringList{message});
    QVERIFY(fDialogs->infos.isEmpty());
    QVERIFY(!Form()->t);
    QVERIFY(!Form()->IsStart);
    QCOMPARE(Form()->Button1->text(), kStartCaption);
    QVERIFY(!Form()->Button2->isEnabled());
    QCOMPARE(Form()->JvStringGrid1->RowCount(), 2);
}

void TstUiWindow::crawlShowsRowsAndCompletes()
{
    TestServer server;
    const Gate gate = std::make_shared<std::atomic<bool>>(false);
    server.Route("/", {200, {{"Last-Modified", "Sat, 02 Mar 2024 03:04:05 GMT"}},
                       "<meta charset=\"utf-8\"><title>トップ</title><a href=\"a.html\">a</a> <a href=\"missing.html\">m</a>"});
    GatedPage(server, "/a.html", "<title>A & B</title>", gate);

    Start(server.Url());
    QVERIFY(Form()->t && Form()->t->IsUrlOk());
    QVERIFY(Form()->IsStart);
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
    QVERIFY(fDialogs->infos.isEmpty());

    gate->store(true);
    QTRY_COMPARE(fDialogs->infos, QStringList{kCompleted});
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
    QTRY_COMPARE(fDialogs->infos, QStringList{kCompleted});
    QCOMPARE(Form()->JvStringGrid1->Cells(0, 1), listed.arg(server.Port()));
}

void TstUiWindow::passwordIsMaskedInGrid()
{
    TestServer server;
    server.Page("/", "<title>members</title>");
    Start(QStringLiteral("http://user:secret@127.0.0.1:%1/").arg(server.Port()));
    QTRY_COMPARE(fDialogs->infos, QStringList{kCompleted});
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
    QTRY_COMPARE(fDialogs->infos, QStringList{kCompleted});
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

void TstUiWindow::probeFailure_data()
{
    QTest::addColumn<bool>("afterACrawl");
    QTest::newRow("before any crawl") << false;
    QTest::newRow("after a crawl") << true;
}

void TstUiWindow::probeFailure()
{
    QFETCH(bool, afterACrawl);
    TestServer server;
    if (afterACrawl) {
        CrawlToEnd(server);
        fDialogs->infos.clear();
    }
    const bool saveEnabled = Form()->Button2->isEnabled();
    const int rows = Form()->JvStringGrid1->RowCount();

    Start(QStringLiteral("http://127.0.0.1:%1/").arg(ClosedLoopbackPort()));
    QCOMPARE(fDialogs->infos, QStringList{kCannotConnect});
    QVERIFY(fDialogs->errors.isEmpty());
    QVERIFY(Form()->t && !Form()->t->IsUrlOk());
    QVERIFY(!Form()->IsStart);
    QCOMPARE(Form()->Button1->text(), kStartCaption);
    QCOMPARE(Form()->Button2->isEnabled(), saveEnabled);
    QCOMPARE(Form()->JvStringGrid1->RowCount(), rows);
}

void TstUiWindow::stopMidCrawl()
{
    TestServer server;
    const Gate gate = std::make_shared<std::atomic<bool>>(false);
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
    QCOMPARE(Form()->L_Progress->text(), u"2／3"_qs);
    QCOMPARE(Form()->ProgressBar1->maximum(), 3);
    QCOMPARE(Form()->ProgressBar1->value(), 2);
    QTRY_COMPARE(TThread::RunningCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(Form()->JvStringGrid1->RowCount(), 3);
    QCOMPARE(server.Count("GET", "/next.html"), 0);
    QVERIFY(fDialogs->infos.isEmpty());
    QCOMPARE(Form()->Button1->text(), kStartCaption);
}

void TstUiWindow::secondCrawlCutsGridAtFirstEvent()
{
    TestServer first;
    CrawlToEnd(first);
    fDialogs->infos.clear();

    TestServer second;
    const Gate gate = std::make_shared<std::atomic<bool>>(false);
    GatedPage(second, "/", "<title>second</title>", gate);
    Start(second.Url());
    QVERIFY(Form()->IsStart);
    // Until the first event the previous crawl stays on show.
    QCoreApplication::processEvents();
    QCOMPARE(Form()->JvStringGrid1->RowCount(), 4);
    QCOMPARE(Form()->L_Progress->text(), u"3／3"_qs);
    QCOMPARE(Form()->ProgressBar1->value(), 3);

    gate->store(true);
    QTRY_COMPARE(fDialogs->infos, QStringList{kCompleted});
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
    form->SearchURLRead(nullptr, false, 1, 2, u"http://example.jp/"_qs, u"1.0"_qs, {}, u"t"_qs);
    grid->setCurrentIndex(grid->model()->index(0, 2)); // the user moves to the date column
    form->SearchURLRead(nullptr, true, 2, 5, awkward, u"0.9"_qs, {}, {});
    QCOMPARE(RowCells(grid, 2), (QStringList{awkward, u"err"_qs, u"err"_qs, u"err"_qs}));
    QCOMPARE(grid->Row(), 2);
    QCOMPARE(grid->currentIndex().column(), 2);
    QCOMPARE(grid->selectionModel()->selectedIndexes(), QModelIndexList{grid->currentIndex()});
    QCOMPARE(form->L_Progress->text(), u"2／5"_qs);
    QCOMPARE(form->ProgressBar1->maximum(), 5);
    QCOMPARE(form->ProgressBar1->value(), 2);
    // Painting is held while rows pour in, and never left held once they stop.
    QVERIFY(!form->updatesEnabled());
    QTRY_VERIFY(form->updatesEnabled());
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, 2)); // the last row, in the user's column
    QVERIFY(form->L_Progress->width() >= form->L_Progress->sizeHint().width());
    // The table grows faster than the crawl: the bar's maximum follows.
    form->SearchURLRead(nullptr, false, 3, 120, u"http://example.jp/x"_qs, u"0.9"_qs, {}, {});
    QCOMPARE(form->L_Progress->text(), u"3／120"_qs);
    QCOMPARE(form->ProgressBar1->maximum(), 120);
    QVERIFY(fDialogs->infos.isEmpty());
    // A title with line breaks is shown on one line, and kept whole.
    form->SearchURLRead(nullptr, false, 4, 4, u"http://example.jp/y"_qs, u"0.8"_qs, {}, u"a\r\nb"_qs);
    QCOMPARE(grid->Cells(3, 4), u"a\r\nb"_qs);
    QCOMPARE(grid->model()->data(grid->model()->index(3, 3)).toString(), u"a  b"_qs);
    QCOMPARE(fDialogs->infos, QStringList{kCompleted});
    QVERIFY(form->Button2->isEnabled());
}

void TstUiWindow::runEndedEarly()
{
    TestServer server;
    const Gate gate = std::make_shared<std::atomic<bool>>(false);
    GatedPage(server, "/", "<title>held</title>", gate);
    Start(server.Url());
    QVERIFY(Form()->IsStart);

    // Another worker's notice does not end this crawl.
    Form()->SearchURLEnd(nullptr);
    QVERIFY(Form()->IsStart);
    QVERIFY(fDialogs->infos.isEmpty());

    Form()->SearchURLEnd(Form()->t.get());
    QVERIFY(!Form()->IsStart);
    QCOMPARE(Form()->Button1->text(), kStartCaption);
    QVERIFY(Form()->Button2->isEnabled());
    QCOMPARE(fDialogs->infos, QStringList{kEndedEarly});
    gate->store(true);
}

void TstUiWindow::closeDuringCrawl_data()
{
    QTest::addColumn<bool>("replacedWorker"); // a stopped crawl's row is still in flight too
    QTest::addColumn<bool>("programEnds");    // the program ends right after the window closes
    QTest::newRow("fetch finishes after the close") << false << false;
    QTest::newRow("stopped and replaced worker finishes after the close") << true << false;
    QTest::newRow("program ends with the fetch in flight") << false << true;
}

void TstUiWindow::closeDuringCrawl()
{
    QFETCH(bool, replacedWorker);
    QFETCH(bool, programEnds);
    TestServer server;
    const Gate gate = std::make_shared<std::atomic<bool>>(false);
    server.Page("/", "<a href=\"slow.html\">s</a><a href=\"next.html\">n</a>");
    GatedPage(server, "/slow.html", "<title>slow</title>", gate);
    server.Page("/next.html", "<title>next</title>");
    TestServer other;
    GatedPage(other, "/", "<title>other</title>", gate);

    Start(server.Url());
    QTRY_COMPARE(server.Count("GET", "/slow.html"), 1);
    if (replacedWorker) {
        Form()->Button1->click(); // stop; /slow.html is still in flight
        Start(other.Url());
        QTRY_COMPARE(other.Count("GET", "/"), 1);
    }
    const QStringList infos = fDialogs->infos;
    Form()->close();
    fForm.reset();

    if (programEnds) {
        TThread::ShutdownAll(); // cancels the fetch in flight instead of waiting for it
        QCOMPARE(TThread::RunningCount(), 0);
        gate->store(true);
    } else {
        gate->store(true);
        QTRY_COMPARE(TThread::RunningCount(), 0);
    }
    QCoreApplication::processEvents();
    QCOMPARE(fDialogs->infos, infos);
    QCOMPARE(server.Count("GET", "/next.html"), 0);
}

QTEST_MAIN(TstUiWindow)
#include "tst_ui_window.moc"
