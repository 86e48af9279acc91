// The window's language follows the locale as the tool's does: under ja_* every text as written,
// English otherwise (the window's translation), the settings dialog included, whose help comes
// from the settings table (English as written, Japanese from the tool's translation).
#include "app/TUserLanguage.h"
#include "support_ui/WindowUnderTest.h"
#include "ui/TCrawlSettingsDialog.h"
#include "ui/TForm1.h"
#include "ui/TResultsGrid.h"
#include "ui/TSettingsButton.h"
#include "ui/TWindowLanguage.h"

#include <QtTest>
#include <QtWidgets>

#include <map>
#include <memory>

namespace {

// Kana, CJK ideographs and Japanese punctuation.
bool HasJapanese(const QString& text)
{
    // Each UTF-16 unit is tested against two ranges: 0x3000–0x30FF (Japanese punctuation,
    // hiragana, katakana) and 0x3400–0x9FFF (CJK ideographs). For example, in "進捗：" the first
    // unit, 0x9032, falls in the second range, so the function returns true there.
    for (const QChar c : text)
        if ((c.unicode() >= 0x3000 && c.unicode() <= 0x30FF) || (c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF))
            return true;
    // An empty string has nothing to match, so it counts as not Japanese.
    return false;
}

// Sets the locale's variables for the rest of a test and puts them back afterwards.
class LocaleVariables {
public:
    // A null QByteArray unsets the variable, while any other value, even an empty one, is set.
    // Each variable's earlier value is recorded before it is changed.
    LocaleVariables(const QByteArray& all, const QByteArray& messages, const QByteArray& lang)
    {
        const std::pair<const char*, QByteArray> wanted[] = {{"LC_ALL", all}, {"LC_MESSAGES", messages}, {"LANG", lang}};
        for (const auto& [name, value] : wanted) {
            // The optional tells an unset variable from one set to an empty value, so the
            // destructor can restore either case exactly.
            fSaved[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    ~LocaleVariables()
    {
        // The three variables are independent, so the map's alphabetical order of restoring does
        // not matter.
        for (const auto& [name, value] : fSaved) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

private:
    // Names are stored as std::string copies, since the destructor needs them after the
    // constructor's local array is gone.
    std::map<std::string, std::optional<QByteArray>> fSaved;
};

// The texts of the original layout (and of the settings button), by control.
QStringList WindowTexts(TForm1* form)
{
    // The order of texts here must match the expected lists in windowTexts_data element by
    // element: labels, then buttons, then the edit, the dialog title and its filters.
    QStringList texts;
    for (const QLabel* label : {form->Label3, form->Label1, form->Label2, form->Label4, form->Label5})
        texts << label->text();
    for (const QAbstractButton* button : std::initializer_list<const QAbstractButton*>{
             form->Button1, form->CB_Proxy, form->Button2, form->CB_lastmod, form->CB_priority, form->B_Settings})
        texts << button->text();
    // The name filters are appended as a list, one entry per filter, so both expected lists hold
    // exactly one filter entry.
    texts << form->Edit1->text() << form->SaveDialog1->windowTitle() << form->SaveDialog1->nameFilters();
    // Row 0 of the grid is its header. The expected lists hold four header cells.
    for (int col = 0; col < form->JvStringGrid1->ColCount(); ++col)
        texts << form->JvStringGrid1->Cells(col, 0);
    return texts;
}

} // namespace

class TstUiLanguage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void choiceFollowsTheLocale_data();
    void choiceFollowsTheLocale();
    void windowTexts_data();
    void windowTexts();
    void settingsDialog_data();
    void settingsDialog();
};

void TstUiLanguage::initTestCase()
{
    QApplication::setApplicationName(u"Lintrove"_qs);
}

void TstUiLanguage::choiceFollowsTheLocale_data()
{
    QTest::addColumn<QByteArray>("all");
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<bool>("japanese");
    // A default-constructed QByteArray is null, which LocaleVariables takes as "leave unset".
    const QByteArray unset;
    QTest::newRow("LANG=ja_JP.UTF-8") << unset << unset << QByteArray("ja_JP.UTF-8") << true;
    QTest::newRow("LANG=en_US.UTF-8") << unset << unset << QByteArray("en_US.UTF-8") << false;
    QTest::newRow("LANG=ja") << unset << unset << QByteArray("ja") << true;
    // The letters "ja" begin "jam" too, so a language code must match as a whole, not as a prefix.
    QTest::newRow("LANG=jam_JM (not Japanese)") << unset << unset << QByteArray("jam_JM") << false;
    // These two rows fix the precedence: LC_ALL over LC_MESSAGES over LANG, even when LC_MESSAGES
    // is "C".
    QTest::newRow("LC_MESSAGES before LANG") << unset << QByteArray("en_US.UTF-8") << QByteArray("ja_JP.UTF-8") << false;
    QTest::newRow("LC_ALL before all") << QByteArray("ja_JP.eucJP") << QByteArray("C") << QByteArray("en_US") << true;
    // A C locale in LC_ALL wins over a Japanese LANG and gives English.
    QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8") << unset << QByteArray("ja_JP.UTF-8") << false;
    QTest::newRow("nothing set") << unset << unset << unset << false;
}

void TstUiLanguage::choiceFollowsTheLocale()
{
    QFETCH(QByteArray, all);
    QFETCH(QByteArray, messages);
    QFETCH(QByteArray, lang);
    QFETCH(bool, japanese);
    // The variables are put back when the test function returns, including the early return of a
    // failed QCOMPARE.
    const LocaleVariables locale(all, messages, lang);
    QCOMPARE(TUserLanguage::Japanese(), japanese);
}

void TstUiLanguage::windowTexts_data()
{
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QStringList>("texts");
    const QStringList japanese = {
        u"起点となるURLを入力："_qs, u"※ご自身が管理しているサイトのみにご利用ください。"_qs, u"アドレス"_qs,
        u"ポート"_qs, u"進捗："_qs, u"探索の開始(&S)"_qs, u"proxy使用"_qs, u"探索結果をSitemap.XMLファイルに保存"_qs,
        u"最終更新日を入れる"_qs, u"優先度を入れる"_qs, u"詳細設定…"_qs, u"https://ドメイン名/"_qs,
        u"sitemap.xmlファイルの保存"_qs, u"XMLファイル (*.xml)"_qs, u"URL"_qs, u"優先度"_qs, u"更新日"_qs, u"タイトル"_qs};
    const QStringList english = {
        u"Start URL:"_qs, u"* Use this only on sites you manage yourself."_qs, u"Address"_qs, u"Port"_qs,
        u"Pages:"_qs, u"&Start crawl"_qs, u"Use proxy"_qs, u"Save the results as a Sitemap.XML file"_qs,
        u"Include last modified"_qs, u"Include priority"_qs, u"Settings…"_qs, u"https://domain-name/"_qs,
        u"Save sitemap.xml file"_qs, u"XML files (*.xml)"_qs, u"URL"_qs, u"Priority"_qs, u"Modified"_qs, u"Title"_qs};
    QTest::newRow("ja_JP.UTF-8: as written") << QByteArray("ja_JP.UTF-8") << japanese;
    QTest::newRow("en_US.UTF-8: English") << QByteArray("en_US.UTF-8") << english;
    QTest::newRow("de_DE.UTF-8: English") << QByteArray("de_DE.UTF-8") << english;
}

void TstUiLanguage::windowTexts()
{
    QFETCH(QByteArray, lang);
    QFETCH(QStringList, texts);
    // LC_ALL and LC_MESSAGES are unset, so LANG alone decides the language.
    const LocaleVariables locale(QByteArray(), QByteArray(), lang);
    // The window's language is taken from the same check the tool uses, so both agree for each
    // row.
    const TWindowLanguage language(TUserLanguage::Japanese());
    WindowUnderTest w;
    QCOMPARE(WindowTexts(w.form.get()), texts);
    QCOMPARE(w->windowTitle(), u"Lintrove"_qs);
    if (!TUserLanguage::Japanese()) {
        // Nothing the window shows or tells on hovering is left in Japanese.
        for (const QWidget* widget : w->findChildren<QWidget*>()) {
            QVERIFY2(!HasJapanese(widget->toolTip()), qPrintable(widget->objectName()));
            if (auto* label = qobject_cast<const QLabel*>(widget))
                QVERIFY2(!HasJapanese(label->text()), qPrintable(widget->objectName()));
            if (auto* button = qobject_cast<const QAbstractButton*>(widget))
                QVERIFY2(!HasJapanese(button->text()), qPrintable(widget->objectName()));
        }
    }
    // The captions fit where the originals are.
    QVERIFY(w->Label5->geometry().right() < w->L_Progress->x());
    QVERIFY(w->Label3->geometry().right() < w->Panel3->width());
    // The original controls keep their places whatever the language.
    QCOMPARE(w->Button1->geometry(), QRect(15, 44, 155, 41));
    QCOMPARE(w->Button2->geometry(), QRect(10, 16, 337, 49));
    QCOMPARE(w->CB_lastmod->geometry(), QRect(368, 16, 185, 17));
}

void TstUiLanguage::settingsDialog_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("maxPagesLabel");
    QTest::addColumn<QString>("okText");
    QTest::newRow("Japanese") << true << QStringList{u"インデックス"_qs, u"サーバーへの配慮"_qs, u"出力"_qs, u"範囲"_qs}
                              << u"最大ページ数"_qs << u"OK"_qs;
    QTest::newRow("English") << false << QStringList{u"Indexing"_qs, u"Output"_qs, u"Politeness"_qs, u"Scope"_qs}
                             << u"Maximum pages"_qs << u"OK"_qs;
}

void TstUiLanguage::settingsDialog()
{
    QFETCH(bool, japanese);
    QFETCH(QStringList, groups);
    QFETCH(QString, maxPagesLabel);
    QFETCH(QString, okText);
    const TWindowLanguage language(japanese);
    TCrawlSettingsDialog dialog{TCrawlSettings()};
    QStringList titles;
    // The titles are sorted before comparing, so the creation order of the groups does not matter.
    // The expected lists are given in sorted order: Indexing, Output, Politeness, Scope.
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
        titles << group->title();
    titles.sort();
    QCOMPARE(titles, groups);
    QWidget* maxPages = dialog.findChild<QWidget*>(u"max-pages"_qs);
    QVERIFY(maxPages);
    bool labelled = false;
    // The label is found through its buddy, not by its position, so layout changes do not break
    // the match.
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labelled = labelled || (label->buddy() == maxPages && label->text() == maxPagesLabel);
    QVERIFY(labelled);
    QCOMPARE(dialog.OkButton()->text(), okText);
    // Every field's help, its hint and the dialog's words are in the window's language.
    for (const QWidget* widget : dialog.findChildren<QWidget*>()) {
        QString shown = widget->toolTip();
        if (auto* label = qobject_cast<const QLabel*>(widget))
            shown += label->text();
        if (auto* button = qobject_cast<const QAbstractButton*>(widget))
            shown += button->text();
        if (!japanese)
            QVERIFY2(!HasJapanese(shown), qPrintable(widget->objectName() + u": "_qs + shown));
        else if (widget->objectName() == u"max-pages"_qs)
            QVERIFY2(HasJapanese(shown), qPrintable(shown));
    }
    // The title is checked as non-empty first, so that HasJapanese returning false cannot pass on
    // an empty title.
    QVERIFY(!dialog.windowTitle().isEmpty());
    QCOMPARE(HasJapanese(dialog.windowTitle()), japanese);
}

QTEST_MAIN(TstUiLanguage)
#include "tst_ui_language.moc"
