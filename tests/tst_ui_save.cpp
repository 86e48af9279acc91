// Saving the results grid from the window: the file's exact bytes for each combination of the
// two check boxes, cancelling, replacing, failures that leave the old file alone, the save
// dialog's settings, and the real boxes and dialog the user sees.
#include "crawl/TThread.h"
#include "support/CrawlRecorder.h"
#include "support/TestServer.h"
#include "support_ui/FakeDialogs.h"
#include "support_ui/OnNextModal.h"
#include "ui/TForm1.h"
#include "ui/TResultsGrid.h"

#include <QtTest>
#include <QtWidgets>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray Crlf(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

const QStringList kHead = {
    u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_qs,
    u"<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"_qs,
    QString(),
    u"<!-- Created By Lintrove -->"_qs,
    QString(),
};
const QStringList kTail = {QString(), u"</urlset>"_qs};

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

} // namespace

class TstUiSave : public QObject {
    Q_OBJECT

private:
    // The grid of a crawl with fetched, failed and awkward rows, as the progress events fill it.
    void FillGrid();

    QTemporaryDir fDir;
    std::unique_ptr<FakeDialogs> fDialogs;
    std::unique_ptr<TForm1> fForm;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveOptions_data();
    void saveOptions();
    void gridsThatWriteOnlyTheFrame();
    void cancelWritesNothing();
    void replacesOldContent();
    void cannotCreate();
    void writeFailureKeepsOldFile();
    void dialogSettings();
    void realBoxes();
    void realSaveDialog();
    void crawlThenSave();
};

void TstUiSave::initTestCase()
{
    QVERIFY(fDir.isValid());
    QApplication::setApplicationName(u"Lintrove"_qs);
    QLocale::setDefault(QLocale::c());
}

void TstUiSave::init()
{
    fDialogs = std::make_unique<FakeDialogs>();
    fForm = std::make_unique<TForm1>();
    fForm->SetDialogs(fDialogs.get());
    fForm->SetHttpSettings(quickSettings());
    fForm->show();
}

void TstUiSave::cleanup()
{
    fForm.reset();
    QTRY_COMPARE(TThread::RunningCount(), 0);
    fDialogs.reset();
}

void TstUiSave::FillGrid()
{
    TForm1* f = fForm.get();
    f->SearchURLRead(nullptr, false, 1, 5, u"https://user:secret@example.jp/"_qs, u"1.0"_qs,
                     u"2024-03-02T12:04:05+09:00"_qs, u"top"_qs);
    f->SearchURLRead(nullptr, false, 2, 5, u"https://example.jp/list.php?a=1&b=<2>"_qs, u"0.9"_qs, {},
                     u"list"_qs);
    f->SearchURLRead(nullptr, true, 3, 5, u"https://example.jp/x, \"y\" z"_qs, u"0.9"_qs, {}, {});
    f->SearchURLRead(nullptr, false, 4, 5, u"https://example.jp/日本語/"_qs, u"0.8"_qs,
                     u"2024-01-01T00:00:00+09:00"_qs, u"日本語"_qs);
    f->SearchURLRead(nullptr, false, 5, 5, u"https://example.jp/it's"_qs, u"0.8"_qs, {}, {});
    QCOMPARE(f->JvStringGrid1->Cells(0, 1), u"https://user:****@example.jp/"_qs);
    QCOMPARE(fDialogs->infos, QStringList{kCompleted});
    fDialogs->infos.clear();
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
    fForm->CB_priority->setChecked(priority);
    fForm->CB_lastmod->setChecked(lastmod);
    fDialogs->savePath = fDir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".xml"_qs);

    QVERIFY(fForm->Button2->isEnabled());
    fForm->Button2->click();
    QCOMPARE(fDialogs->chooserCalls, 1);
    QCOMPARE(fDialogs->lastDialog, fForm->SaveDialog1);
    QCOMPARE(fDialogs->infos, QStringList{kSaved});
    QVERIFY(fDialogs->errors.isEmpty());
    const QByteArray bytes = ReadAll(fDialogs->savePath);
    QCOMPARE(bytes, Crlf(kHead + entries + kTail));
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(!bytes.contains("user"));
    // The dialog proposes the chosen file at the next save.
    QCOMPARE(fForm->SaveDialog1->selectedFiles().value(0), fDialogs->savePath);
}

void TstUiSave::gridsThatWriteOnlyTheFrame()
{
    // The grid as the window opens (the header and one empty row), e.g. saved after a stop
    // before the first row arrived: no entry at all.
    fDialogs->savePath = fDir.filePath(u"initial.xml"_qs);
    fForm->Button2Click();
    QCOMPARE(ReadAll(fDialogs->savePath), Crlf(kHead + kTail));

    // Only failed URLs: the same seven lines.
    fForm->SearchURLRead(nullptr, true, 1, 2, u"http://example.jp/"_qs, {}, {}, {});
    fForm->SearchURLRead(nullptr, true, 2, 2, u"http://example.jp/b"_qs, {}, {}, {});
    fDialogs->savePath = fDir.filePath(u"failed.xml"_qs);
    fForm->Button2->click();
    QCOMPARE(ReadAll(fDialogs->savePath), Crlf(kHead + kTail));

    // The header alone: nothing to save, the dialog is not even shown.
    fForm->JvStringGrid1->SetRowCount(1);
    fDialogs->chooserCalls = 0;
    fForm->Button2Click();
    QCOMPARE(fDialogs->chooserCalls, 0);
}

void TstUiSave::cancelWritesNothing()
{
    FillGrid();
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    fDialogs->savePath.clear();
    fForm->Button2->click();
    QCOMPARE(fDialogs->chooserCalls, 1);
    QVERIFY(fDialogs->infos.isEmpty());
    QVERIFY(fDialogs->errors.isEmpty());
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QDir::setCurrent(fDir.path());
}

void TstUiSave::replacesOldContent()
{
    FillGrid();
    fDialogs->savePath = fDir.filePath(u"replace.xml"_qs);
    WriteAll(fDialogs->savePath, QByteArray(100000, 'x'));
    fForm->Button2->click();
    QCOMPARE(fDialogs->infos, QStringList{kSaved});
    const QByteArray bytes = ReadAll(fDialogs->savePath);
    QVERIFY(bytes.startsWith("<?xml"));
    QVERIFY(bytes.endsWith("</urlset>\r\n"));
    QVERIFY(!bytes.contains('x' + QByteArray(10, 'x')));
}

void TstUiSave::cannotCreate()
{
    FillGrid();
    const QString path = fDir.filePath(u"no such folder/sitemap.xml"_qs);
    fDialogs->savePath = path;
    fForm->Button2->click();
    QVERIFY(fDialogs->infos.isEmpty());
    QCOMPARE(fDialogs->errors.size(), 1);
    const QString prefix = u"ファイル \""_qs + QFileInfo(path).absoluteFilePath() + u"\" を作成できません。"_qs;
    QVERIFY2(fDialogs->errors[0].startsWith(prefix), qPrintable(fDialogs->errors[0]));
    QVERIFY(fDialogs->errors[0].size() > prefix.size()); // the system's description follows
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(fForm->JvStringGrid1->RowCount(), 6);

    // The window stays usable: the next save goes through.
    fDialogs->errors.clear();
    fDialogs->savePath = fDir.filePath(u"after-failure.xml"_qs);
    fForm->Button2->click();
    QVERIFY(fDialogs->errors.isEmpty());
    QCOMPARE(fDialogs->infos, QStringList{kSaved});
}

void TstUiSave::writeFailureKeepsOldFile()
{
    FillGrid();
    const QString path = fDir.filePath(u"keep.xml"_qs);
    const QByteArray old = "<?xml version=\"1.0\"?><old/>\r\n";
    WriteAll(path, old);
    fDialogs->savePath = path;

    // A file-size limit below the document's size: the write fails part way.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 64;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    fForm->Button2->click();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    QCOMPARE(fDialogs->errors, QStringList{u"ストリームへの書き込みエラー"_qs});
    QVERIFY(fDialogs->infos.isEmpty());
    QCOMPARE(ReadAll(path), old);
    // No temporary file is left beside it.
    QCOMPARE(QDir(fDir.path()).entryList({u"keep*"_qs}, QDir::Files | QDir::Hidden), QStringList{u"keep.xml"_qs});

    // Once there is room again, the same save goes through and replaces the old file.
    fDialogs->errors.clear();
    fForm->Button2->click();
    QVERIFY(fDialogs->errors.isEmpty());
    QCOMPARE(fDialogs->infos, QStringList{kSaved});
    QVERIFY(ReadAll(path).endsWith("</urlset>\r\n"));
}

void TstUiSave::dialogSettings()
{
    QFileDialog* dialog = fForm->SaveDialog1;
    QCOMPARE(dialog->objectName(), u"SaveDialog1"_qs);
    QCOMPARE(dialog->parentWidget(), fForm.get());
    QCOMPARE(dialog->windowTitle(), u"sitemap.xmlファイルの保存"_qs);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog->nameFilters(), QStringList{u"XMLファイル (*.xml)"_qs});
    QCOMPARE(dialog->defaultSuffix(), u"xml"_qs);
    QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
    QVERIFY(!dialog->testOption(QFileDialog::ReadOnly));
    QVERIFY(dialog->isSizeGripEnabled());
    QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(), u"sitemap.xml"_qs);
}

void TstUiSave::realBoxes()
{
    TUserDialogs real;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QMessageBox::StandardButtons buttons;
    auto inspect = [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        caption = box->windowTitle();
        icon = box->icon();
        text = box->text();
        buttons = box->standardButtons();
        box->button(QMessageBox::Ok)->click();
    };

    OnNextModal(inspect);
    real.Information(fForm.get(), kCompleted);
    QCOMPARE(caption, u"情報"_qs);
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(text, u"探索が終了しました\nsitemap.xmlの出力が可能です"_qs);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    OnNextModal(inspect);
    real.Error(fForm.get(), u"ホスト フィールドが空です"_qs);
    QCOMPARE(caption, u"Lintrove"_qs);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(text, u"ホスト フィールドが空です"_qs);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    // A failure leaving a click handler reaches the same box.
    fForm->SetDialogs(&real);
    fForm->Edit1->setText(u"http://"_qs);
    OnNextModal(inspect);
    fForm->Button1->click();
    QCOMPARE(caption, u"Lintrove"_qs);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(text, u"ホスト フィールドが空です"_qs);
    fForm->SetDialogs(fDialogs.get());
}

void TstUiSave::realSaveDialog()
{
    TUserDialogs real;
    QFileDialog* dialog = fForm->SaveDialog1;
    const QString typed = fDir.filePath(u"typed"_qs);

    // A name typed without extension gets ".xml".
    dialog->setDirectory(fDir.path());
    OnNextModal([&](QWidget* modal) {
        QCOMPARE(modal, dialog);
        dialog->findChild<QLineEdit*>(u"fileNameEdit"_qs)->setText(QFileInfo(typed).fileName());
        static_cast<QDialog*>(dialog)->accept(); // as the Save button does
    });
    QCOMPARE(real.ChooseSaveFile(dialog), typed + u".xml"_qs);

    // An existing file is replaced only after the user confirms.
    const QString existing = fDir.filePath(u"existing.xml"_qs);
    WriteAll(existing, "old");
    bool asked = false;
    OnNextModal([&](QWidget* modal) {
        QCOMPARE(modal, dialog);
        OnNextModal([&](QWidget* question) {
            asked = true;
            auto* box = qobject_cast<QMessageBox*>(question);
            QVERIFY(box);
            box->button(QMessageBox::Yes)->click();
        }, dialog);
        dialog->findChild<QLineEdit*>(u"fileNameEdit"_qs)->setText(QFileInfo(existing).fileName());
        static_cast<QDialog*>(dialog)->accept(); // as the Save button does
    });
    QCOMPARE(real.ChooseSaveFile(dialog), existing);
    QVERIFY(asked);

    // Cancelling gives no path.
    OnNextModal([&](QWidget*) { dialog->reject(); });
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
    fForm->Edit1->setText(server.Url());
    fForm->Button1->click();
    QTRY_COMPARE(fDialogs->infos, QStringList{kCompleted});
    QCOMPARE(fForm->JvStringGrid1->RowCount(), 5);

    fDialogs->savePath = fDir.filePath(u"crawled.xml"_qs);
    fForm->Button2->click();
    const QByteArray bytes = ReadAll(fDialogs->savePath);
    QVERIFY(bytes.contains(("  <loc>" + server.Url(u"/list.php?a=1&amp;b=2"_qs) + "</loc>\r\n").toUtf8()));
    QVERIFY(!bytes.contains("gone.html"));
    QCOMPARE(bytes.count("<url>"), 3);

    const QString xmllint = QStandardPaths::findExecutable(u"xmllint"_qs);
    if (xmllint.isEmpty())
        QSKIP("xmllint is not installed");
    const QString xsd = qEnvironmentVariable("LINTROVE_SOURCE_DIR") + u"/tests/data/sitemap.xsd"_qs;
    QProcess lint;
    lint.start(xmllint, {u"--noout"_qs, u"--schema"_qs, xsd, fDialogs->savePath});
    QVERIFY(lint.waitForFinished(60000));
    QVERIFY2(lint.exitCode() == 0, lint.readAllStandardError().constData());
}

QTEST_MAIN(TstUiSave)
#include "tst_ui_save.moc"
