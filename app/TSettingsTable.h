#pragma once
// Every option of lintrove-crawl, once: its names, argument, type, range, default, group and help.
// The tool's parser, its --help and its argument errors read it; the window's settings can too.
// Help texts and group titles are English, marked for translation under the context
// "TSettingsTable" (tools/translations holds the Japanese); the accessors translate them.
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// In the order the help lists them.
enum class TSettingId {
    Output, NoPriority, NoLastmod, LastmodFrom, LastmodZone, Split, SplitUrls, SplitBytes, BaseUrl, Gzip,
    Stylesheet, Hreflang, Images,
    MaxPages, MaxDepth, Include, Exclude, NoList, State, Resume, FromSitemaps,
    UserAgent, Header, Delay, Retries, Timeout, Connections, Proxy, ProxyPort, NoCompression, CaFile,
    Indexable,
    Events, Report, FailOnBroken, Quiet, Help, Version,
};

enum class TSettingType {
    Flag,        // no value
    Integer,     // a whole number in [Min, Max]
    Text,        // anything but blank
    PatternList, // PCRE2 patterns, repeatable
    Url,         // checked by the option's own rules
    File,        // a path; "-" where the help says so
    HeaderList,  // request headers "Name: value", repeatable
    Zone,        // a time zone: "local", "utc" or "+HH:MM" / "-HH:MM" (TLastmodZone)
};

enum class TSettingGroup { Output, Scope, Politeness, Indexing, Reporting };

struct TSetting {
    TSettingId Id = TSettingId::Output;
    QString Long;         // "split-urls"
    QChar Short;          // 'o'; null: none
    QString ArgName;      // "N"; empty for a flag
    TSettingType Type = TSettingType::Flag;
    qint64 Min = 0;       // Integer only
    qint64 Max = 0;
    QVariant Default;     // invalid: none, or worked out from other settings as the help says
    TSettingGroup Group = TSettingGroup::Output;
    const char* Help = ""; // English source text; a line break where the help breaks the line
    QStringList HelpArgs; // %1, %2 ... of Help
    bool Repeatable = false;
    bool CommandOnly = false; // asks the tool for something else than a crawl (help, version)

    QString HelpText() const; // translated, its numbers filled in
    QString Syntax() const;   // "-o, --output FILE"
};

class TSettingsTable {
    Q_DECLARE_TR_FUNCTIONS(TSettingsTable) // the context lupdate files the texts under
public:
    static const QList<TSetting>& All();
    static const TSetting& Setting(TSettingId id);
    // The entry named name (long, or the one letter of a short name); nullptr if none.
    static const TSetting* Find(const QString& name);
    static QString GroupTitle(TSettingGroup group); // translated, no colon
    // What every pattern-list option shares, said once after the last of them; translated.
    static QString PatternNote();
};
