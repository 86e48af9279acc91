/*
 * Installs one or two translators for the whole application in the constructor and removes them in
 * the destructor. A translator is kept in fInstalled only if it both loaded and was installed.
 */
#include "ui/TWindowLanguage.h"

#include "ui/TCrawlSettingsDialog.h"

#include <QCoreApplication>
#include <QLibraryInfo>

TWindowLanguage::TWindowLanguage(bool japanese)
{
    auto install = [this](auto load) {
        auto translator = std::make_unique<QTranslator>();
        // A translator that fails to load or to install is destroyed at the end of the lambda, so
        // the destructor removes only translators that Qt accepted.
        if (load(*translator) && QCoreApplication::installTranslator(translator.get()))
            fInstalled.push_back(std::move(translator));
    };
    if (japanese) {
        install([](QTranslator& t) {
            return t.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        });
        install([](QTranslator& t) { return TCrawlSettingsDialog::LoadTableTexts(t); });
    } else {
        install([](QTranslator& t) { return LoadEnglish(t); });
    }
}

TWindowLanguage::~TWindowLanguage()
{
    for (const auto& translator : fInstalled)
        QCoreApplication::removeTranslator(translator.get());
}

bool TWindowLanguage::LoadEnglish(QTranslator& translator)
{
    return translator.load(QStringLiteral(":/i18n/window/lintrove_en.qm"));
}
