#pragma once
// The window's language, chosen as the tool chooses its own (TUserLanguage). Japanese: the
// window's texts as written, with Qt's own Japanese (the save dialog, the boxes' buttons) and the
// Japanese of the settings table's help and of the failure words (the tool's translation, built
// into the window too). English otherwise: the window's translation (ui/translations), and the
// shared texts as written. Installed for the whole application while the object lives.
#include <QTranslator>

#include <memory>
#include <vector>

class TWindowLanguage {
public:
    explicit TWindowLanguage(bool japanese);
    ~TWindowLanguage();
    TWindowLanguage(const TWindowLanguage&) = delete;
    TWindowLanguage& operator=(const TWindowLanguage&) = delete;

    // Loads the window's English (built into the window).
    static bool LoadEnglish(QTranslator& translator);

private:
    std::vector<std::unique_ptr<QTranslator>> fInstalled;
};
