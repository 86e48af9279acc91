#include "ui/TWindowSettings.h"

#include <QSettings>

namespace {

const QString kSettingsGroup = QStringLiteral("crawl");
const QString kUsesPreviousCrawl = QStringLiteral("use-previous-crawl");

} // namespace

bool TWindowSettings::Offers(TSettingId id)
{
    switch (id) {
    case TSettingId::Output:
    case TSettingId::NoPriority:
    case TSettingId::NoLastmod:
    case TSettingId::LastmodFrom:
    case TSettingId::Stylesheet: // the sitemap's own look, not the crawl's
    case TSettingId::Hreflang:   // the grid keeps no alternates
    case TSettingId::Images:     // ... nor images
    case TSettingId::FromSitemaps: // its report's source column is the tool's alone
    case TSettingId::Proxy:
    case TSettingId::Header: // may hold a secret, which the settings file would keep in plain text
    case TSettingId::ProxyPort:
    case TSettingId::Events:
    case TSettingId::Report:
    case TSettingId::FailOnBroken:
    case TSettingId::Quiet:
    case TSettingId::State:
    case TSettingId::Resume:
    case TSettingId::Help:
    case TSettingId::Version:
        return false;
    default:
        return true;
    }
}

TCrawlSettings TWindowSettings::Load()
{
    TCrawlSettings settings;
    QSettings store(QStringLiteral("Lintrove"), QStringLiteral("Lintrove"));
    store.beginGroup(kSettingsGroup);
    for (const TSetting& s : TSettingsTable::All()) {
        if (!Offers(s.Id) || !store.contains(s.Long))
            continue;
        QVariant value = store.value(s.Long);
        if (s.Type == TSettingType::PatternList || s.Type == TSettingType::HeaderList)
            value = value.toStringList(); // a list of one comes back as its text
        settings.Set(s.Id, value); // refused: the default stands
    }
    return settings;
}

bool TWindowSettings::LoadUsesPreviousCrawl()
{
    QSettings store(QStringLiteral("Lintrove"), QStringLiteral("Lintrove"));
    store.beginGroup(kSettingsGroup);
    return store.value(kUsesPreviousCrawl, false).toBool();
}

void TWindowSettings::Save(const TCrawlSettings& settings, bool usesPreviousCrawl)
{
    QSettings store(QStringLiteral("Lintrove"), QStringLiteral("Lintrove"));
    store.beginGroup(kSettingsGroup);
    store.remove(QString()); // the group's keys: a setting back at its default has none
    for (const TSetting& s : TSettingsTable::All())
        if (Offers(s.Id) && settings.IsGiven(s.Id))
            store.setValue(s.Long, settings.Value(s.Id));
    if (usesPreviousCrawl)
        store.setValue(kUsesPreviousCrawl, true);
    store.endGroup();
    store.sync();
}
