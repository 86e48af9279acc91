// The window's habits: the start URL's check given up by the start button, the box after a failed
// check with its cause, Enter in the start URL, what the window remembers between runs, the name
// the save dialog proposes for another site, and the line that says what a save wrote.
#include "support/CrawlRecorder.h"
#include "support/TestServer.h"
#include "support_ui/FakeDialogs.h"
#include "support_ui/WindowUnderTest.h"
#include "ui/TForm1.h"
#include "ui/TResultsGrid.h"
#include "ui/TSaveProposal.h"
#include "ui/TSavedLine.h"
#include "ui/TSettingsButton.h"
#include "ui/TWindowLanguage.h"
#include "ui/TWindowSettings.h"

#include <QtTest>
#include <QtWidgets>

#include <memory>

class TstUiHabits : public QObject {
    Q_OBJECT

private:
    TForm1* Form() { return fW->form.get(); }
    FakeDialogs* Dialogs() { return fW->dialogs.get(); }
    // The server's small site crawled to its end: three rows.
    void CrawlToEnd(TestServer& server);
    // Saves the results to path through the save button.
    void SaveTo(const QString& path);

    std::unique_ptr<WindowUnderTest> fW;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cancelTheCheck_data();
    void cancelTheCheck();
    void failedCheckSaysWhy_data();
    void failedCheckSaysWhy();
    void enterStarts();
    void firstRunLooksAsAlways_data();
    void firstRunLooksAsAlways();
    void stateIsRemembered();
    void closingUnchangedLeavesTheFile();
    void saveNameProposal_data();
    void saveNameProposal();
    void saveDialogProposesPerSite();
    void gzipProposesTheCompressedName();
    void lineAfterSave_data();
    void lineAfterSave();
};

void TstUiHabits::initTestCase()
{
    QApplication::setApplicationName(u"Lintrove"_qs);
}

void TstUiHabits::init()
{
    QLocale::setDefault(QLocale::c());
    fW = std::make_unique<WindowUnderTest>();
}

void TstUiHabits::cleanup()
{
    fW.reset();
    const bool cursorLeft = QApplication::overrideCursor() != nullptr;
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    QVERIFY(!cursorLeft);
}

void TstUiHabits::CrawlToEnd(TestServer& server)
{
    server.Page("/", "<title>top</title><a href=\"a.html\">a</a><a href=\"b.html\">b</a>");
    server.Page("/a.html", "<title>A</title>");
    server.Page("/b.html", "<title>B</title>");
    Dialogs()->infos.clear();
    fW->Start(server.Url());
    QTRY_COMPARE(Dialogs()->infos, QStringList{kCompleted});
    QCOMPARE(Form()->JvStringGrid1->RowCount(), 4);
}

void TstUiHabits::SaveTo(const QString& path)
{
    Dialogs()->savePath = path;
    Dialogs()->infos.clear();
    Form()->Button2->click();
    QCOMPARE(Dialogs()->infos, QStringList{kSaved});
    QVERIFY(QFileInfo::exists(path));
}

void TstUiHabits::cancelTheCheck_data()
{
    QTest::addColumn<bool>("afterACrawl");
    QTest::newRow("before any crawl") << false;
    QTest::newRow("after a crawl") << true;
}

void TstUiHabits::cancelTheCheck()
{
    QFETCH(bool, afterACrawl);
    TestServer site;
    if (afterACrawl)
        CrawlToEnd(site);
    Dialogs()->infos.clear();
    const bool saveEnabled = Form()->Button2->isEnabled();
    const int rows = Form()->JvStringGrid1->RowCount();
    const QString progress = Form()->L_Progress->text();

    // A server that takes the request and never answers: the check would wait a minute.
    const Gate gate = NewGate();
    const auto silent = SilentServer(gate);
    Form()->SetHttpSettings(PatientSettings());
    fW->Start(silent->Url());
    QVERIFY(Form()->Checking());
    QCOMPARE(Form()->Button1->text(), kCancelCaption);
    QTRY_COMPARE(silent->Heads().size(), size_t(1));

    Form()->Button1->click();
    QTRY_VERIFY_WITH_TIMEOUT(!Form()->Checking() && !QApplication::overrideCursor(), 1000);
    QCOMPARE(Form()->Button1->text(), kStartCaption);
    QCOMPARE(Form()->L_Progress->text(), progress);
    QVERIFY(!Form()->IsStart);
    QVERIFY(!Form()->t); // let go of, as closing the window lets go of it
    QCOMPARE(Form()->Button2->isEnabled(), saveEnabled);
    QCOMPARE(Form()->JvStringGrid1->RowCount(), rows);
    gate->store(true);
    QCoreApplication::sendPostedEvents();
    QVERIFY(Dialogs()->infos.isEmpty()); // no box, now or later
    QVERIFY(Dialogs()->errors.isEmpty());

    // The window starts again as usual.
    Form()->SetHttpSettings(quickSettings());
    TestServer next;
    CrawlToEnd(next);
}

void TstUiHabits::failedCheckSaysWhy_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<int>("kind"); // TFailureKind
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("text");
    const QString ja = u"指定したURLに接続できません\r\n"_qs;
    const QString en = u"Cannot connect to the start URL\r\n"_qs;
    const QString refused = u"Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server"_qs;
    const QString timeout = u"Operation too slow"_qs;
    const QString dns = u"Could not resolve host: nowhere.invalid"_qs;
    QTest::newRow("ja: refused") << true << int(TFailureKind::Refused) << refused
                                 << ja + u"接続が拒否されました ("_qs + refused + u')';
    QTest::newRow("ja: timed out") << true << int(TFailureKind::Timeout) << timeout
                                   << ja + u"時間内に応答がありませんでした ("_qs + timeout + u')';
    QTest::newRow("ja: host not found") << true << int(TFailureKind::Dns) << dns
                                        << ja + u"ホスト名が見つかりません ("_qs + dns + u')';
    QTest::newRow("en: refused") << false << int(TFailureKind::Refused) << refused
                                 << en + u"The connection was refused ("_qs + refused + u')';
    QTest::newRow("en: timed out") << false << int(TFailureKind::Timeout) << timeout
                                   << en + u"No answer in time ("_qs + timeout + u')';
    QTest::newRow("en: host not found, no detail") << false << int(TFailureKind::Dns) << QString()
                                                   << en + u"The host name is not known"_qs;
}

void TstUiHabits::failedCheckSaysWhy()
{
    QFETCH(bool, japanese);
    QFETCH(int, kind);
    QFETCH(QString, detail);
    QFETCH(QString, text);
    const TWindowLanguage language(japanese);
    // The check waits on a silent server, and its answer is the failure of the table: no host
    // name is looked up, and nothing leaves the machine.
    const Gate gate = NewGate();
    const auto silent = SilentServer(gate);
    fW = std::make_unique<WindowUnderTest>(PatientSettings());
    fW->Start(silent->Url());
    QVERIFY(Form()->Checking());
    TProbeResult result;
    result.Failure = TFailure{TFailureKind(kind), detail};
    Form()->SearchURLProbe(Form()->t.get(), result);
    QCOMPARE(Dialogs()->infos, QStringList{text});
    QVERIFY(!Form()->Checking());
    QCOMPARE(Form()->Button1->text(), japanese ? kStartCaption : u"&Start crawl"_qs);
    fW.reset(); // before the server answers
    gate->store(true);
}

void TstUiHabits::enterStarts()
{
    TestServer server;
    const Gate gate = NewGate();
    server.Page("/", "<a href=\"slow.html\">s</a>");
    GatedPage(server, "/slow.html", "<title>slow</title>", gate);
    Form()->Edit1->setText(server.Url());
    QTest::keyClick(Form()->Edit1, Qt::Key_Return);
    QVERIFY(Form()->Checking() || Form()->IsStart);
    QTRY_VERIFY(fW->Running());
    QTRY_COMPARE(server.Count("GET", "/slow.html"), 1);

    // While the crawl runs, Enter neither stops it nor starts another.
    const TThreadSearchURL* worker = Form()->t.get();
    QTest::keyClick(Form()->Edit1, Qt::Key_Return);
    QVERIFY(fW->Running());
    QCOMPARE(Form()->t.get(), worker);
    gate->store(true);
    QTRY_COMPARE(Dialogs()->infos, QStringList{kCompleted});
    QCOMPARE(Form()->JvStringGrid1->RowCount(), 3);
}

void TstUiHabits::firstRunLooksAsAlways_data()
{
    QTest::addColumn<bool>("afterAnUntouchedRun");
    QTest::newRow("no settings at all") << false;
    QTest::newRow("settings of a run that changed nothing") << true;
}

void TstUiHabits::firstRunLooksAsAlways()
{
    QFETCH(bool, afterAnUntouchedRun);
    if (afterAnUntouchedRun) {
        fW.reset(); // closing remembers the window as it was
        fW = std::make_unique<WindowUnderTest>(quickSettings(), WindowUnderTest::TState::Remembered);
    }
    QCOMPARE(Form()->Edit1->text(), u"https://ドメイン名/"_qs);
    QVERIFY(!Form()->CB_Proxy->isChecked());
    QVERIFY(!Form()->E_URL->isEnabled());
    QVERIFY(!Form()->E_Port->isEnabled());
    QCOMPARE(Form()->E_URL->text(), u"http://192.168.0.1/"_qs);
    QCOMPARE(Form()->E_Port->text(), u"8080"_qs);
    QVERIFY(Form()->CB_lastmod->isChecked());
    QVERIFY(Form()->CB_priority->isChecked());
    QCOMPARE(Form()->size(), QSize(784, 586));
    QCOMPARE(QFileInfo(Form()->SaveDialog1->selectedFiles().value(0)).fileName(), u"sitemap.xml"_qs);
    auto* line = Form()->findChild<TSavedLine*>(u"L_Saved"_qs);
    QVERIFY(line);
    QVERIFY(line->text().isEmpty());
}

void TstUiHabits::stateIsRemembered()
{
    TestServer server;
    CrawlToEnd(server);
    QTemporaryDir dir;
    SaveTo(dir.filePath(u"mine.xml"_qs));
    Form()->Edit1->setText(u"https://example.org/start/"_qs);
    Form()->CB_Proxy->click();
    Form()->E_URL->setText(u"http://proxy.example:3128/"_qs);
    Form()->E_Port->setText(u"3128"_qs);
    Form()->CB_lastmod->click();
    Form()->CB_priority->click();
    Form()->resize(900, 650);

    fW.reset();
    fW = std::make_unique<WindowUnderTest>(quickSettings(), WindowUnderTest::TState::Remembered);
    QCOMPARE(Form()->Edit1->text(), u"https://example.org/start/"_qs);
    QVERIFY(Form()->CB_Proxy->isChecked());
    QVERIFY(Form()->E_URL->isEnabled());
    QVERIFY(Form()->E_Port->isEnabled());
    QCOMPARE(Form()->E_URL->text(), u"http://proxy.example:3128/"_qs);
    QCOMPARE(Form()->E_Port->text(), u"3128"_qs);
    QVERIFY(!Form()->CB_lastmod->isChecked());
    QVERIFY(!Form()->CB_priority->isChecked());
    QCOMPARE(Form()->size(), QSize(900, 650));
    // The bands follow the remembered size.
    QCOMPARE(Form()->Panel5->geometry(), QRect(0, 650 - 76, 900, 76));
    QCOMPARE(QFileInfo(Form()->SaveDialog1->directory().path()).canonicalFilePath(),
             QFileInfo(dir.path()).canonicalFilePath());

    // The same site again: the dialog proposes the name it always proposes, in the folder saved to.
    Form()->CB_Proxy->click(); // the proxy above does not exist
    CrawlToEnd(server);
    SaveTo(dir.filePath(u"again.xml"_qs));
    QCOMPARE(Dialogs()->proposals, QStringList{QDir(Form()->SaveDialog1->directory()).filePath(u"sitemap.xml"_qs)});
}

void TstUiHabits::closingUnchangedLeavesTheFile()
{
    // A close that changes nothing does not write the settings file again (a write is flushed
    // to disk, which can take longer than the rest of the close): a comment added by hand, which
    // a rewrite would drop, stays.
    Form()->Edit1->setText(u"https://example.org/"_qs);
    fW.reset();
    // Once restored, the window's place is what it keeps from then on.
    fW = std::make_unique<WindowUnderTest>(quickSettings(), WindowUnderTest::TState::Remembered);
    fW.reset();
    const QString path = QSettings(u"Lintrove"_qs, u"Lintrove"_qs).fileName();
    auto marked = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("; by hand");
    };
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("; by hand\n");
    }
    fW = std::make_unique<WindowUnderTest>(quickSettings(), WindowUnderTest::TState::Remembered);
    fW.reset();
    QVERIFY(marked());
    // A change is written.
    fW = std::make_unique<WindowUnderTest>(quickSettings(), WindowUnderTest::TState::Remembered);
    Form()->CB_lastmod->click();
    fW.reset();
    QVERIFY(!marked());
    fW = std::make_unique<WindowUnderTest>(quickSettings(), WindowUnderTest::TState::Remembered);
    QCOMPARE(Form()->Edit1->text(), u"https://example.org/"_qs);
    QVERIFY(!Form()->CB_lastmod->isChecked());
}

void TstUiHabits::saveNameProposal_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("lastSaved");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("proposed"); // empty: the dialog keeps its own proposal

    QTest::newRow("nothing saved yet") << u"https://example.org/a/b.html"_qs << QString()
                                       << u"example.org"_qs << QString();
    QTest::newRow("the same site") << u"https://example.org/"_qs << u"example.org"_qs
                                   << u"example.org"_qs << QString();
    QTest::newRow("the same site, other letter case and scheme")
        << u"http://Example.ORG:80/x"_qs << u"example.org"_qs << u"example.org"_qs << QString();
    QTest::newRow("another site") << u"https://example.org/"_qs << u"example.com"_qs
                                  << u"example.org"_qs << u"sitemap-example.org.xml"_qs;
    QTest::newRow("another port") << u"http://127.0.0.1:8080/"_qs << u"127.0.0.1:8081"_qs
                                  << u"127.0.0.1:8080"_qs << u"sitemap-127.0.0.1_8080.xml"_qs;
    QTest::newRow("user and password left out") << u"https://user:pw@www.example.org/"_qs << u"example.org"_qs
                                                << u"www.example.org"_qs << u"sitemap-www.example.org.xml"_qs;
    QTest::newRow("a Japanese host name") << u"https://例え.jp/"_qs << u"example.org"_qs
                                          << u"例え.jp"_qs << u"sitemap-例え.jp.xml"_qs;
    QTest::newRow("IPv6") << u"http://[::1]:8080/"_qs << u"example.org"_qs
                          << u"[::1]:8080"_qs << u"sitemap-__1_8080.xml"_qs;
    QTest::newRow("no host") << u"sitemap.xml"_qs << u"example.org"_qs << QString() << QString();
}

void TstUiHabits::saveNameProposal()
{
    QFETCH(QString, url);
    QFETCH(QString, lastSaved);
    QFETCH(QString, site);
    QFETCH(QString, proposed);
    QCOMPARE(TSaveProposal::SiteOf(url), site);
    const bool own = TSaveProposal::OwnName(site, lastSaved);
    QCOMPARE(own, !proposed.isEmpty());
    if (own)
        QCOMPARE(TSaveProposal::FileName(site), proposed);
}

void TstUiHabits::saveDialogProposesPerSite()
{
    QTemporaryDir dir;
    TestServer first;
    CrawlToEnd(first);
    SaveTo(dir.filePath(u"sitemap.xml"_qs));
    TestServer second;
    CrawlToEnd(second);
    const QString secondName = u"sitemap-127.0.0.1_%1.xml"_qs.arg(QUrl(second.Url()).port());
    SaveTo(dir.filePath(secondName));
    CrawlToEnd(second);
    SaveTo(dir.filePath(u"kept.xml"_qs));
    // The first save: today's proposal; another site: its own name, in the folder saved to last;
    // the same site again: the file saved last.
    QCOMPARE(Dialogs()->proposals.size(), 3);
    QCOMPARE(QFileInfo(Dialogs()->proposals.at(0)).fileName(), u"sitemap.xml"_qs);
    QCOMPARE(Dialogs()->proposals.at(1), dir.filePath(secondName));
    QCOMPARE(Dialogs()->proposals.at(2), dir.filePath(secondName));

    // Remembered between runs too.
    fW.reset();
    fW = std::make_unique<WindowUnderTest>(quickSettings(), WindowUnderTest::TState::Remembered);
    CrawlToEnd(first);
    SaveTo(dir.filePath(u"first.xml"_qs));
    const QString firstName = u"sitemap-127.0.0.1_%1.xml"_qs.arg(QUrl(first.Url()).port());
    QCOMPARE(Dialogs()->proposals, QStringList{dir.filePath(firstName)});
}

// With gzip on, the file replaced is NAME.gz, and the dialog proposes that name.
void TstUiHabits::gzipProposesTheCompressedName()
{
    fW.reset();
    IsolateSettings();
    TCrawlSettings settings;
    QVERIFY(!settings.Set(TSettingId::Gzip, true).IsProblem());
    TWindowSettings::Save(settings);
    const auto defaults = qScopeGuard([] { TWindowSettings::Save(TCrawlSettings()); });
    fW = std::make_unique<WindowUnderTest>(quickSettings(), WindowUnderTest::TState::Remembered);
    QTemporaryDir dir;
    TestServer site;
    CrawlToEnd(site);
    SaveTo(dir.filePath(u"sitemap.xml.gz"_qs));
    CrawlToEnd(site);
    SaveTo(dir.filePath(u"sitemap.xml.gz"_qs));
    QCOMPARE(Dialogs()->proposals.size(), 2);
    QCOMPARE(QFileInfo(Dialogs()->proposals.at(0)).fileName(), u"sitemap.xml.gz"_qs);
    QCOMPARE(Dialogs()->proposals.at(1), dir.filePath(u"sitemap.xml.gz"_qs));
    QVERIFY(!QFileInfo::exists(dir.filePath(u"sitemap.xml.gz.gz"_qs)));
}

void TstUiHabits::lineAfterSave_data()
{
    QTest::addColumn<int>("ending"); // 0: the crawl completes; 1: stopped with pages left; 2: stopped at its last page
    QTest::addColumn<bool>("split");
    QTest::addColumn<QString>("text"); // %1: the folder
    const QString partial = u"一部のみ（探索を途中で終了）："_qs;
    QTest::newRow("complete, one file") << 0 << false << u"3件のURLを sitemap.xml に保存しました（%1）"_qs;
    QTest::newRow("complete, split") << 0 << true
                                     << u"3件のURLを sitemap.xml と分割した2個のファイルに保存しました（%1）"_qs;
    QTest::newRow("stopped, pages left") << 1 << false << partial + u"2件のURLを sitemap.xml に保存しました（%1）"_qs;
    QTest::newRow("stopped, nothing left after the last page")
        << 2 << false << u"2件のURLを sitemap.xml に保存しました（%1）"_qs;
}

void TstUiHabits::lineAfterSave()
{
    QFETCH(int, ending);
    QFETCH(bool, split);
    QFETCH(QString, text);
    auto* line = Form()->findChild<TSavedLine*>(u"L_Saved"_qs);
    QVERIFY(line);
    // Where no original control is: below the check boxes, within the bottom band.
    QCOMPARE(line->parentWidget(), Form()->Panel5);
    QVERIFY(line->geometry().top() > Form()->CB_priority->geometry().bottom());
    QVERIFY(line->geometry().top() > Form()->B_Settings->geometry().bottom());
    QVERIFY(Form()->Panel5->rect().contains(line->geometry()));
    QVERIFY(line->geometry().left() > Form()->Button2->geometry().right());

    TestServer server;
    const Gate gate = NewGate();
    if (ending == 0) {
        CrawlToEnd(server);
    } else {
        // Stopped while /slow.html is in flight: that row still comes, and nothing after it.
        server.Page("/", ending == 1 ? "<a href=\"slow.html\">s</a><a href=\"next.html\">n</a>"
                                     : "<a href=\"slow.html\">s</a>");
        GatedPage(server, "/slow.html", "<title>slow</title>", gate);
        server.Page("/next.html", "<title>next</title>");
        fW->Start(server.Url());
        QTRY_COMPARE(server.Count("GET", "/slow.html"), 1);
        QTRY_VERIFY(Form()->L_Progress->text().startsWith(u"1／"_qs)); // the first row has reached the window
        QVERIFY(Form()->IsStart);
        Form()->Button1->click();
        gate->store(true);
        QTRY_VERIFY(Form()->t->Finished());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(Form()->JvStringGrid1->RowCount(), 3);
    }
    if (split) {
        Form()->SetSitemapLimits({2, TSitemapLimits().MaxBytes});
        Dialogs()->splitAnswer = TUserDialogs::TSplitAnswer::Split;
    }
    QTemporaryDir dir;
    SaveTo(dir.filePath(u"sitemap.xml"_qs)); // the box says what it always said
    const QString expected = text.arg(QDir::toNativeSeparators(dir.path()));
    QCOMPARE(line->FullText(), expected);
    QCOMPARE(line->toolTip(), expected);
    QVERIFY(!line->text().isEmpty());
    QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->width());

    // A new crawl's results: the line no longer speaks of them, and they are whole.
    TestServer next;
    CrawlToEnd(next);
    QVERIFY(line->FullText().isEmpty());
    QVERIFY(line->text().isEmpty());
    SaveTo(dir.filePath(u"next.xml"_qs));
    QVERIFY(line->FullText().startsWith(u"3件のURLを next.xml"_qs));
}

QTEST_MAIN(TstUiHabits)
#include "tst_ui_habits.moc"
