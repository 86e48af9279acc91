// The window's 詳細設定 dialog: values kept between runs, back to the table's defaults, refused
// values told at their field with OK disabled, and a crawl and save with settings that give the
// rows and bytes lintrove-crawl gives with the same options.
#include "app/TSettingsTable.h"
#include "support/ToolOutput.h"
#include "support_ui/OnNextModal.h"
#include "support_ui/WindowUnderTest.h"
#include "ui/TCrawlSettingsDialog.h"
#include "ui/TSettingsButton.h"
#include "ui/TWindowSettings.h"

#include <QtTest>
#include <QtWidgets>

#include <functional>

namespace {

QString Program(const QString& name)
{
    return qEnvironmentVariable("LINTROVE_BIN_DIR") + u'/' + name;
}

// Puts text into a field as a user would: a line or lines typed, a check box "on"/"off", the
// split box's entry by number.
void Enter(QWidget* editor, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(text);
    else if (auto* lines = qobject_cast<QPlainTextEdit*>(editor))
        lines->setPlainText(text);
    else if (auto* box = qobject_cast<QCheckBox*>(editor))
        box->setChecked(text == u"on");
    else if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentIndex(text.toInt());
}

// What a field shows, in Enter's terms.
QString Shown(QWidget* editor)
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        return edit->text();
    if (auto* lines = qobject_cast<QPlainTextEdit*>(editor))
        return lines->toPlainText();
    if (auto* box = qobject_cast<QCheckBox*>(editor))
        return box->isChecked() ? u"on"_qs : u"off"_qs;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        return QString::number(combo->currentIndex());
    return u"<none>"_qs;
}

// Opens the window's dialog with its button and runs fn on it while it is open; fn closes it.
void WithDialog(TForm1* form, const std::function<void(TCrawlSettingsDialog*)>& fn)
{
    OnNextModal([fn](QWidget* modal) {
        auto* dialog = qobject_cast<TCrawlSettingsDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        fn(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    form->B_Settings->click();
}

QWidget* Editor(QDialog* dialog, const QString& name)
{
    return dialog->findChild<QWidget*>(name);
}

void ClearStore()
{
    QSettings(u"Lintrove"_qs, u"Lintrove"_qs).remove(u"crawl"_qs);
}

} // namespace

class TstUiSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void keptBetweenRuns_data();
    void keptBetweenRuns();
    void restoreDefaults();
    void refusedValues_data();
    void refusedValues();
    void crawlAndSaveAsTheTool();
};

void TstUiSettings::initTestCase()
{
    QApplication::setApplicationName(u"Lintrove"_qs);
    QLocale::setDefault(QLocale::c());
    IsolateSettings();
}

void TstUiSettings::init()
{
    ClearStore();
}

void TstUiSettings::keptBetweenRuns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QVariant>("value"); // as the settings then hold it
    QTest::newRow("max-pages") << u"max-pages"_qs << u" 10 "_qs << QVariant(qint64(10));
    QTest::newRow("max-depth") << u"max-depth"_qs << u"0"_qs << QVariant(qint64(0));
    QTest::newRow("include") << u"include"_qs << u"/docs/"_qs << QVariant(QStringList{u"/docs/"_qs});
    QTest::newRow("exclude, two and a blank line")
        << u"exclude"_qs << u"\\.pdf$\n\n(?i)/LOGOUT"_qs << QVariant(QStringList{u"\\.pdf$"_qs, u"(?i)/LOGOUT"_qs});
    QTest::newRow("user-agent") << u"user-agent"_qs << u"SiteBot/2 (+https://example.com/)"_qs
                                << QVariant(u"SiteBot/2 (+https://example.com/)"_qs);
    QTest::newRow("delay") << u"delay"_qs << u"250"_qs << QVariant(qint64(250));
    QTest::newRow("retries") << u"retries"_qs << u"3"_qs << QVariant(qint64(3));
    QTest::newRow("timeout") << u"timeout"_qs << u"7"_qs << QVariant(qint64(7));
    QTest::newRow("connections") << u"connections"_qs << u"16"_qs << QVariant(qint64(16));
    QTest::newRow("no-compression") << u"no-compression"_qs << u"on"_qs << QVariant(true);
    QTest::newRow("ca-file") << u"ca-file"_qs << QCoreApplication::applicationFilePath()
                             << QVariant(QCoreApplication::applicationFilePath());
    QTest::newRow("indexable") << u"indexable"_qs << u"on"_qs << QVariant(true);
    QTest::newRow("split always") << u"split"_qs << u"1"_qs << QVariant(true);
    QTest::newRow("split never") << u"split"_qs << u"2"_qs << QVariant(false);
    QTest::newRow("split-urls") << u"split-urls"_qs << u"2"_qs << QVariant(qint64(2));
    QTest::newRow("split-bytes") << u"split-bytes"_qs << u"52428800"_qs << QVariant(); // the default: nothing kept
    QTest::newRow("base-url") << u"base-url"_qs << u"https://example.com/maps"_qs << QVariant(u"https://example.com/maps/"_qs);
    QTest::newRow("gzip") << u"gzip"_qs << u"on"_qs << QVariant(true);
    QTest::newRow("lastmod-zone") << u"lastmod-zone"_qs << u" local"_qs << QVariant(u"local"_qs);
    QTest::newRow("lastmod-zone offset") << u"lastmod-zone"_qs << u"-03:30"_qs << QVariant(u"-03:30"_qs);
    QTest::newRow("lastmod-zone at the default") << u"lastmod-zone"_qs << u"+09:00"_qs << QVariant(); // nothing kept
}

void TstUiSettings::keptBetweenRuns()
{
    QFETCH(QString, name);
    QFETCH(QString, entered);
    QFETCH(QVariant, value);
    const TSettingId id = TSettingsTable::Find(name)->Id;
    {
        WindowUnderTest w;
        bool accepted = false;
        WithDialog(w.form.get(), [&](TCrawlSettingsDialog* dialog) {
            Enter(Editor(dialog, name), entered);
            accepted = dialog->OkButton()->isEnabled();
            dialog->OkButton()->click();
        });
        QVERIFY(accepted);
        QCOMPARE(w->B_Settings->Settings().IsGiven(id), value.isValid());
    }
    // A new window, as after a restart.
    WindowUnderTest w;
    const TCrawlSettings& kept = w->B_Settings->Settings();
    for (const TSetting& s : TSettingsTable::All())
        QCOMPARE(kept.IsGiven(s.Id), s.Id == id && value.isValid());
    QCOMPARE(kept.Value(id), value.isValid() ? value : TSettingsTable::Setting(id).Default);
    QSettings store(u"Lintrove"_qs, u"Lintrove"_qs);
    QCOMPARE(store.childGroups(), value.isValid() ? QStringList{u"crawl"_qs} : QStringList());
    QCOMPARE(store.allKeys(), value.isValid() ? QStringList{u"crawl/"_qs + name} : QStringList());
    // The dialog shows it again.
    QString shown;
    WithDialog(w.form.get(), [&](TCrawlSettingsDialog* dialog) { shown = Shown(Editor(dialog, name)); });
    if (name == u"exclude")
        QCOMPARE(shown, u"\\.pdf$\n(?i)/LOGOUT"_qs);
    else if (name == u"base-url")
        QCOMPARE(shown, value.toString());
    else
        QCOMPARE(shown, entered.trimmed());
}

// Every field back at the table's default, whatever was kept; accepted, nothing is kept.
void TstUiSettings::restoreDefaults()
{
    {
        TCrawlSettings settings;
        QVERIFY(!settings.Set(TSettingId::MaxPages, 5).IsProblem());
        QVERIFY(!settings.Set(TSettingId::Exclude, QStringList{u"x"_qs}).IsProblem());
        QVERIFY(!settings.Set(TSettingId::Timeout, 9).IsProblem());
        QVERIFY(!settings.Set(TSettingId::UserAgent, u"Other/1"_qs).IsProblem());
        QVERIFY(!settings.Set(TSettingId::Split, false).IsProblem());
        QVERIFY(!settings.Set(TSettingId::Gzip, true).IsProblem());
        QVERIFY(!settings.Set(TSettingId::Indexable, true).IsProblem());
        TWindowSettings::Save(settings);
    }
    WindowUnderTest w;
    QVERIFY(w->B_Settings->Settings().IsGiven(TSettingId::Timeout));
    QStringList wrong;
    int fields = 0;
    WithDialog(w.form.get(), [&](TCrawlSettingsDialog* dialog) {
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::RestoreDefaults)->click();
        for (const TSetting& s : TSettingsTable::All()) {
            QWidget* editor = Editor(dialog, s.Long);
            if (!TWindowSettings::Offers(s.Id)) {
                if (editor)
                    wrong << s.Long + u" offered"_qs;
                continue;
            }
            ++fields;
            QString expected;
            if (s.Id == TSettingId::Split)
                expected = u"0"_qs; // asked at the save, as before
            else if (s.Type == TSettingType::Flag)
                expected = s.Default.toBool() ? u"on"_qs : u"off"_qs;
            else if (s.Default.isValid())
                expected = s.Type == TSettingType::PatternList ? s.Default.toStringList().join(u'\n') : s.Default.toString();
            if (!editor || Shown(editor) != expected)
                wrong << s.Long + u": "_qs + (editor ? Shown(editor) : u"missing"_qs);
        }
        dialog->OkButton()->click();
    });
    QCOMPARE(wrong, QStringList());
    QCOMPARE(fields, 19);
    QVERIFY(w->B_Settings->Settings() == TCrawlSettings());
    QCOMPARE(QSettings(u"Lintrove"_qs, u"Lintrove"_qs).allKeys(), QStringList());
}

void TstUiSettings::refusedValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("problem");
    // PCRE2's own words, as lintrove-crawl prints them.
    QTest::newRow("pattern") << u"exclude"_qs << u"ok\n/a(b"_qs
                             << u"正規表現 \"/a(b\" の位置 4 に誤りがあります：missing closing parenthesis"_qs;
    QTest::newRow("below the range") << u"max-pages"_qs << u"0"_qs << u"1 から 1,000,000,000 までの整数を入力してください"_qs;
    QTest::newRow("above the range") << u"connections"_qs << u"17"_qs << u"1 から 16 までの整数を入力してください"_qs;
    QTest::newRow("emptied number") << u"timeout"_qs << u""_qs << u"1 から 86,400 までの整数を入力してください"_qs;
    QTest::newRow("blank user agent") << u"user-agent"_qs << u"  "_qs << u"空にはできません"_qs;
    QTest::newRow("CA file missing") << u"ca-file"_qs << u"/nonexistent/ca.pem"_qs
                                     << u"ファイル \"/nonexistent/ca.pem\" を読み込めません。No such file or directory"_qs;
    QTest::newRow("base URL not http") << u"base-url"_qs << u"ftp://example.com/"_qs
                                       << u"ホストを含む http または https の URL を入力してください"_qs;
    QTest::newRow("zone without minutes") << u"lastmod-zone"_qs << u"+9"_qs
                                          << u"local、utc、または +09:00 のような -12:00〜+14:00 の時差を入力してください"_qs;
    QTest::newRow("zone emptied") << u"lastmod-zone"_qs << u""_qs
                                  << u"local、utc、または +09:00 のような -12:00〜+14:00 の時差を入力してください"_qs;
}

void TstUiSettings::refusedValues()
{
    QFETCH(QString, name);
    QFETCH(QString, entered);
    QFETCH(QString, problem);
    WindowUnderTest w;
    QString told;
    bool visible = false;
    bool okEnabled = true;
    bool stillOpen = false;
    bool okAfterRestore = false;
    WithDialog(w.form.get(), [&](TCrawlSettingsDialog* dialog) {
        Enter(Editor(dialog, name), entered);
        auto* line = dialog->findChild<QLabel*>(name + u"-problem"_qs);
        told = line ? line->text() : u"<no line>"_qs;
        visible = line && line->isVisibleTo(dialog);
        okEnabled = dialog->OkButton()->isEnabled();
        dialog->accept(); // Enter on the keyboard reaches accept() even so
        stillOpen = dialog->isVisible();
        dialog->RestoreDefaults();
        okAfterRestore = dialog->OkButton()->isEnabled() && !line->isVisibleTo(dialog);
        dialog->reject();
    });
    QCOMPARE(told, problem);
    QVERIFY(visible);
    QVERIFY(!okEnabled);
    QVERIFY(stillOpen);
    QVERIFY(okAfterRestore);
    QVERIFY(w->B_Settings->Settings() == TCrawlSettings());
}

// A page limit and an exclude pattern set in the dialog: the window's rows and its file are
// what lintrove-crawl --max-pages 10 --exclude gives for the same site.
void TstUiSettings::crawlAndSaveAsTheTool()
{
    const auto site = GeneratedSite(40);
    const QString exclude = u"/p2\\.html$"_qs; // and the pages only it links to
    QTemporaryDir dir;
    const QString windowFile = dir.filePath(u"window.xml"_qs);
    const QString toolFile = dir.filePath(u"tool.xml"_qs);

    WindowUnderTest w;
    WithDialog(w.form.get(), [&](TCrawlSettingsDialog* dialog) {
        Enter(Editor(dialog, u"max-pages"_qs), u"10"_qs);
        Enter(Editor(dialog, u"exclude"_qs), exclude);
        dialog->OkButton()->click();
    });
    w.Start(site->Url());
    QTRY_COMPARE(w.dialogs->infos.size(), 1);
    QCOMPARE(w.dialogs->infos.constFirst(),
             u"ページ数の上限（10ページ）に達したので探索を終了しました\r\nsitemap.xmlの出力が可能です"_qs);
    QCOMPARE(w->Button1->text(), kStartCaption);
    QVERIFY(w->Button2->isEnabled());
    w.dialogs->savePath = windowFile;
    w->Button2->click();
    QCOMPARE(w.dialogs->infos.constLast(), kSaved);

    QProcess tool;
    tool.start(Program(u"lintrove-crawl"_qs), {u"-q"_qs, u"--events"_qs, u"-o"_qs, toolFile, u"--max-pages"_qs,
                                               u"10"_qs, u"--exclude"_qs, exclude, site->Url()});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    const QList<QJsonObject> events = parseEvents(tool.readAllStandardOutput());
    QCOMPARE(events.size(), 10);
    QCOMPARE(w.Grid()->RowCount(), 11);
    for (int i = 0; i < events.size(); ++i) {
        const QStringList cells = RowCells(w.Grid(), i + 1);
        QCOMPARE(cells.at(0), events.at(i).value(u"url"_qs).toString());
        QCOMPARE(cells.at(3), events.at(i).value(u"title"_qs).toString());
        QVERIFY(!cells.at(0).endsWith(u"/p2.html"_qs));
    }
    QCOMPARE(readFile(windowFile), readFile(toolFile));
}

QTEST_MAIN(TstUiSettings)
#include "tst_ui_settings.moc"
