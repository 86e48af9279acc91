// Saving the results grid from the window: the file's exact bytes for each combination of the
// two check boxes and in any locale, nothing to write, the question when the results exceed one
// sitemap file and its three answers, cancelling, replacing, failures that leave the old file
// alone, the save dialog's settings, and the real boxes and dialog the user sees.
#include "support/CrawlRecorder.h"
#include "support/SitemapText.h"
#include "support/TestServer.h"
#include "support_ui/FakeDialogs.h"
#include "support_ui/OnNextModal.h"
#include "support_ui/WindowUnderTest.h"
#include "ui/TForm1.h"
#include "ui/TResultsGrid.h"

#include <QtTest>
#include <QtWidgets>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The <loc> texts of a sitemap or sitemap index, in order.
QStringList Locs(const QByteArray& bytes)
{
    static const QRegularExpression loc(u"<loc>([^<]*)</loc>"_qs);
    QStringList locs;
    for (const QRegularExpressionMatch& m : loc.globalMatch(QString::fromUtf8(bytes)))
        locs << m.captured(1);
    return locs;
}

// xmllint, where it can run. ThreadSanitizer ends a process that starts a thread after it has
// forked a child (the next window's file dialog does), so there the schema checks are left to
// the other builds.
QString Xmllint()
{
#if defined(__SANITIZE_THREAD__)
    return QString();
#else
    return QStandardPaths::findExecutable(u"xmllint"_qs);
#endif
}

// What xmllint says against a schema of tests/data ("sitemap.xsd", "siteindex.xsd"); empty
// when the file is valid.
QString SchemaErrors(const QString& path, const QString& schema)
{
    const QString xsd = qEnvironmentVariable("LINTROVE_SOURCE_DIR") + u"/tests/data/"_qs + schema;
    QProcess lint;
    lint.start(Xmllint(), {u"--noout"_qs, u"--schema"_qs, xsd, path});
    if (!lint.waitForFinished(60000))
        return u"xmllint did not finish"_qs;
    return lint.exitCode() == 0 ? QString() : QString::fromUtf8(lint.readAllStandardError());
}

// The files of a folder, by name.
QStringList FilesIn(const QString& dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

} // namespace

class TstUiSave : public QObject {
    Q_OBJECT

private:
    // The grid of a crawl with fetched, failed and awkward rows, as the progress events fill it,
    // and the window idle as the crawl's end leaves it.
    void FillGrid();
    TForm1* Form() { return fW->form.get(); }
    FakeDialogs* Dialogs() { return fW->dialogs.get(); }

    QTemporaryDir fDir;
    std::unique_ptr<WindowUnderTest> fW;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveOptions_data();
    void saveOptions();
    void fileIgnoresTheLocale();
    void nothingToWrite_data();
    void nothingToWrite();
    void nothingToWriteAfterAFailedCrawl();
    void overTheLimits_data();
    void overTheLimits();
    void cancelWritesNothing();
    void replacesOldContent();
    void cannotCreate();
    void writeFailureKeepsOldFile();
    void dialogSettings();
    void dialogsMadeForTheFirstSave();
    void realBoxes();
    void realSplitQuestion_data();
    void realSplitQuestion();
    void realSaveDialog();
    void crawlThenSave();
};

void TstUiSave::initTestCase()
{
    QVERIFY(fDir.isValid());
    QApplication::setApplicationName(u"Lintrove"_qs);
}

void TstUiSave::init()
{
    QLocale::setDefault(QLocale::c());
    fW = std::make_unique<WindowUnderTest>();
}

void TstUiSave::cleanup()
{
    fW.reset();
    QLocale::setDefault(QLocale::c());
}

void TstUiSave::FillGrid()
{
    TForm1* f = Form();
    f->SearchURLRead(nullptr, false, 1, 5, u"https://user:secret@example.jp/"_qs, 10,
                     u"2024-03-02T12:04:05+09:00"_qs, u"top"_qs);
    f->SearchURLRead(nullptr, false, 2, 5, u"https://example.jp/list.php?a=1&b=<2>"_qs, 9, {}, u"list"_qs);
    f->SearchURLRead(nullptr, true, 3, 5, u"https://example.jp/x, \"y\" z"_qs, 9, {}, {});
    f->SearchURLRead(nullptr, false, 4, 5, u"https://example.jp/日本語/"_qs, 8,
                     u"2024-01-01T00:00:00+09:00"_qs, u"日本語"_qs);
    f->SearchURLRead(nullptr, false, 5, 5, u"https://example.jp/it's"_qs, 8, {}, {});
    QCOMPARE(f->JvStringGrid1->Cells(0, 1), u"https://user:****@example.jp/"_qs);
    f->Button2->setEnabled(true); // as the end of the crawl leaves it
    QVERIFY(Dialogs()->infos.isEmpty());
}

void TstUiSave::saveOptions_data()
{
    QTest::addColumn<bool>("priority");
    QTest::addColumn<bool>("lastmod");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("both") << true << true
                          << QStringList{u"<url>"_qs, u"  <loc>https://example.jp/</loc>"_qs,
                                         u"  <lastmod>2024-03-02T12:04:05+09:00</lastmod>"_qs,
                                         u"  <priority>1.0</priority>"_qs, u"</url>"_qs,
                                         u"<url>"_qs, u"  <loc>https://example.jp/list.php?a=1&amp;b=&lt;2&gt;</loc>"_qs,
                                         u"  <priority>0.9</priority>"_qs, u"</url>"_qs,
                                         u"<url>"_qs, u"  <loc>https://example.jp/日本語/</loc>"_qs,
                                         u"  <lastmod>2024-01-01T00:00:00+09:00</lastmod>"_qs,
                                         u"  <priority>0.8</priority>"_qs, u"</url>"_qs,
                                         u"<url>"_qs, u"  <loc>https://example.jp/it&apos;s</loc>"_qs,
                                         u"  <priority>0.8</priority>"_qs, u"</url>"_qs};
    QTest::newRow("priority only") << true << false
                                   << QStringList{u"<url>"_qs, u"  <loc>https://example.jp/</loc>"_qs,
                                                  u"  <priority>1.0</priority>"_qs, u"</url>"_qs,
                                                  u"<url>"_qs, u"  <loc>https://example.jp/list.php?a=1&amp;b=&lt;2&gt;</loc>"_qs,
                                                  u"  <priority>0.9</priority>"_qs, u"</url>"_qs,
                                                  u"<url>"_qs, u"  <loc>https://example.jp/日本語/</loc>"_qs,
                                                  u"  <priority>0.8</priority>"_qs, u"</url>"_qs,
                                                  u"<url>"_qs, u"  <loc>https://example.jp/it&apos;s</loc>"_qs,
                                                  u"  <priority>0.8</priority>"_qs, u"</url>"_qs};
    QTest::newRow("lastmod only") << false << true
                                  << QStringList{u"<url>"_qs, u"  <loc>https://example.jp/</loc>"_qs,
                                                 u"  <lastmod>2024-03-02T12:04:05+09:00</lastmod>"_qs, u"</url>"_qs,
                                                 u"<url>"_qs, u"  <loc>https://example.jp/list.php?a=1&amp;b=&lt;2&gt;</loc>"_qs,
                                                 u"</url>"_qs,
                                                 u"<url>"_qs, u"  <loc>https://example.jp/日本語/</loc>"_qs,
                                                 u"  <lastmod>2024-01-01T00:00:00+09:00</lastmod>"_qs, u"</url>"_qs,
                                                 u"<url>"_qs, u"  <loc>https://example.jp/it&apos;s</loc>"_qs,
                                                 u"</url>"_qs};
    QTest::newRow("neither") << false << false
                             << QStringList{u"<url>"_qs, u"  <loc>https://example.jp/</loc>"_qs, u"</url>"_qs,
                                            u"<url>"_qs, u"  <loc>https://example.jp/list.php?a=1&amp;b=&lt;2&gt;</loc>"_qs,
                                            u"</url>"_qs,
                                            u"<url>"_qs, u"  <loc>https://example.jp/日本語/</loc>"_qs, u"</url>"_qs,
                                            u"<url>"_qs, u"  <loc>https://example.jp/it&apos;s</loc>"_qs, u"</url>"_qs};
}

void TstUiSave::saveOptions()
{
    QFETCH(bool, priority);
    QFETCH(bool, lastmod);
    QFETCH(QStringList, entries);
    FillGrid();
    Form()->CB_priority->setChecked(priority);
    Form()->CB_lastmod->setChecked(lastmod);
    Dialogs()->savePath = fDir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".xml"_qs);

    QVERIFY(Form()->Button2->isEnabled());
    Form()->Button2->click();
    QCOMPARE(Dialogs()->chooserCalls, 1);
    QCOMPARE(Dialogs()->lastDialog, Form()->SaveDialog1);
    QCOMPARE(Dialogs()->infos, QStringList{kSaved});
    QVERIFY(Dialogs()->errors.isEmpty());
    QVERIFY(Dialogs()->questions.isEmpty());
    const QByteArray bytes = ReadAll(Dialogs()->savePath);
    QCOMPARE(bytes, SitemapText::FileBytes(SitemapText::Doc(entries)));
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(!bytes.contains("user"));
    // The dialog proposes the chosen file at the next save.
    QCOMPARE(Form()->SaveDialog1->selectedFiles().value(0), Dialogs()->savePath);
}

void TstUiSave::fileIgnoresTheLocale()
{
    // The grid shows the priority the locale's way; the file always has "0.9".
    FillGrid();
    Dialogs()->savePath = fDir.filePath(u"c-locale.xml"_qs);
    Form()->Button2->click();
    const QByteArray inC = ReadAll(Dialogs()->savePath);
    QVERIFY(inC.contains("<priority>0.9</priority>"));

    QLocale::setDefault(QLocale(u"de_DE"_qs));
    QCOMPARE(Form()->JvStringGrid1->Cells(1, 2), u"0,9"_qs);
    Dialogs()->savePath = fDir.filePath(u"de-locale.xml"_qs);
    Form()->Button2->click();
    QCOMPARE(Dialogs()->infos, (QStringList{kSaved, kSaved}));
    QCOMPARE(ReadAll(Dialogs()->savePath), inC);
}

void TstUiSave::nothingToWrite_data()
{
    QTest::addColumn<QStringList>("urls");  // rows fed to the grid
    QTest::addColumn<bool>("failed");
    QTest::newRow("the grid as the window opens") << QStringList() << false;
    QTest::newRow("failed rows only") << QStringList{u"http://example.jp/"_qs, u"http://example.jp/b"_qs} << true;
    QTest::newRow("URLs the protocol does not take")
        << QStringList{u"http://a.b/"_qs, u"http://example.jp/"_qs + QString(2100, u'x')} << false;
}

void TstUiSave::nothingToWrite()
{
    QFETCH(QStringList, urls);
    QFETCH(bool, failed);
    for (int i = 0; i < urls.size(); ++i)
        Form()->SearchURLRead(nullptr, failed, i + 1, int(urls.size()), urls[i], 9, {}, u"t"_qs);
    Form()->Button2->setEnabled(true);
    QTemporaryDir dir;
    Dialogs()->savePath = dir.filePath(u"sitemap.xml"_qs);
    Form()->Button2->click();
    // Said instead of writing a file that would not even be a valid sitemap.
    QCOMPARE(Dialogs()->infos, QStringList{kNothingToSave});
    QCOMPARE(Dialogs()->chooserCalls, 0);
    QVERIFY(Dialogs()->questions.isEmpty());
    QVERIFY(Dialogs()->errors.isEmpty());
    QCOMPARE(FilesIn(dir.path()), QStringList());

    // The header alone: nothing to save, and nothing said.
    Form()->JvStringGrid1->SetRowCount(1);
    Dialogs()->infos.clear();
    Form()->Button2->click();
    QVERIFY(Dialogs()->infos.isEmpty());
    QCOMPARE(Dialogs()->chooserCalls, 0);
}

void TstUiSave::nothingToWriteAfterAFailedCrawl()
{
    // The start URL answers, but with 404: its row fails, and it is the only one.
    TestServer server;
    server.Route("/", {404, {}, "<title>gone</title>"});
    fW->Start(server.Url());
    QTRY_COMPARE(Dialogs()->infos, QStringList{kCompleted});
    QCOMPARE(Form()->JvStringGrid1->Cells(1, 1), u"err"_qs);
    QVERIFY(Form()->Button2->isEnabled());
    QTemporaryDir dir;
    Dialogs()->savePath = dir.filePath(u"sitemap.xml"_qs);
    Form()->Button2->click();
    QCOMPARE(Dialogs()->infos, (QStringList{kCompleted, kNothingToSave}));
    QCOMPARE(Dialogs()->chooserCalls, 0);
    QCOMPARE(FilesIn(dir.path()), QStringList());
}

void TstUiSave::overTheLimits_data()
{
    QTest::addColumn<qint64>("maxUrls");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("answer"); // TUserDialogs::TSplitAnswer; -1: no question expected
    using A = TUserDialogs::TSplitAnswer;
    const qint64 bytes = TSitemapLimits().MaxBytes;
    QTest::newRow("over the URL limit: split") << qint64(2) << bytes << int(A::Split);
    QTest::newRow("over the URL limit: one file") << qint64(2) << bytes << int(A::Single);
    QTest::newRow("over the URL limit: cancel") << qint64(2) << bytes << int(A::Cancel);
    QTest::newRow("over the byte limit: split") << qint64(50000) << qint64(600) << int(A::Split);
    QTest::newRow("at the URL limit: no question") << qint64(4) << bytes << -1;
}

void TstUiSave::overTheLimits()
{
    QFETCH(qint64, maxUrls);
    QFETCH(qint64, maxBytes);
    QFETCH(int, answer);
    using A = TUserDialogs::TSplitAnswer;
    FillGrid(); // four URLs to write
    // The file as it is saved within the protocol's limits.
    QTemporaryDir dir;
    Dialogs()->savePath = dir.filePath(u"whole.xml"_qs);
    Form()->Button2->click();
    const QByteArray whole = ReadAll(Dialogs()->savePath);
    QVERIFY(whole.startsWith("<?xml"));
    Dialogs()->infos.clear();
    Dialogs()->chooserCalls = 0;

    Form()->SetSitemapLimits({maxUrls, maxBytes});
    if (answer >= 0)
        Dialogs()->splitAnswer = A(answer);
    QVERIFY(QDir(dir.path()).mkdir(u"out"_qs));
    const QString folder = dir.filePath(u"out"_qs);
    Dialogs()->savePath = folder + u"/sitemap.xml"_qs;
    Form()->Button2->click();
    QVERIFY(Dialogs()->errors.isEmpty());

    if (answer < 0) {
        QVERIFY(Dialogs()->questions.isEmpty());
        QCOMPARE(FilesIn(folder), QStringList{u"sitemap.xml"_qs});
        QCOMPARE(ReadAll(Dialogs()->savePath), whole);
        return;
    }
    // Asked first, before the save dialog; the numbers are those of the whole file.
    QCOMPARE(Dialogs()->questions.size(), 1);
    const QString question = Dialogs()->questions[0];
    QVERIFY2(question.contains(u"4件"_qs), qPrintable(question));
    QVERIFY2(question.contains(u"%1バイト"_qs.arg(whole.size())), qPrintable(question));
    QVERIFY2(question.contains(u"%1件・%2バイト"_qs.arg(maxUrls).arg(maxBytes)), qPrintable(question));

    if (A(answer) == A::Cancel) {
        QCOMPARE(Dialogs()->chooserCalls, 0);
        QVERIFY(Dialogs()->infos.isEmpty());
        QCOMPARE(FilesIn(folder), QStringList());
        return;
    }
    QCOMPARE(Dialogs()->chooserCalls, 1);
    QCOMPARE(Dialogs()->infos, QStringList{kSaved});
    if (A(answer) == A::Single) {
        QCOMPARE(FilesIn(folder), QStringList{u"sitemap.xml"_qs});
        QCOMPARE(ReadAll(Dialogs()->savePath), whole);
        return;
    }

    // An index at the chosen path, the parts beside it, published at the first row's site root.
    const QStringList files = FilesIn(folder);
    QVERIFY2(files.size() >= 3, qPrintable(files.join(u' ')));
    const int parts = int(files.size()) - 1;
    QStringList partNames;
    QStringList indexLocs;
    for (int i = 1; i <= parts; ++i) {
        partNames << u"sitemap-%1.xml"_qs.arg(i);
        indexLocs << u"https://example.jp/sitemap-%1.xml"_qs.arg(i);
    }
    QStringList expected = partNames + QStringList{u"sitemap.xml"_qs};
    expected.sort();
    QCOMPARE(files, expected);
    if (maxUrls == 2)
        QCOMPARE(parts, 2);
    const QByteArray index = ReadAll(Dialogs()->savePath);
    QVERIFY(index.contains("<sitemapindex"));
    QCOMPARE(Locs(index), indexLocs);
    // The parts hold the whole file's entries, in order, each within the limits.
    QStringList locs;
    for (const QString& name : partNames) {
        const QByteArray part = ReadAll(folder + u'/' + name);
        QVERIFY(part.startsWith("<?xml"));
        QVERIFY2(part.size() <= maxBytes, qPrintable(name));
        QVERIFY2(part.count("<url>") <= maxUrls, qPrintable(name));
        locs << Locs(part);
    }
    QCOMPARE(locs, Locs(whole));

    if (Xmllint().isEmpty())
        QSKIP("xmllint cannot run here");
    QCOMPARE(SchemaErrors(Dialogs()->savePath, u"siteindex.xsd"_qs), QString());
    for (const QString& name : partNames)
        QCOMPARE(SchemaErrors(folder + u'/' + name, u"sitemap.xsd"_qs), QString());
}

void TstUiSave::cancelWritesNothing()
{
    FillGrid();
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    Dialogs()->savePath.clear();
    Form()->Button2->click();
    QCOMPARE(Dialogs()->chooserCalls, 1);
    QVERIFY(Dialogs()->infos.isEmpty());
    QVERIFY(Dialogs()->errors.isEmpty());
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QDir::setCurrent(fDir.path());
}

void TstUiSave::replacesOldContent()
{
    FillGrid();
    Dialogs()->savePath = fDir.filePath(u"replace.xml"_qs);
    WriteAll(Dialogs()->savePath, QByteArray(100000, 'x'));
    Form()->Button2->click();
    QCOMPARE(Dialogs()->infos, QStringList{kSaved});
    const QByteArray bytes = ReadAll(Dialogs()->savePath);
    QVERIFY(bytes.startsWith("<?xml"));
    QVERIFY(bytes.endsWith("</urlset>\r\n"));
    QVERIFY(!bytes.contains('x' + QByteArray(10, 'x')));
}

void TstUiSave::cannotCreate()
{
    FillGrid();
    const QString path = fDir.filePath(u"no such folder/sitemap.xml"_qs);
    Dialogs()->savePath = path;
    Form()->Button2->click();
    QVERIFY(Dialogs()->infos.isEmpty());
    QCOMPARE(Dialogs()->errors.size(), 1);
    const QString prefix = u"ファイル \""_qs + QFileInfo(path).absoluteFilePath() + u"\" を作成できません。"_qs;
    QVERIFY2(Dialogs()->errors[0].startsWith(prefix), qPrintable(Dialogs()->errors[0]));
    QVERIFY(Dialogs()->errors[0].size() > prefix.size()); // the system's description follows
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(Form()->JvStringGrid1->RowCount(), 6);

    // The window stays usable: the next save goes through.
    Dialogs()->errors.clear();
    Dialogs()->savePath = fDir.filePath(u"after-failure.xml"_qs);
    Form()->Button2->click();
    QVERIFY(Dialogs()->errors.isEmpty());
    QCOMPARE(Dialogs()->infos, QStringList{kSaved});
}

void TstUiSave::writeFailureKeepsOldFile()
{
    FillGrid();
    const QString path = fDir.filePath(u"keep.xml"_qs);
    const QByteArray old = "<?xml version=\"1.0\"?><old/>\r\n";
    WriteAll(path, old);
    Dialogs()->savePath = path;

    // A file-size limit below the document's size: the write fails part way.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 64;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    Form()->Button2->click();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    QCOMPARE(Dialogs()->errors, QStringList{u"ストリームへの書き込みエラー"_qs});
    QVERIFY(Dialogs()->infos.isEmpty());
    QCOMPARE(ReadAll(path), old);
    // No temporary file is left beside it.
    QCOMPARE(QDir(fDir.path()).entryList({u"keep*"_qs}, QDir::Files | QDir::Hidden), QStringList{u"keep.xml"_qs});

    // Once there is room again, the same save goes through and replaces the old file.
    Dialogs()->errors.clear();
    Form()->Button2->click();
    QVERIFY(Dialogs()->errors.isEmpty());
    QCOMPARE(Dialogs()->infos, QStringList{kSaved});
    QVERIFY(ReadAll(path).endsWith("</urlset>\r\n"));
}

void TstUiSave::dialogSettings()
{
    QFileDialog* dialog = Form()->SaveDialog1;
    QCOMPARE(dialog->objectName(), u"SaveDialog1"_qs);
    QCOMPARE(dialog->parentWidget(), Form());
    QCOMPARE(dialog->windowTitle(), u"sitemap.xmlファイルの保存"_qs);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog->nameFilters(), QStringList{u"XMLファイル (*.xml)"_qs});
    QCOMPARE(dialog->defaultSuffix(), u"xml"_qs);
    QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
    QVERIFY(!dialog->testOption(QFileDialog::ReadOnly));
    QVERIFY(dialog->isSizeGripEnabled());
    QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), u"sitemap.xml"_qs);
}

void TstUiSave::dialogsMadeForTheFirstSave()
{
    // A file dialog costs its making and, when it goes, a write of Qt's own settings: a crawl
    // alone makes none. The first save makes both, the report's first, as the window always
    // made them (in that order each starts where it did: file dialogs share the folder last seen).
    TestServer server;
    server.Page("/", "<title>top</title>");
    fW->Start(server.Url());
    QTRY_COMPARE(Dialogs()->infos, QStringList{kCompleted});
    QVERIFY(Form()->findChildren<QFileDialog*>().isEmpty());
    Dialogs()->savePath = fDir.filePath(u"first.xml"_qs);
    Form()->Button2->click();
    QCOMPARE(Dialogs()->infos.last(), kSaved);
    const QList<QFileDialog*> made = Form()->findChildren<QFileDialog*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(made.size(), 2);
    QCOMPARE(made.at(0)->objectName(), u"SaveDialogReport"_qs);
    QCOMPARE(made.at(1), Dialogs()->lastDialog);
    QCOMPARE(made.at(1), Form()->SaveDialog1.Get());
}

void TstUiSave::realBoxes()
{
    // What the box showed, recorded before it is closed; checked once exec() has returned.
    struct Seen {
        bool box = false;
        QString caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString text;
        QMessageBox::StandardButtons buttons;
    };
    TUserDialogs real;
    Seen seen;
    auto inspect = [&seen](QWidget* modal) {
        seen = Seen();
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modal->close();
            return;
        }
        seen = {true, box->windowTitle(), box->icon(), box->text(), box->standardButtons()};
        box->button(QMessageBox::Ok)->click();
    };

    OnNextModal(inspect);
    real.Information(Form(), kCompleted);
    QVERIFY(seen.box);
    QCOMPARE(seen.caption, u"情報"_qs);
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(seen.text, u"探索が終了しました\nsitemap.xmlの出力が可能です"_qs);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    OnNextModal(inspect);
    real.Error(Form(), u"ホスト フィールドが空です"_qs);
    QVERIFY(seen.box);
    QCOMPARE(seen.caption, u"Lintrove"_qs);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.text, u"ホスト フィールドが空です"_qs);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    // A failure leaving a click handler reaches the same box.
    Form()->SetDialogs(&real);
    Form()->Edit1->setText(u"http://"_qs);
    OnNextModal(inspect);
    Form()->Button1->click();
    Form()->SetDialogs(Dialogs());
    QVERIFY(seen.box);
    QCOMPARE(seen.caption, u"Lintrove"_qs);
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.text, u"ホスト フィールドが空です"_qs);
}

void TstUiSave::realSplitQuestion_data()
{
    QTest::addColumn<QString>("press"); // the button's text; empty: the Escape key
    QTest::addColumn<int>("answer");    // TUserDialogs::TSplitAnswer
    using A = TUserDialogs::TSplitAnswer;
    QTest::newRow("split") << u"分割して保存"_qs << int(A::Split);
    QTest::newRow("one file") << u"1つのファイルに保存"_qs << int(A::Single);
    QTest::newRow("cancel") << u"キャンセル"_qs << int(A::Cancel);
    QTest::newRow("escape") << QString() << int(A::Cancel);
}

void TstUiSave::realSplitQuestion()
{
    QFETCH(QString, press);
    QFETCH(int, answer);
    TUserDialogs real;
    bool box = false;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QStringList buttons;
    QString defaultButton;
    OnNextModal([&](QWidget* modal) {
        auto* question = qobject_cast<QMessageBox*>(modal);
        if (!question) {
            modal->close();
            return;
        }
        box = true;
        caption = question->windowTitle();
        icon = question->icon();
        text = question->text();
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* button : question->buttons()) {
            buttons << button->text();
            if (button->text() == press)
                chosen = button;
        }
        if (question->defaultButton())
            defaultButton = question->defaultButton()->text();
        if (press.isEmpty())
            QTest::keyClick(question, Qt::Key_Escape);
        else if (chosen)
            chosen->click();
        else
            question->close();
    });
    const auto got = real.AskSplit(Form(), u"多すぎます。\r\n分割しますか？"_qs);
    QVERIFY(box);
    QCOMPARE(int(got), answer);
    QCOMPARE(caption, u"Lintrove"_qs);
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(text, u"多すぎます。\n分割しますか？"_qs);
    buttons.sort();
    QCOMPARE(buttons, (QStringList{u"1つのファイルに保存"_qs, u"キャンセル"_qs, u"分割して保存"_qs}));
    QCOMPARE(defaultButton, u"分割して保存"_qs);
}

void TstUiSave::realSaveDialog()
{
    TUserDialogs real;
    QFileDialog* dialog = Form()->SaveDialog1;
    const QString typed = fDir.filePath(u"typed"_qs);

    // A name typed without extension gets ".xml".
    dialog->setDirectory(fDir.path());
    QWidget* opened = nullptr;
    OnNextModal([&](QWidget* modal) {
        opened = modal;
        if (auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_qs))
            name->setText(QFileInfo(typed).fileName());
        if (modal == dialog)
            static_cast<QDialog*>(dialog)->accept(); // as the Save button does
        else
            modal->close();
    });
    QCOMPARE(real.ChooseSaveFile(dialog), typed + u".xml"_qs);
    QCOMPARE(opened, dialog);

    // An existing file is replaced only after the user confirms.
    const QString existing = fDir.filePath(u"existing.xml"_qs);
    WriteAll(existing, "old");
    opened = nullptr;
    bool askedWithYes = false;
    OnNextModal([&](QWidget* modal) {
        opened = modal;
        OnNextModal([&](QWidget* question) {
            auto* box = qobject_cast<QMessageBox*>(question);
            askedWithYes = box && box->button(QMessageBox::Yes);
            if (askedWithYes)
                box->button(QMessageBox::Yes)->click();
            else
                question->close();
        }, dialog);
        if (auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_qs))
            name->setText(QFileInfo(existing).fileName());
        static_cast<QDialog*>(dialog)->accept(); // as the Save button does
    });
    QCOMPARE(real.ChooseSaveFile(dialog), existing);
    QCOMPARE(opened, dialog);
    QVERIFY(askedWithYes);

    // Cancelling gives no path.
    OnNextModal([&](QWidget* modal) { modal == dialog ? dialog->reject() : void(modal->close()); });
    QCOMPARE(real.ChooseSaveFile(dialog), QString());
}

void TstUiSave::crawlThenSave()
{
    TestServer server;
    server.Route("/", {200, {{"Last-Modified", "Sat, 02 Mar 2024 03:04:05 GMT"}},
                       "<meta charset=\"utf-8\"><title>トップ</title>"
                       "<a href=\"list.php?a=1&b=2\">l</a><a href=\"gone.html\">g</a><a href=\"100%.html\">p</a>"});
    server.Page("/list.php", "<title>list</title>");
    server.Page("/100%.html", "<title>percent</title>");
    fW->Start(server.Url());
    QTRY_COMPARE(Dialogs()->infos, QStringList{kCompleted});
    QCOMPARE(Form()->JvStringGrid1->RowCount(), 5);

    Dialogs()->savePath = fDir.filePath(u"crawled.xml"_qs);
    Form()->Button2->click();
    const QByteArray bytes = ReadAll(Dialogs()->savePath);
    QVERIFY(bytes.contains(("  <loc>" + server.Url(u"/list.php?a=1&amp;b=2"_qs) + "</loc>\r\n").toUtf8()));
    QVERIFY(!bytes.contains("gone.html"));
    QCOMPARE(bytes.count("<url>"), 3);

    if (Xmllint().isEmpty())
        QSKIP("xmllint cannot run here");
    QCOMPARE(SchemaErrors(Dialogs()->savePath, u"sitemap.xsd"_qs), QString());
}

QTEST_MAIN(TstUiSave)
#include "tst_ui_save.moc"
