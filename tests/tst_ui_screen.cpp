// What reaches a real X server's screen (run under Xvfb with QT_QPA_PLATFORM=xcb): the window's
// pixels are read back from the server with QScreen::grabWindow and compared with the same part
// of the window painted afresh (QWidget::grab). A window that stopped painting, or paints late,
// shows an older count on screen than the one it holds; QWidget::grab alone would not notice.
//
// Without a reachable X server the suite skips (LINTROVE_REQUIRE_X=1 makes that a failure).
// LINTROVE_SCREEN_SHOTS=DIR saves every grab there as a PNG.
#include "support/CrawlRecorder.h"
#include "support/TestServer.h"
#include "support_ui/FakeDialogs.h"
#include "support_ui/WindowUnderTest.h"
#include "support_ui/OnNextModal.h"
#include "ui/TForm1.h"
#include "ui/TCrawlSettingsDialog.h"
#include "ui/TPreviousCrawl.h"
#include "ui/TResultsGrid.h"
#include "ui/TRowFilterBox.h"
#include "ui/TSavedLine.h"
#include "ui/TSettingsButton.h"
#include "ui/TUserDialogs.h"
#include "ui/TWindowLanguage.h"
#include "ui/TWindowSettings.h"

#include <QtTest>
#include <QtWidgets>

#include <memory>

namespace {

// The window as the X server holds it.
QImage OnScreen(QWidget* window)
{
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// A part of the window as it should look now, painted afresh.
QImage Painted(QWidget* window, const QRect& rect)
{
    return window->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
}

QRect RectIn(QWidget* window, QWidget* child)
{
    return QRect(child->mapTo(window, QPoint(0, 0)), child->size());
}

// One look at the screen, with what the window held at that moment.
struct Look {
    QImage screen;
    QString progress;   // L_Progress's text
    int rows = 0;       // rows the grid shows
    QRect label;        // where L_Progress is
    QImage labelPainted;
    QRect grid;
    QImage gridPainted;
    QRect bar;
    QImage barPainted;

    static Look Take(TForm1* form)
    {
        Look look;
        look.screen = OnScreen(form);
        look.progress = form->L_Progress->text();
        look.rows = form->JvStringGrid1->model()->rowCount();
        look.label = RectIn(form, form->L_Progress);
        look.labelPainted = Painted(form, look.label);
        look.grid = RectIn(form, form->JvStringGrid1);
        look.gridPainted = Painted(form, look.grid);
        look.bar = RectIn(form, form->ProgressBar1);
        look.barPainted = Painted(form, look.bar);
        return look;
    }
    bool LabelOnScreen() const { return screen.copy(label) == labelPainted; }
    bool GridOnScreen() const { return screen.copy(grid) == gridPainted; }
    bool BarOnScreen() const { return screen.copy(bar) == barPainted; }
};

void SaveShot(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("LINTROVE_SCREEN_SHOTS");
    if (!dir.isEmpty() && QDir().mkpath(dir))
        image.save(dir + u'/' + name + u".png"_qs, "PNG");
}

} // namespace

class TstUiScreen : public QObject {
    Q_OBJECT

private:
    // A shown window, exposed on the X server, in the screen's corner.
    std::unique_ptr<WindowUnderTest> Open(const THttpSettings& http = quickSettings());

private slots:
    void initTestCase();
    void init();
    void paintsWhileRowsArrive_data();
    void paintsWhileRowsArrive();
    void silentProbeKeepsPainting();
    void longTitleIsCutAndPaintsFast();
    void settingsDialogOnScreen();
    void resumeQuestionOnScreen();
    void gridSaysWhyOnScreen();
    void habitsOnScreen_data();
    void habitsOnScreen();
};

void TstUiScreen::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb") {
        const QString display = qEnvironmentVariable("DISPLAY");
        if (qEnvironmentVariableIntValue("LINTROVE_REQUIRE_X"))
            QFAIL(qPrintable(u"LINTROVE_REQUIRE_X is set, but DISPLAY=%1 does not answer"_qs.arg(display)));
        QSKIP(qPrintable(u"no X server reachable (DISPLAY=%1)"_qs.arg(display)));
    }
    QApplication::setApplicationName(u"Lintrove"_qs);
}

void TstUiScreen::init()
{
    QLocale::setDefault(QLocale::c());
}

std::unique_ptr<WindowUnderTest> TstUiScreen::Open(const THttpSettings& http)
{
    auto w = std::make_unique<WindowUnderTest>(http);
    w->form->move(0, 0);
    w->form->raise();
    if (!QTest::qWaitForWindowExposed(w->form.get()))
        return nullptr;
    // The first frame has reached the server.
    if (!RunUntil([&] { return OnScreen(w->form.get()) == Painted(w->form.get(), w->form->rect()); }, 5000))
        return nullptr;
    return w;
}

void TstUiScreen::paintsWhileRowsArrive_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("movingLooks"); // looks at a count that moved on, at least
    // The fast crawl may be over in a few looks on a quick machine; the slow one lasts 2 s.
    QTest::newRow("fast: 1,000 pages, no delay") << 1000 << 0 << 0;
    QTest::newRow("slow: 100 pages, 20 ms each") << 100 << 20 << 4;
}

void TstUiScreen::paintsWhileRowsArrive()
{
    QFETCH(int, pages);
    QFETCH(int, delayMs);
    QFETCH(int, movingLooks);
    const auto site = GeneratedSite(pages, delayMs);
    const auto w = Open();
    QVERIFY(w);
    TForm1* form = w->form.get();

    // A look at the screen every 200 ms while the crawl runs, and the last one from where the
    // completion box opens.
    std::vector<Look> looks;
    QTimer every200ms;
    every200ms.setInterval(200);
    connect(&every200ms, &QTimer::timeout, form, [&] { looks.push_back(Look::Take(form)); });
    std::optional<Look> atTheBox;
    w->dialogs->onInformation = [&](const QString&) {
        every200ms.stop();
        atTheBox = Look::Take(form);
    };
    every200ms.start();
    w->Start(site->Url());
    QVERIFY(RunUntil([&] { return atTheBox.has_value(); }, 120000));
    QCOMPARE(w->dialogs->infos, QStringList{kCompleted});

    for (size_t i = 0; i < looks.size(); ++i)
        SaveShot(looks[i].screen, u"%1-%2"_qs.arg(QTest::currentDataTag()).arg(i, 2, 10, QChar(u'0')));
    SaveShot(atTheBox->screen, u"%1-at-the-box"_qs.arg(QTest::currentDataTag()));

    // The last look: the last row and the final count are on screen, not only in the window.
    const QString final = u"%1／%1"_qs.arg(pages);
    QCOMPARE(atTheBox->progress, final);
    QCOMPARE(atTheBox->rows, pages);
    QCOMPARE(form->JvStringGrid1->Cells(3, pages), u"Page %1"_qs.arg(pages - 1));
    QVERIFY(atTheBox->LabelOnScreen());
    QVERIFY(atTheBox->BarOnScreen());
    QVERIFY(atTheBox->GridOnScreen());

    // Once rows arrive, every look finds the count on screen as the window holds it (a refresh
    // paints there and then), and a count that moved on since the last look has moved on screen
    // too. Before the first row the caption may still wait for its paint.
    int whileRowsCame = 0;
    for (size_t i = 0; i < looks.size(); ++i) {
        const Look& look = looks[i];
        if (look.rows == 0)
            continue;
        QVERIFY2(look.LabelOnScreen(), qPrintable(u"look %1: %2"_qs.arg(i).arg(look.progress)));
        if (i == 0 || look.progress == final)
            continue;
        const Look& before = looks[i - 1];
        if (look.progress == before.progress)
            continue;
        ++whileRowsCame;
        QVERIFY2(look.screen != before.screen, qPrintable(u"look %1: %2"_qs.arg(i).arg(look.progress)));
        QVERIFY2(look.screen.copy(look.label) != before.screen.copy(before.label) || look.label != before.label,
                 qPrintable(u"look %1: %2"_qs.arg(i).arg(look.progress)));
    }
    QVERIFY2(whileRowsCame >= movingLooks, qPrintable(QString::number(whileRowsCame)));
}

void TstUiScreen::silentProbeKeepsPainting()
{
    const Gate gate = NewGate();
    const auto silent = SilentServer(gate);
    auto w = Open(PatientSettings());
    QVERIFY(w);
    TForm1* form = w->form.get();

    w->Start(silent->Url());
    QTRY_COMPARE(silent->Heads().size(), size_t(1));
    QVERIFY(form->Checking());
    // What the window says while it waits is on screen.
    QVERIFY(RunUntil([&] { return Look::Take(form).LabelOnScreen(); }, 5000));
    QCOMPARE(form->L_Progress->text(), kChecking);

    // Resized while the probe waits, it draws itself at the new size.
    form->resize(1000, 700);
    QVERIFY(RunUntil([&] {
        const QImage screen = OnScreen(form);
        return screen.size() == QSize(1000, 700) && screen == Painted(form, form->rect());
    }, 5000));
    SaveShot(OnScreen(form), u"silent-probe-resized"_qs);
    QCOMPARE(RectIn(form, form->Panel5).bottom(), 699);
    QVERIFY(form->Checking());

    // And it closes at once.
    QElapsedTimer closing;
    closing.start();
    form->close();
    w.reset();
    QVERIFY2(closing.elapsed() < 1000, qPrintable(QString::number(closing.elapsed())));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    gate->store(true);
}

void TstUiScreen::longTitleIsCutAndPaintsFast()
{
    TestServer server;
    server.Page("/", "<title>" + std::string(30 * 1024 * 1024, 'x') + "</title>");
    const auto w = Open();
    QVERIFY(w);
    TForm1* form = w->form.get();
    w->Start(server.Url());
    QVERIFY(RunUntil([&] { return !w->dialogs->infos.isEmpty(); }, 60000));
    QCOMPARE(w->dialogs->infos, QStringList{kCompleted});
    QCOMPARE(form->JvStringGrid1->Cells(3, 1), QString(1024, u'x') + QChar(0x2026));

    // The title column wide enough to show a good part of it, then one repaint of the grid.
    TResultsGrid* grid = form->JvStringGrid1;
    grid->SetColWidths(3, 2000);
    grid->viewport()->repaint();
    QElapsedTimer painting;
    painting.start();
    grid->viewport()->repaint();
    const qint64 ms = painting.elapsed();
    QVERIFY2(ms < 50, qPrintable(u"%1 ms"_qs.arg(ms)));
    QVERIFY(RunUntil([&] { return Look::Take(form).GridOnScreen(); }, 5000));
    SaveShot(OnScreen(form), u"long-title"_qs);
}

// The window with its 詳細設定 button, and the dialog as the program shows it (its group titles in
// Japanese), whole on the screen, with a refused value told at its field.
void TstUiScreen::settingsDialogOnScreen()
{
    QTranslator tableTexts;
    QVERIFY(TCrawlSettingsDialog::LoadTableTexts(tableTexts));
    QApplication::installTranslator(&tableTexts);
    const auto w = Open();
    QVERIFY(w);
    TForm1* form = w->form.get();
    SaveShot(OnScreen(form), u"win-settings-window"_qs);
    const QRect button = RectIn(form, form->B_Settings);
    QVERIFY(button.left() > RectIn(form, form->CB_lastmod).right());
    QVERIFY(form->rect().contains(button));

    TCrawlSettingsDialog dialog(form->B_Settings->Settings(), form);
    dialog.move(0, 0);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QStringList titles;
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
        titles << group->title();
    titles.sort();
    QCOMPARE(titles, (QStringList{u"インデックス"_qs, u"サーバーへの配慮"_qs, u"出力"_qs, u"範囲"_qs}));
    QVERIFY(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));
    QVERIFY(RunUntil([&] { return OnScreen(&dialog) == Painted(&dialog, dialog.rect()); }, 5000));
    SaveShot(OnScreen(&dialog), u"win-settings-dialog"_qs);

    dialog.findChild<QPlainTextEdit*>(u"exclude"_qs)->setPlainText(u"/a(b"_qs);
    dialog.findChild<QLineEdit*>(u"max-pages"_qs)->setText(u"0"_qs);
    QVERIFY(!dialog.OkButton()->isEnabled());
    QVERIFY(RunUntil([&] { return OnScreen(&dialog) == Painted(&dialog, dialog.rect()); }, 5000));
    QVERIFY(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));
    SaveShot(OnScreen(&dialog), u"win-settings-dialog-refused"_qs);
    dialog.reject();
    QApplication::removeTranslator(&tableTexts);
}

// The question before an interrupted crawl is resumed, over the window as the program shows it:
// whole on the screen, its three answers with "途中から再開" the default; the answer clicked is
// the one returned.
void TstUiScreen::resumeQuestionOnScreen()
{
    const auto w = Open();
    QVERIFY(w);
    TForm1* form = w->form.get();
    const QString question = TPreviousCrawl::ResumeQuestion(u"https://www.example.com/docs/"_qs, 1234);
    QString shown;
    QStringList answers;
    QString defaultAnswer;
    bool whole = false;
    bool painted = false;
    OnNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modal->close();
            return;
        }
        painted = QTest::qWaitForWindowExposed(box)
            && RunUntil([&] { return OnScreen(box) == Painted(box, box->rect()); }, 5000);
        whole = box->screen()->availableGeometry().contains(box->frameGeometry());
        shown = box->text();
        for (QAbstractButton* button : box->buttons())
            answers << button->text();
        defaultAnswer = box->defaultButton() ? box->defaultButton()->text() : QString();
        const QRect corner = box->frameGeometry().united(form->frameGeometry());
        SaveShot(form->screen()->grabWindow(0).toImage().copy(corner), u"win-resume-question"_qs);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == u"最初から"_qs)
                button->click();
    });
    TUserDialogs dialogs;
    const TUserDialogs::TResumeAnswer answer = dialogs.AskResume(form, question);
    QVERIFY(painted);
    QVERIFY(whole);
    QCOMPARE(shown, QString(question).replace(u"\r\n"_qs, u"\n"_qs));
    QVERIFY(shown.contains(u"1234ページ"_qs));
    answers.sort();
    QCOMPARE(answers, (QStringList{u"キャンセル"_qs, u"最初から"_qs, u"途中から再開"_qs}));
    QCOMPARE(defaultAnswer, u"途中から再開"_qs);
    QCOMPARE(int(answer), int(TUserDialogs::TResumeAnswer::Restart));
}

// An indexable crawl's failed and unlisted rows as the screen shows them (a failed row on its
// pale red), the filter's list with its counts, the failed rows alone, and a row's tooltip.
void TstUiScreen::gridSaysWhyOnScreen()
{
    QTranslator tableTexts;
    QVERIFY(TCrawlSettingsDialog::LoadTableTexts(tableTexts));
    QApplication::installTranslator(&tableTexts);
    TestServer server;
    server.Page("/", "<title>Top</title><a href=\"a.html\">a</a><a href=\"missing.html\">m</a>"
                     "<a href=\"noindex.html\">n</a><a href=\"private/secret.html\">p</a>");
    server.Page("/a.html", "<title>A page</title>");
    server.Page("/noindex.html", "<meta name=\"robots\" content=\"noindex\"><title>Hidden</title>");
    server.Page("/private/secret.html", "<title>Secret</title>");
    server.Route("/robots.txt", TestRoute{200, {}, "User-agent: *\nDisallow: /private/\n", "text/plain"});
    server.Route("/missing.html", TestRoute{404, {}, "gone", "text/html"});
    IsolateSettings();
    TCrawlSettings settings;
    QVERIFY(!settings.Set(TSettingId::Indexable, true).IsProblem());
    TWindowSettings::Save(settings);
    const auto w = Open();
    QSettings(u"Lintrove"_qs, u"Lintrove"_qs).clear();
    QVERIFY(w);
    TForm1* form = w->form.get();
    w->Start(server.Url());
    QVERIFY(RunUntil([&] { return !w->dialogs->infos.isEmpty(); }, 30000));
    TResultsGrid* grid = form->JvStringGrid1;
    QCOMPARE(grid->RowCount(), 6);
    QVERIFY(RunUntil([&] { return Look::Take(form).GridOnScreen(); }, 5000));
    // The failed row's priority cell, right of its text, on screen in the failed row's colour.
    const QModelIndex failed = grid->model()->index(2, 1);
    QCOMPARE(failed.data().toString(), u"err"_qs);
    const QRect cell = grid->visualRect(failed);
    const QPoint inCell = grid->viewport()->mapTo(form, QPoint(cell.right() - 4, cell.center().y()));
    QCOMPARE(OnScreen(form).pixelColor(inCell), TResultsModel::FailedBackground());
    QVERIFY(RunUntil([&] { return OnScreen(form) == Painted(form, form->rect()); }, 5000));
    SaveShot(OnScreen(form), u"win-grid-rows"_qs);
    // The window's corner of the screen, with what opened over it.
    const QRect corner(0, 0, form->width() + 16, form->height() + 40);

    const QPoint tipAt = grid->viewport()->mapToGlobal(grid->visualRect(grid->model()->index(2, 0)).center());
    QToolTip::showText(tipAt, grid->model()->index(2, 0).data(Qt::ToolTipRole).toString(), grid->viewport());
    QVERIFY(RunUntil([] { return QToolTip::isVisible(); }, 5000));
    QTest::qWait(200); // the tooltip's fade-in
    SaveShot(form->screen()->grabWindow(0).toImage().copy(corner), u"win-grid-tooltip"_qs);
    QToolTip::hideText();

    form->RowFilter->showPopup();
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    QTest::qWait(200);
    SaveShot(form->screen()->grabWindow(0).toImage().copy(corner), u"win-grid-filter"_qs);
    form->RowFilter->hidePopup();
    form->RowFilter->setCurrentIndex(1);
    QCOMPARE(grid->model()->rowCount(), 1);
    QVERIFY(RunUntil([&] { return Look::Take(form).GridOnScreen(); }, 5000));
    SaveShot(OnScreen(form), u"win-grid-filtered"_qs);
    QApplication::removeTranslator(&tableTexts);
}

void TstUiScreen::habitsOnScreen_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::newRow("ja") << true;
    QTest::newRow("en") << false;
}

// The window in its language after a stopped crawl was saved (the line below the check boxes says
// so), and while the next start URL is checked (the start button reads as a cancel button).
void TstUiScreen::habitsOnScreen()
{
    QFETCH(bool, japanese);
    const TWindowLanguage language(japanese);
    const QString lang = japanese ? u"ja"_qs : u"en"_qs;
    const auto w = Open(PatientSettings());
    QVERIFY(w);
    TForm1* form = w->form.get();

    TestServer server;
    const Gate gate = NewGate();
    server.Page("/", "<title>top</title><a href=\"slow.html\">s</a><a href=\"next.html\">n</a>");
    GatedPage(server, "/slow.html", "<title>slow</title>", gate);
    server.Page("/next.html", "<title>next</title>");
    w->Start(server.Url());
    QTRY_COMPARE(server.Count("GET", "/slow.html"), 1);
    QTRY_VERIFY(form->L_Progress->text().startsWith(u"1／"_qs)); // the first row has reached the window
    QVERIFY(form->IsStart);
    form->Button1->click();
    gate->store(true);
    QTRY_VERIFY(form->t->Finished());
    QTemporaryDir dir;
    w->dialogs->savePath = dir.filePath(u"sitemap.xml"_qs);
    form->Button2->click();
    auto* line = form->findChild<TSavedLine*>(u"L_Saved"_qs);
    QVERIFY(line && !line->text().isEmpty());
    QVERIFY(RunUntil([&] { return OnScreen(form) == Painted(form, form->rect()); }, 5000));
    QVERIFY(form->rect().contains(RectIn(form, line)));
    SaveShot(OnScreen(form), u"win-habits-%1-saved"_qs.arg(lang));

    const Gate silence = NewGate();
    const auto silent = SilentServer(silence);
    w->Start(silent->Url());
    QVERIFY(form->Checking());
    QVERIFY(RunUntil([&] { return OnScreen(form) == Painted(form, form->rect()); }, 5000));
    SaveShot(OnScreen(form), u"win-habits-%1-cancel"_qs.arg(lang));
    form->Button1->click();
    QVERIFY(!form->Checking());
    silence->store(true);
}

int main(int argc, char* argv[])
{
    // Without an X server Qt would abort in QApplication's constructor: falling back to the
    // offscreen platform lets the suite say that it skipped.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "xcb")
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    // Without a session bus, libdbus would try to start one for the accessibility bridge of the
    // xcb platform (and leak on the way): the suite needs none.
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // Laid out in pixels at 96 dpi, as the program does.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TstUiScreen suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_ui_screen.moc"
