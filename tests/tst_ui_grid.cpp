// Why each page is in or out, as the window's grid shows it: failed and unlisted rows drawn
// apart with a tooltip that says why, the filter and its counts, the crawl report saved from the
// window (the bytes lintrove-crawl --report writes for the same crawl), the context menu, and the
// title column taking the width the window gains. The crawls are indexable ones, set as the
// settings dialog keeps them (QSettings "crawl/", in a temporary folder).
#include "app/TCrawlSettings.h"
#include "support/ToolOutput.h"
#include "support_ui/WindowUnderTest.h"
#include "ui/TCrawlSettingsDialog.h"
#include "ui/TReportButton.h"
#include "ui/TRowFilterBox.h"
#include "ui/TSettingsButton.h"
#include "ui/TWindowSettings.h"

#include <QtTest>
#include <QtWidgets>

#include <memory>

namespace {

QString Program(const QString& name)
{
    return qEnvironmentVariable("LINTROVE_BIN_DIR") + u'/' + name;
}

const std::string kLongPath = "/" + std::string(2100, 'x'); // too long to follow

// A small site with one page of each kind: listed, missing (404), noindex, kept out by
// robots.txt, and a link too long to follow. A title that a spreadsheet would take for a
// formula, with a comma and quotes, shows the report's quoting and guard.
void ServeWhySite(TestServer& server)
{
    server.Page("/", "<title>Top</title><a href=\"a.html\">a</a><a href=\"missing.html\">m</a>"
                     "<a href=\"noindex.html\">n</a><a href=\"private/secret.html\">p</a>"
                     "<a href=\"" + kLongPath + "\">long</a>");
    server.Page("/a.html", "<title>=SUM(1), \"quoted\"</title>");
    server.Page("/noindex.html", "<meta name=\"robots\" content=\"noindex\"><title>Hidden</title>");
    server.Page("/private/secret.html", "<title>Secret</title>");
    server.Route("/robots.txt", TestRoute{200, {}, "User-agent: *\nDisallow: /private/\n", "text/plain"});
    server.Route("/missing.html", TestRoute{404, {}, "gone", "text/html"});
}

// The settings dialog's values, kept as it keeps them: an indexable crawl, with a page limit
// when maxPages > 0.
void KeepSettings(int maxPages)
{
    IsolateSettings();
    TCrawlSettings settings;
    QVERIFY(!settings.Set(TSettingId::Indexable, true).IsProblem());
    if (maxPages > 0)
        QVERIFY(!settings.Set(TSettingId::MaxPages, maxPages).IsProblem());
    TWindowSettings::Save(settings);
}

void ForgetSettings()
{
    QSettings(u"Lintrove"_qs, u"Lintrove"_qs).clear();
}

// The data rows a view shows, by their URLs.
QStringList ShownUrls(const QAbstractItemModel* model)
{
    QStringList urls;
    for (int row = 0; row < model->rowCount(); ++row)
        urls << model->index(row, 0).data().toString();
    return urls;
}

// The <loc> entries of a sitemap file.
QStringList SitemapLocs(const QByteArray& file)
{
    QStringList locs;
    static const QRegularExpression loc(u"<loc>([^<]*)</loc>"_qs);
    for (const QRegularExpressionMatch& m : loc.globalMatch(QString::fromUtf8(file)))
        locs << m.captured(1);
    return locs;
}

// The contrast ratio of two colours (WCAG's relative luminance).
double Contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TReadEvent Event(int c, const QString& url, bool failed, bool listed)
{
    TReadEvent e;
    e.c = c;
    e.m = c;
    e.url = url;
    e.ConnectErr = failed;
    e.Status = failed ? 500 : 200;
    e.Listed = listed;
    e.Reason = failed ? TRowReason::HttpError : listed ? TRowReason::None : TRowReason::NoIndex;
    e.Referrer = c > 1 ? u"http://h/"_qs : QString();
    return e;
}

} // namespace

class TstUiGrid : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void rowsSayWhy_data();
    void rowsSayWhy();
    void filterShowsOneKind_data();
    void filterShowsOneKind();
    void countsFollowRows();
    void sitemapLeavesOutUnlisted();
    void reportAsTheTool_data();
    void reportAsTheTool();
    void detailsWording_data();
    void detailsWording();
    void coloursReadable_data();
    void coloursReadable();
    void titleTakesTheGainedWidth_data();
    void titleTakesTheGainedWidth();
    void contextMenu_data();
    void contextMenu();
    void newControlsFit();

private:
    // One indexable crawl of the site, shared by the tests that only look at its rows.
    std::unique_ptr<TestServer> fServer;
    std::unique_ptr<WindowUnderTest> fW;
    QTranslator fTableTexts;
};

void TstUiGrid::initTestCase()
{
    QApplication::setApplicationName(u"Lintrove"_qs);
    // The failures are worded as the tool words them, in Japanese as the program loads them.
    QVERIFY(TCrawlSettingsDialog::LoadTableTexts(fTableTexts));
    QApplication::installTranslator(&fTableTexts);
    fServer = std::make_unique<TestServer>();
    ServeWhySite(*fServer);
    KeepSettings(0);
    fW = std::make_unique<WindowUnderTest>();
    ForgetSettings();
    QVERIFY(fW->form->B_Settings->Settings().Value(TSettingId::Indexable).toBool());
    QVERIFY(!fW->form->B_Report->isEnabled());
    fW->Start(fServer->Url());
    QTRY_COMPARE(fW->dialogs->infos, QStringList{kCompleted});
    QCOMPARE(fW->Grid()->RowCount(), 6);
}

void TstUiGrid::cleanupTestCase()
{
    fW.reset();
    fServer.reset();
}

void TstUiGrid::rowsSayWhy_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("kind"); // listed, failed, unlisted
    QTest::addColumn<QString>("urlTip"); // the URL cell's tooltip; %1 the site's root
    QTest::addColumn<QString>("titleTip");
    QTest::newRow("start page") << u"/"_qs << u"listed"_qs << u"%1"_qs << u"Top"_qs;
    QTest::newRow("listed") << u"/a.html"_qs << u"listed"_qs << u"%1a.html"_qs << u"=SUM(1), \"quoted\""_qs;
    QTest::newRow("404") << u"/missing.html"_qs << u"failed"_qs
                         << u"%1missing.html\n応答：HTTP 404\nサイトマップに載せない理由：エラーの応答です\nリンク元：%1"_qs
                         << u"応答：HTTP 404\nサイトマップに載せない理由：エラーの応答です\nリンク元：%1"_qs;
    QTest::newRow("noindex") << u"/noindex.html"_qs << u"unlisted"_qs
                             << u"%1noindex.html\n応答：HTTP 200\nサイトマップに載せない理由：noindex が指定されています\nリンク元：%1"_qs
                             << u"Hidden\n応答：HTTP 200\nサイトマップに載せない理由：noindex が指定されています\nリンク元：%1"_qs;
    QTest::newRow("robots.txt") << u"/private/secret.html"_qs << u"unlisted"_qs
                                << u"%1private/secret.html\nサイトマップに載せない理由：robots.txt で禁止されています（取得していません）\nリンク元：%1"_qs
                                << u"サイトマップに載せない理由：robots.txt で禁止されています（取得していません）\nリンク元：%1"_qs;
}

void TstUiGrid::rowsSayWhy()
{
    QFETCH(QString, path);
    QFETCH(QString, kind);
    QFETCH(QString, urlTip);
    QFETCH(QString, titleTip);
    const QString root = fServer->Url();
    const QAbstractItemModel* model = fW->Grid()->model();
    const int row = int(ShownUrls(model).indexOf(fServer->Url(path)));
    QVERIFY(row >= 0);
    QCOMPARE(model->index(row, 0).data(Qt::ToolTipRole).toString(), urlTip.replace(u"%1"_qs, root));
    QCOMPARE(model->index(row, 3).data(Qt::ToolTipRole).toString(), titleTip.replace(u"%1"_qs, root));
    const QVariant text = model->index(row, 1).data(Qt::ForegroundRole);
    const QVariant background = model->index(row, 1).data(Qt::BackgroundRole);
    if (kind == u"failed") {
        QCOMPARE(text.value<QColor>(), TResultsModel::FailedText());
        QCOMPARE(background.value<QColor>(), TResultsModel::FailedBackground());
        QCOMPARE(model->index(row, 3).data().toString(), u"err"_qs); // the cells stay as they were
    } else if (kind == u"unlisted") {
        QCOMPARE(text.value<QColor>(), TResultsModel::UnlistedText(QGuiApplication::palette()));
        QVERIFY(!background.isValid());
    } else {
        QVERIFY(!text.isValid());
        QVERIFY(!background.isValid());
    }
}

void TstUiGrid::filterShowsOneKind_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("all") << 0 << u"すべて（5）"_qs
                         << QStringList{u"/"_qs, u"/a.html"_qs, u"/missing.html"_qs, u"/noindex.html"_qs, u"/private/secret.html"_qs};
    QTest::newRow("failed") << 1 << u"エラー（1）"_qs << QStringList{u"/missing.html"_qs};
    QTest::newRow("not listed") << 2 << u"対象外（2）"_qs
                                << QStringList{u"/noindex.html"_qs, u"/private/secret.html"_qs};
}

void TstUiGrid::filterShowsOneKind()
{
    QFETCH(int, choice);
    QFETCH(QString, text);
    QFETCH(QStringList, paths);
    TRowFilterBox* filter = fW->form->RowFilter;
    TResultsGrid* grid = fW->Grid();
    const QList<int> widths = {grid->ColWidths(0), grid->ColWidths(1), grid->ColWidths(2), grid->ColWidths(3)};
    filter->setCurrentIndex(choice);
    QCOMPARE(filter->itemText(choice), text);
    QStringList urls;
    for (const QString& path : paths)
        urls << fServer->Url(path);
    QCOMPARE(ShownUrls(grid->model()), urls);
    // The filter changes the rows, not the columns; the grid's cells still address every row.
    QCOMPARE((QList<int>{grid->ColWidths(0), grid->ColWidths(1), grid->ColWidths(2), grid->ColWidths(3)}), widths);
    QCOMPARE(grid->Cells(0, 2), fServer->Url(u"/a.html"_qs));
    if (paths.size() > 0) {
        grid->setCurrentIndex(grid->model()->index(int(paths.size()) - 1, 0));
        QCOMPARE(grid->Cells(0, grid->Row()), urls.constLast());
    }
    filter->setCurrentIndex(0);
    QCOMPARE(grid->model()->rowCount(), 5);
}

// Rows arriving one by one: the counts follow each refresh, and a filter chosen while rows
// arrive shows the new rows of its kind.
void TstUiGrid::countsFollowRows()
{
    QWidget band;
    TResultsGrid grid(&band);
    TRowFilterBox filter(&band, &grid);
    filter.setCurrentIndex(1); // failed
    const struct {
        bool failed;
        bool listed;
        QStringList texts; // after this row's refresh
        int shown;
    } rows[] = {
        {false, true, {u"すべて（1）"_qs, u"エラー（0）"_qs, u"対象外（0）"_qs}, 0},
        {true, false, {u"すべて（2）"_qs, u"エラー（1）"_qs, u"対象外（0）"_qs}, 1},
        {false, false, {u"すべて（3）"_qs, u"エラー（1）"_qs, u"対象外（1）"_qs}, 1},
        {true, false, {u"すべて（4）"_qs, u"エラー（2）"_qs, u"対象外（1）"_qs}, 2},
    };
    int c = 0;
    for (const auto& r : rows) {
        ++c;
        const TReadEvent e = Event(c, u"http://h/%1"_qs.arg(c), r.failed, r.listed);
        grid.SetRowCount(c + 1);
        grid.SetRowCells(c, TResultRow::FromEvent(e));
        grid.Model()->SetOutcome(e);
        grid.SetRow(c);
        grid.Flush();
        QCOMPARE((QStringList{filter.itemText(0), filter.itemText(1), filter.itemText(2)}), r.texts);
        QCOMPARE(grid.model()->rowCount(), r.shown);
    }
    QCOMPARE(ShownUrls(grid.model()), (QStringList{u"http://h/2"_qs, u"http://h/4"_qs}));
    // A new crawl starts over at row 1: the counts with it.
    const TReadEvent first = Event(1, u"http://h/new"_qs, false, false);
    grid.SetRowCount(2);
    grid.SetRowCells(1, TResultRow::FromEvent(first));
    grid.Model()->SetOutcome(first);
    grid.Flush();
    QCOMPARE((QStringList{filter.itemText(0), filter.itemText(1), filter.itemText(2)}),
             (QStringList{u"すべて（1）"_qs, u"エラー（0）"_qs, u"対象外（1）"_qs}));
    QCOMPARE(grid.model()->rowCount(), 0);
    QCOMPARE(grid.Model()->Report().Rows(), 1);
}

// The window's sitemap of an indexable crawl lists what the tool lists: no noindex page, nor
// one robots.txt keeps out.
void TstUiGrid::sitemapLeavesOutUnlisted()
{
    QTemporaryDir dir;
    fW->dialogs->savePath = dir.filePath(u"sitemap.xml"_qs);
    fW->form->Button2->click();
    QCOMPARE(fW->dialogs->infos.constLast(), kSaved);
    QCOMPARE(SitemapLocs(readFile(fW->dialogs->savePath)),
             (QStringList{fServer->Url(), fServer->Url(u"/a.html"_qs)}));
}

void TstUiGrid::reportAsTheTool_data()
{
    QTest::addColumn<int>("maxPages");
    QTest::addColumn<int>("crawls");  // in the same window; the report is the last one's
    QTest::addColumn<int>("lines");   // the header included
    QTest::newRow("whole crawl") << 0 << 1 << 7;
    QTest::newRow("page limit: rows left unfetched") << 3 << 1 << 7;
    QTest::newRow("second crawl in the same window") << 0 << 2 << 7;
}

void TstUiGrid::reportAsTheTool()
{
    QFETCH(int, maxPages);
    QFETCH(int, crawls);
    QFETCH(int, lines);
    TestServer server;
    ServeWhySite(server);
    QTemporaryDir dir;
    const QString windowFile = dir.filePath(u"window.csv"_qs);
    const QString toolFile = dir.filePath(u"tool.csv"_qs);

    KeepSettings(maxPages);
    WindowUnderTest w;
    ForgetSettings();
    QVERIFY(!w->B_Report->isEnabled());
    for (int crawl = 1; crawl <= crawls; ++crawl) {
        w.Start(server.Url());
        QTRY_COMPARE(w.dialogs->infos.size(), crawl);
    }
    QVERIFY(w->B_Report->isEnabled());
    w.dialogs->savePath = windowFile;
    w->B_Report->click();
    QCOMPARE(w.dialogs->lastDialog, w->B_Report->SaveDialog());
    QCOMPARE(w->B_Report->SaveDialog()->defaultSuffix(), u"csv"_qs);
    QCOMPARE(w.dialogs->errors, QStringList());
    QCOMPARE(w.dialogs->infos.constLast(), u"保存が完了しました"_qs);

    QStringList args{u"-q"_qs, u"--indexable"_qs, u"--report"_qs, toolFile};
    if (maxPages > 0)
        args << u"--max-pages"_qs << QString::number(maxPages);
    QProcess tool;
    tool.start(Program(u"lintrove-crawl"_qs), args << server.Url());
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    const QByteArray report = readFile(toolFile);
    QCOMPARE(report.count("\r\n"), lines);
    QVERIFY(report.contains("url-too-long"));
    QCOMPARE(report.contains("max-pages"), maxPages > 0);
    QCOMPARE(readFile(windowFile), report);
}

void TstUiGrid::detailsWording_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("failure"); // TFailureKind
    QTest::addColumn<int>("reason");  // TRowReason
    QTest::addColumn<QString>("referrer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("refused, the start URL") << 0 << int(TFailureKind::Refused) << int(TRowReason::NoAnswer) << QString()
                                            << u"応答なし：接続が拒否されました (detail)\nサイトマップに載せない理由：応答がありません\nリンク元：なし（起点のURL）"_qs;
    QTest::newRow("redirect") << 301 << int(TFailureKind::None) << int(TRowReason::Redirect) << u"http://h/"_qs
                              << u"応答：HTTP 301\nサイトマップに載せない理由：リダイレクトされます（転送先：http://h/to）\nリンク元：http://h/"_qs;
    QTest::newRow("canonical") << 200 << int(TFailureKind::None) << int(TRowReason::Canonical) << u"http://h/"_qs
                               << u"応答：HTTP 200\nサイトマップに載せない理由：別のURLが正規のURL（canonical）です\nリンク元：http://h/"_qs;
    QTest::newRow("not HTML") << 200 << int(TFailureKind::None) << int(TRowReason::NotHtml) << u"http://h/"_qs
                              << u"応答：HTTP 200\nサイトマップに載せない理由：HTMLのページではありません\nリンク元：http://h/"_qs;
    QTest::newRow("no-list") << 200 << int(TFailureKind::None) << int(TRowReason::NoList) << u"http://h/"_qs
                             << u"応答：HTTP 200\nサイトマップに載せない理由：「サイトマップに載せないURL」に一致します\nリンク元：http://h/"_qs;
}

void TstUiGrid::detailsWording()
{
    QFETCH(int, status);
    QFETCH(int, failure);
    QFETCH(int, reason);
    QFETCH(QString, referrer);
    QFETCH(QString, expected);
    TReportLine line;
    line.Url = u"http://h/from"_qs;
    line.Status = status;
    line.FinalUrl = u"http://h/to"_qs;
    line.Referrer = referrer;
    line.Reason = TRowReason(reason);
    const TFailure why{TFailureKind(failure), failure ? u"detail"_qs : QString()};
    QCOMPARE(TResultsModel::Details(line, why), expected);
}

void TstUiGrid::coloursReadable_data()
{
    QTest::addColumn<QPalette>("palette");
    QPalette light;
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    QTest::newRow("light") << light;
    QTest::newRow("dark") << dark;
}

void TstUiGrid::coloursReadable()
{
    QFETCH(QPalette, palette);
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    // A failed row brings its own background; an unlisted one is grey on the palette's.
    QVERIFY(Contrast(TResultsModel::FailedText(), TResultsModel::FailedBackground()) >= 7.0);
    const QColor grey = TResultsModel::UnlistedText(palette);
    QVERIFY2(Contrast(grey, base) >= 3.0, qPrintable(grey.name()));
    QVERIFY2(Contrast(grey, text) >= 1.5, qPrintable(grey.name())); // still apart from a listed row
}

void TstUiGrid::titleTakesTheGainedWidth_data()
{
    QTest::addColumn<QList<int>>("steps");   // window widths, one after another
    QTest::addColumn<int>("dragUrlTo");      // the URL column's width dragged at the first width; 0: none
    QTest::addColumn<QList<int>>("widths");  // the columns at the last width
    QTest::newRow("designed size") << QList<int>{784} << 0 << QList<int>{448, 64, 192, 64};
    QTest::newRow("wider") << QList<int>{1000} << 0 << QList<int>{448, 64, 192, 280};
    QTest::newRow("wider and back") << QList<int>{1200, 784} << 0 << QList<int>{448, 64, 192, 64};
    QTest::newRow("narrower") << QList<int>{640} << 0 << QList<int>{448, 64, 192, 64};
    QTest::newRow("narrower, then wider") << QList<int>{640, 900} << 0 << QList<int>{448, 64, 192, 180};
    QTest::newRow("dragged, then wider") << QList<int>{784, 900} << 300 << QList<int>{300, 64, 192, 180};
}

void TstUiGrid::titleTakesTheGainedWidth()
{
    QFETCH(QList<int>, steps);
    QFETCH(int, dragUrlTo);
    QFETCH(QList<int>, widths);
    WindowUnderTest w;
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    TResultsGrid* grid = w.Grid();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        w->resize(steps.at(i), 586);
        QCoreApplication::processEvents();
        if (i == 0 && dragUrlTo > 0)
            grid->horizontalHeader()->resizeSection(0, dragUrlTo); // as a drag of its border does
    }
    QCOMPARE(grid->width(), steps.constLast());
    QCOMPARE((QList<int>{grid->ColWidths(0), grid->ColWidths(1), grid->ColWidths(2), grid->ColWidths(3)}), widths);
    QCOMPARE(grid->horizontalHeader()->sectionResizeMode(3), QHeaderView::Interactive);
}

void TstUiGrid::contextMenu_data()
{
    QTest::addColumn<int>("under");          // the row under the mouse (1-based)
    QTest::addColumn<QList<int>>("selected"); // rows selected before
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QString>("opened");     // empty: "open" is disabled
    QTest::newRow("one row") << 2 << QList<int>{} << u"https://h/b"_qs << u"https://h/b"_qs;
    QTest::newRow("under the selection") << 1 << QList<int>{1, 2, 3} << u"http://h/a\nhttps://h/b\nftp://h/c"_qs
                                         << u"http://h/a"_qs;
    QTest::newRow("outside the selection") << 4 << QList<int>{1, 2} << u"http://h/日本"_qs << u"http://h/日本"_qs;
    QTest::newRow("not http") << 3 << QList<int>{} << u"ftp://h/c"_qs << QString();
    QTest::newRow("no host") << 5 << QList<int>{} << u"http:///x"_qs << QString();
}

void TstUiGrid::contextMenu()
{
    QFETCH(int, under);
    QFETCH(QList<int>, selected);
    QFETCH(QString, copied);
    QFETCH(QString, opened);
    TResultsGrid grid;
    grid.resize(600, 300);
    const QStringList urls = {u"http://h/a"_qs, u"https://h/b"_qs, u"ftp://h/c"_qs, u"http://h/日本"_qs, u"http:///x"_qs};
    grid.SetRowCount(int(urls.size()) + 1);
    for (int i = 0; i < urls.size(); ++i)
        grid.SetRowCells(i + 1, TResultRow{urls.at(i), false, 5, QString(), QString()});
    grid.Flush();
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    for (int row : selected)
        grid.selectionModel()->select(grid.model()->index(row - 1, 0), QItemSelectionModel::Select);
    QList<QUrl> opens;
    grid.SetOpener([&opens](const QUrl& url) {
        opens << url;
        return true;
    });
    QApplication::clipboard()->clear();
    const std::unique_ptr<QMenu> menu(grid.ContextMenu(grid.visualRect(grid.model()->index(under - 1, 1)).center()));
    QVERIFY(menu);
    auto* copy = menu->findChild<QAction*>(u"copyUrl"_qs);
    auto* open = menu->findChild<QAction*>(u"openUrl"_qs);
    QVERIFY(copy && open);
    QCOMPARE(copy->text(), u"URLをコピー"_qs);
    QCOMPARE(open->text(), u"ブラウザで開く"_qs);
    copy->trigger();
    QCOMPARE(QApplication::clipboard()->text(), copied);
    QCOMPARE(open->isEnabled(), !opened.isEmpty());
    open->trigger();
    QCOMPARE(opens, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    QVERIFY(!grid.ContextMenu(QPoint(5, grid.viewport()->height() - 3))); // below the rows
}

// The new controls sit where no original one is, inside the bottom band, and show their texts
// whole at the designed size; the original tab order stays as it was (tst_ui_window checks it).
void TstUiGrid::newControlsFit()
{
    TForm1* form = fW->form.get();
    const QList<QWidget*> added = {form->RowFilter, form->B_Settings, form->B_Report};
    for (QWidget* widget : added) {
        QCOMPARE(widget->parentWidget(), form->Panel5);
        QVERIFY2(widget->x() > form->CB_lastmod->geometry().right() && widget->x() > form->CB_priority->geometry().right(),
                 qPrintable(widget->objectName()));
        QVERIFY(QRect(QPoint(0, 0), QSize(784, 76)).contains(widget->geometry()));
        QVERIFY(!(widget->focusPolicy() & Qt::TabFocus));
        for (QWidget* other : added)
            QVERIFY(other == widget || !other->geometry().intersects(widget->geometry()));
    }
    // The line that says what a save wrote runs below the check boxes and under these.
    const QLabel* saved = form->Panel5->findChild<QLabel*>(u"L_Saved"_qs);
    QVERIFY(saved);
    for (const QWidget* other : form->Panel5->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        QVERIFY2(other == saved || !other->isVisibleTo(form) || !other->geometry().intersects(saved->geometry()),
                 qPrintable(other->objectName()));
    for (QPushButton* button : {static_cast<QPushButton*>(form->B_Settings), static_cast<QPushButton*>(form->B_Report)})
        QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->objectName()));
    for (int i = 0; i < form->RowFilter->count(); ++i) {
        const QString longest = form->RowFilter->itemText(i).replace(QRegularExpression(u"\\d+"_qs), u"100000"_qs);
        QVERIFY2(form->RowFilter->fontMetrics().horizontalAdvance(longest) + 30 <= form->RowFilter->width(),
                 qPrintable(longest));
    }
    QCOMPARE(form->B_Report->text(), u"レポートを保存…"_qs);
}

QTEST_MAIN(TstUiGrid)
#include "tst_ui_grid.moc"
