#pragma once
// "詳細設定…": the window's button, right of the save options, that opens the settings dialog.
// It keeps the settings the window crawls and saves with: read from QSettings when it is made,
// written back when the dialog is accepted.
#include "app/TCrawlSettings.h"

#include <QPushButton>

class TSettingsButton : public QPushButton {
    Q_OBJECT

public:
    // Placed in the bottom band (parent), where no original control is.
    explicit TSettingsButton(QWidget* parent);

    const TCrawlSettings& Settings() const { return fSettings; }
    // "前回の探索を使う": crawls keep a state per start URL (TPreviousCrawl).
    bool UsesPreviousCrawl() const { return fUsesPreviousCrawl; }
    // Opens the dialog modally; true when it was accepted (its settings are kept and saved).
    bool Open();

private:
    TCrawlSettings fSettings;
    bool fUsesPreviousCrawl = false;
};
