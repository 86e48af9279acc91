#pragma once
// The "詳細設定" dialog: the settings the window offers (TWindowSettings::Offers), in the table's
// groups, each field built from its table entry: the kind of box from its type, the range and
// default shown beneath it, its help as tooltip. A value the table's rules refuse is told at its
// field, and OK stays disabled until every field is right.
//
// Each editor is named after its setting's long option name ("max-pages"), the line that tells
// what is wrong with it "<name>-problem", so tests and the window find them by name.
//
// Among them, the window's own "前回の探索を使う" (a check box named "use-previous-crawl", in the
// group of the tool's --state): crawls keep a state per start URL (TPreviousCrawl).
#include "app/TCrawlSettings.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QTranslator;

class TCrawlSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TCrawlSettingsDialog(const TCrawlSettings& settings, QWidget* parent = nullptr);

    // What the fields hold, once the dialog has been accepted.
    const TCrawlSettings& Settings() const { return fSettings; }
    bool UsesPreviousCrawl() const { return fUsesPreviousCrawl; }
    void SetUsesPreviousCrawl(bool on);
    // Every field back at the table's default ("既定に戻す").
    void RestoreDefaults();
    QPushButton* OkButton() const;

    // The window's words for a value that was refused.
    static QString ProblemText(const TSettingProblem& problem);
    // What the dialog calls a setting: its field's caption, or its check box's text.
    static QString FieldName(TSettingId id);
    // Loads the table's group titles and help in Japanese (the tool's translation, built into
    // the window too) for the application to install.
    static bool LoadTableTexts(QTranslator& translator);

    void accept() override;

private:
    struct TField {
        TSettingId Id;
        QWidget* Editor = nullptr;
        QLabel* Problem = nullptr;
    };

    QWidget* MakeField(const TSetting& setting, TField& field);
    void Show(const TCrawlSettings& settings);
    // Reads every field into settings; false when any is refused (each then tells why).
    bool Read(TCrawlSettings& settings);
    void Validate();

    TCrawlSettings fSettings;
    bool fUsesPreviousCrawl = false;
    QCheckBox* fPreviousCrawl = nullptr;
    std::vector<TField> fFields;
    QDialogButtonBox* fButtons = nullptr;
};
