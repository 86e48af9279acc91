// The table of lintrove-crawl's settings against the option parser that reads it: the command
// line a user knows is all in the table and the parser takes all of it; each number's range and
// each default in the table is what a parse gives.
#include "app/TSettingsTable.h"
#include "net/THttpSettings.h"
#include "tools/TCrawlOptions.h"

#include <QtTest>

#include <cstdlib>

namespace {

const QString kStart = QStringLiteral("http://127.0.0.1/");

// What a parse made of the setting, as the table's Default is typed; a flag says whether it is on.
QVariant parsedValue(TSettingId id, const TCrawlOptions& o)
{
    switch (id) {
    case TSettingId::Output: return o.OutputPath;
    case TSettingId::NoPriority: return !o.Sitemap.Priority;
    case TSettingId::NoLastmod: return !o.Sitemap.LastMod;
    case TSettingId::LastmodFrom: return o.LastmodFrom;
    case TSettingId::LastmodZone: {
        if (o.Zone.Local)
            return QStringLiteral("local");
        const int minutes = std::abs(o.Zone.OffsetMinutes);
        return QString(o.Zone.OffsetMinutes < 0 ? u'-' : u'+')
            + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0'))
            .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    case TSettingId::Split: return o.Sitemap.Split;
    case TSettingId::SplitUrls: return o.Sitemap.Limits.MaxUrls;
    case TSettingId::SplitBytes: return o.Sitemap.Limits.MaxBytes;
    case TSettingId::BaseUrl: return o.Sitemap.BaseUrl;
    case TSettingId::Gzip: return o.Sitemap.Gzip;
    case TSettingId::Stylesheet: return o.Sitemap.Stylesheet;
    case TSettingId::Hreflang: return o.Sitemap.Alternates;
    case TSettingId::Images: return o.Sitemap.Images;
    case TSettingId::MaxPages: return qint64(o.Scope.MaxPages);
    case TSettingId::MaxDepth: return qint64(o.Scope.MaxDepth);
    case TSettingId::Include: return o.Scope.Include;
    case TSettingId::Exclude: return o.Scope.Exclude;
    case TSettingId::NoList: return o.Scope.NoList;
    case TSettingId::State: return o.StatePath;
    case TSettingId::Resume: return o.Resume;
    case TSettingId::FromSitemaps: return o.FromSitemaps;
    case TSettingId::UserAgent: return o.Http.UserAgent;
    case TSettingId::Header: {
        QStringList headers;
        for (const QByteArray& header : o.Http.Headers)
            headers << QString::fromUtf8(header);
        return headers;
    }
    case TSettingId::Delay: return o.Http.DelayMs;
    case TSettingId::Retries: return qint64(o.Http.Retries);
    case TSettingId::Timeout: return qint64(o.Http.StallTimeoutSec);
    case TSettingId::Connections: return qint64(o.Http.Connections);
    case TSettingId::Proxy: return o.Proxy.Host;
    case TSettingId::ProxyPort: return qint64(o.Proxy.Port);
    case TSettingId::NoCompression: return !o.Http.Compression;
    case TSettingId::CaFile: return o.Http.CaFile;
    case TSettingId::Indexable: return o.Indexable;
    case TSettingId::Events: return o.Events;
    case TSettingId::Report: return o.ReportPath;
    case TSettingId::FailOnBroken: return o.FailOnBroken;
    case TSettingId::Quiet: return o.Quiet;
    case TSettingId::Help: return o.Help;
    case TSettingId::Version: return o.Version;
    }
    return QVariant();
}

// What an option needs beside itself to be taken.
QStringList companions(TSettingId id)
{
    if (id == TSettingId::ProxyPort)
        return {QStringLiteral("--proxy"), QStringLiteral("http://127.0.0.1")};
    if (id == TSettingId::Split)
        return {QStringLiteral("--output"), QStringLiteral("out.xml")};
    if (id == TSettingId::Resume || id == TSettingId::LastmodFrom)
        return {QStringLiteral("--state"), QStringLiteral("state.db")};
    return {};
}

// A value each option takes.
QString usableValue(const TSetting& s)
{
    switch (s.Type) {
    case TSettingType::Flag: return QString();
    case TSettingType::Integer: return QString::number(s.Min);
    case TSettingType::Url: return QStringLiteral("http://127.0.0.1:3128/");
    case TSettingType::PatternList: return QStringLiteral("a.c");
    case TSettingType::File: // a file to read must be there
        return s.Id == TSettingId::CaFile ? QCoreApplication::applicationFilePath() : QStringLiteral("out.xml");
    case TSettingType::Text: return s.Id == TSettingId::LastmodFrom ? QStringLiteral("content") : QStringLiteral("x");
    case TSettingType::HeaderList: return QStringLiteral("X-Token: a");
    case TSettingType::Zone: return QStringLiteral("-03:30");
    }
    return QString();
}

bool parse(const QStringList& args, TCrawlOptions& options, QString& error)
{
    return TCrawlOptions::Parse(QStringList{QStringLiteral("lintrove-crawl")} + args + QStringList{kStart}, options, error);
}

} // namespace

class TstSettingsTable : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void nothingElse();
    void ranges_data();
    void ranges();
    void defaults();
};

// The command line as users know it (the help and scripts name these), with the ranges that
// matter to a published sitemap and to a site's load.
void TstSettingsTable::commandLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("argName");
    QTest::addColumn<qint64>("min");
    QTest::addColumn<qint64>("max");
    struct Row {
        const char* name;
        const char* shortName;
        const char* arg;
        qint64 min, max;
    };
    for (const Row& r : std::initializer_list<Row>{
             {"output", "o", "FILE", 0, 0}, {"no-priority", "", "", 0, 0}, {"no-lastmod", "", "", 0, 0},
             {"lastmod-from", "", "FROM", 0, 0},
             {"lastmod-zone", "", "ZONE", 0, 0},
             {"split", "", "", 0, 0}, {"split-urls", "", "N", 1, 50000}, {"split-bytes", "", "N", 1, 52428800},
             {"base-url", "", "URL", 0, 0}, {"gzip", "", "", 0, 0}, {"max-pages", "", "N", 1, 1000000000},
             {"max-depth", "", "N", 0, 1000000}, {"include", "", "REGEX", 0, 0}, {"exclude", "", "REGEX", 0, 0},
             {"state", "", "FILE", 0, 0}, {"resume", "", "", 0, 0},
             {"user-agent", "", "TEXT", 0, 0}, {"delay", "", "MS", 0, 3600000}, {"retries", "", "N", 0, 100},
             {"timeout", "", "SECONDS", 1, 86400}, {"connections", "", "N", 1, 16}, {"proxy", "", "URL", 0, 0},
             {"proxy-port", "", "N", 1, 65535}, {"no-compression", "", "", 0, 0}, {"ca-file", "", "FILE", 0, 0},
             {"indexable", "", "", 0, 0}, {"events", "e", "", 0, 0},
             {"report", "", "FILE", 0, 0}, {"quiet", "q", "", 0, 0}, {"help", "h", "", 0, 0},
             {"version", "", "", 0, 0}})
        QTest::addRow("%s", r.name) << QString::fromLatin1(r.name) << QString::fromLatin1(r.shortName)
                                    << QString::fromLatin1(r.arg) << r.min << r.max;
}

void TstSettingsTable::commandLine()
{
    QFETCH(QString, name);
    QFETCH(QString, shortName);
    QFETCH(QString, argName);
    QFETCH(qint64, min);
    QFETCH(qint64, max);
    const TSetting* s = TSettingsTable::Find(name);
    QVERIFY(s);
    QCOMPARE(&TSettingsTable::Setting(s->Id), s);
    QCOMPARE(s->Short.isNull() ? QString() : QString(s->Short), shortName);
    QCOMPARE(s->ArgName, argName);
    QCOMPARE(s->Type == TSettingType::Flag, argName.isEmpty());
    if (s->Type == TSettingType::Integer) {
        QCOMPARE(s->Min, min);
        QCOMPARE(s->Max, max);
    }
    if (!shortName.isEmpty())
        QCOMPARE(TSettingsTable::Find(shortName), s);

    // The parser takes it, by either name.
    QStringList spellings{QStringLiteral("--") + name};
    if (!shortName.isEmpty())
        spellings << u'-' + shortName;
    for (const QString& spelling : spellings) {
        QStringList args = companions(s->Id) << spelling;
        if (!argName.isEmpty())
            args << usableValue(*s);
        TCrawlOptions options;
        QString error;
        QVERIFY2(parse(args, options, error), qPrintable(spelling + QStringLiteral(": ") + error));
        if (s->Type == TSettingType::Flag)
            QCOMPARE(parsedValue(s->Id, options), QVariant(true));
        if (s->Type == TSettingType::Zone)
            QCOMPARE(parsedValue(s->Id, options), QVariant(usableValue(*s)));
    }
}

// The table holds the command line above and nothing more, and what is not in it is unknown.
void TstSettingsTable::nothingElse()
{
    const QList<TSetting>& all = TSettingsTable::All();
    QCOMPARE(all.size(), 38);
    for (qsizetype i = 0; i < all.size(); ++i) {
        QCOMPARE(qsizetype(all.at(i).Id), i);
        QVERIFY(!QByteArray(all.at(i).Help).isEmpty());
        TCrawlOptions options;
        QString error;
        QVERIFY(!parse({QStringLiteral("--") + all.at(i).Long + QStringLiteral("x")}, options, error));
        QCOMPARE(error, QStringLiteral("unknown option --%1x").arg(all.at(i).Long));
    }
}

// Each number at and beyond both ends of the table's range, as the parser takes or words it.
void TstSettingsTable::ranges_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<bool>("accepted");
    for (const TSetting& s : TSettingsTable::All()) {
        if (s.Type != TSettingType::Integer)
            continue;
        const QByteArray name = s.Long.toLatin1();
        QTest::addRow("%s below min", name.constData()) << int(s.Id) << s.Min - 1 << false;
        QTest::addRow("%s min", name.constData()) << int(s.Id) << s.Min << true;
        QTest::addRow("%s max", name.constData()) << int(s.Id) << s.Max << true;
        QTest::addRow("%s above max", name.constData()) << int(s.Id) << s.Max + 1 << false;
    }
}

void TstSettingsTable::ranges()
{
    QFETCH(int, id);
    QFETCH(qint64, value);
    QFETCH(bool, accepted);
    const TSetting& s = TSettingsTable::Setting(TSettingId(id));
    const QStringList args = companions(s.Id) << QStringLiteral("--%1=%2").arg(s.Long).arg(value);
    TCrawlOptions options;
    QString error;
    QCOMPARE(parse(args, options, error), accepted);
    if (accepted) {
        QCOMPARE(parsedValue(s.Id, options), QVariant(value));
    } else {
        QCOMPARE(error, QStringLiteral("--%1 needs a whole number from %2 to %3, not \"%4\"")
                            .arg(s.Long).arg(s.Min).arg(s.Max).arg(value));
    }
}

// A setting left out takes the table's default; the time-out's default is the engine's.
void TstSettingsTable::defaults()
{
    TCrawlOptions options;
    QString error;
    QVERIFY2(parse(companions(TSettingId::ProxyPort), options, error), qPrintable(error));
    int checked = 0;
    for (const TSetting& s : TSettingsTable::All()) {
        if (!s.Default.isValid())
            continue;
        QCOMPARE(parsedValue(s.Id, options), s.Default);
        ++checked;
    }
    QCOMPARE(checked, 28);
    const THttpSettings engine;
    QCOMPARE(TSettingsTable::Setting(TSettingId::Timeout).Default, QVariant(qint64(engine.StallTimeoutSec)));
    QCOMPARE(TSettingsTable::Setting(TSettingId::NoCompression).Default, QVariant(!engine.Compression));
    QCOMPARE(qint64(engine.ConnectTimeoutMs), qint64(engine.StallTimeoutSec) * 1000);
    QCOMPARE(engine.RequestLimitMs, qint64(engine.StallTimeoutSec) * 1000 * THttpSettings::kRequestLimitFactor);

    // A time-out given moves all three alike.
    QVERIFY(parse({QStringLiteral("--timeout"), QStringLiteral("7")}, options, error));
    QCOMPARE(qint64(options.Http.ConnectTimeoutMs), qint64(7000));
    QCOMPARE(options.Http.RequestLimitMs, qint64(7000) * THttpSettings::kRequestLimitFactor);
}

QTEST_GUILESS_MAIN(TstSettingsTable)
#include "tst_settings_table.moc"
