/*
 * Builds once, on first use, the table of command-line settings that parsing, help and the window
 * share. Each entry holds a long name and optional letter, an argument name and type, a group,
 * limits, a default and untranslated help with its arguments. Defaults and the numbers in the help
 * come from THttpSettings, TSitemapLimits and the retry constants, so the help follows the engine.
 * Setting indexes the list by the id's value, so Build must append entries in TSettingId order.
 */
#include "app/TSettingsTable.h"

#include "app/TSitemapWriter.h"
#include "net/RetryWait.h"
#include "net/THttpSettings.h"

#include <algorithm>

namespace {

// "52,428,800": the help writes counts this way in both languages.
QString Grouped(qint64 n)
{
    // Inserts a comma every three digits from the right, stopping before the first digit or the
    // sign. For 52428800, commas go in at 5 and then 2, giving "52,428,800"; -1000 gives "-1,000",
    // and -100 is left as it is.
    QString digits = QString::number(n);
    for (qsizetype i = digits.size() - 3; i > (n < 0 ? 1 : 0); i -= 3)
        digits.insert(i, u',');
    return digits;
}

QList<TSetting> Build()
{
    using T = TSettingType;
    using G = TSettingGroup;
    using I = TSettingId;
    // Default-constructed engine settings and limits supply the defaults and the help's numbers.
    const THttpSettings http;
    const TSitemapLimits limits;
    // A flag has no argument name, so Syntax prints none, and it defaults to false.
    auto flag = [](I id, const char* name, G group, const char* help) {
        TSetting s;
        s.Id = id;
        s.Long = QString::fromLatin1(name);
        s.Default = false;
        s.Group = group;
        s.Help = help;
        return s;
    };
    // Sets no Default; entries that have one set it afterwards.
    auto value = [](I id, const char* name, const char* arg, T type, G group, const char* help) {
        TSetting s;
        s.Id = id;
        s.Long = QString::fromLatin1(name);
        s.ArgName = QString::fromLatin1(arg);
        s.Type = type;
        s.Group = group;
        s.Help = help;
        return s;
    };
    // An integer setting with Min and Max, which several entries also print in their help.
    auto number = [&](I id, const char* name, const char* arg, qint64 min, qint64 max, G group, const char* help) {
        TSetting s = value(id, name, arg, T::Integer, group, help);
        s.Min = min;
        s.Max = max;
        return s;
    };
    // Takes the setting by value and returns the copy with its letter, which Find matches for a
    // one-character name.
    auto withShort = [](TSetting s, char letter) {
        s.Short = QLatin1Char(letter);
        return s;
    };

    QList<TSetting> all;
    // QT_TRANSLATE_NOOP only marks the text for extraction; Help stays untranslated until HelpText
    // translates it in the same context.
    all << withShort(value(I::Output, "output", "FILE", T::File, G::Output,
                           QT_TRANSLATE_NOOP("TSettingsTable",
                                             "write the sitemap to FILE once the crawl has ended; a\n"
                                             "file is replaced whole or not at all, a device or FIFO\n"
                                             "is written in place; \"-\" is standard output")),
                     'o');
    all << flag(I::NoPriority, "no-priority", G::Output,
                QT_TRANSLATE_NOOP("TSettingsTable", "leave <priority> out of the sitemap"));
    all << flag(I::NoLastmod, "no-lastmod", G::Output,
                QT_TRANSLATE_NOOP("TSettingsTable", "leave <lastmod> out of the sitemap"));
    {
        TSetting s = value(I::LastmodFrom, "lastmod-from", "FROM", T::Text, G::Output,
                           QT_TRANSLATE_NOOP("TSettingsTable",
                                             "what <lastmod> says: \"header\", the page's Last-Modified\n"
                                             "(default); \"content\", when its content was last seen\n"
                                             "to change (needs --state: a page whose body is the same\n"
                                             "as in the last crawl keeps its date)"));
        // Default holds a different kind of value per entry: false for flags, text, a number or a
        // list.
        s.Default = QStringLiteral("header");
        all << s;
    }
    {
        TSetting s = value(I::LastmodZone, "lastmod-zone", "ZONE", T::Zone, G::Output,
                           QT_TRANSLATE_NOOP("TSettingsTable",
                                             "write the dates of <lastmod> in ZONE: local (this\n"
                                             "machine's zone, summer time included), utc, or an\n"
                                             "offset +HH:MM or -HH:MM (default %1)"));
        s.Default = QStringLiteral("+09:00");
        // %1 is filled from the default itself, so help and default cannot differ.
        s.HelpArgs = {s.Default.toString()};
        all << s;
    }
    {
        TSetting s = flag(I::Split, "split", G::Output,
                          QT_TRANSLATE_NOOP("TSettingsTable",
                                            "over %1 URLs or %2 bytes, FILE becomes a\n"
                                            "sitemap index and the URLs go into FILE-1.xml,\n"
                                            "FILE-2.xml, ... beside it (FILE-b1.xml, ... while\n"
                                            "the index there names FILE-1.xml, ...; the older\n"
                                            "set is removed once the new one is in place)"));
        // %1 and %2 are the default limits, written with commas.
        s.HelpArgs = {Grouped(limits.MaxUrls), Grouped(limits.MaxBytes)};
        all << s;
    }
    {
        TSetting s = number(I::SplitUrls, "split-urls", "N", 1, TSitemapLimits::kMaxUrls, G::Output,
                            QT_TRANSLATE_NOOP("TSettingsTable", "at most N URLs a file (%1 to %2)"));
        s.Default = qint64(limits.MaxUrls);
        // The range shown is built from the Min and Max just set, so it follows the number()
        // arguments.
        s.HelpArgs = {Grouped(s.Min), Grouped(s.Max)};
        all << s;
    }
    {
        TSetting s = number(I::SplitBytes, "split-bytes", "N", 1, TSitemapLimits::kMaxBytes, G::Output,
                            QT_TRANSLATE_NOOP("TSettingsTable", "at most N bytes a file, uncompressed (%1 to %2)"));
        s.Default = qint64(limits.MaxBytes);
        s.HelpArgs = {Grouped(s.Min), Grouped(s.Max)};
        all << s;
    }
    all << value(I::BaseUrl, "base-url", "URL", T::Url, G::Output,
                 QT_TRANSLATE_NOOP("TSettingsTable",
                                   "where the files will be published: the index lists URL\n"
                                   "followed by each part's name (default: the start URL's\n"
                                   "site root)"));
    all << flag(I::Gzip, "gzip", G::Output,
                QT_TRANSLATE_NOOP("TSettingsTable", "gzip every file written; names get \".gz\""));
    all << value(I::Stylesheet, "stylesheet", "URL", T::Text, G::Output,
                 QT_TRANSLATE_NOOP("TSettingsTable",
                                   "name the XSL stylesheet at URL in every file written,\n"
                                   "so that a browser shows it as a table (data/sitemap.xsl\n"
                                   "is one)"));

    all << flag(I::Hreflang, "hreflang", G::Output,
                QT_TRANSLATE_NOOP("TSettingsTable",
                                  "list with each URL the alternates of other languages\n"
                                  "its page declares (hreflang links and Link headers)"));
    all << flag(I::Images, "images", G::Output,
                QT_TRANSLATE_NOOP("TSettingsTable",
                                  "list with each URL the images of its page (<img src>,\n"
                                  "http and https only, at most 1,000 a page)"));

    all << number(I::MaxPages, "max-pages", "N", 1, 1000000000, G::Scope,
                  QT_TRANSLATE_NOOP("TSettingsTable",
                                    "stop after N pages (the sitemap and report are still\n"
                                    "written)"));
    all << number(I::MaxDepth, "max-depth", "N", 0, 1000000, G::Scope,
                  QT_TRANSLATE_NOOP("TSettingsTable", "follow links at most N clicks from the start URL"));
    // s is a copy of each of the three pattern entries, and it gets an empty list and Repeatable
    // before it is appended.
    for (TSetting s : {value(I::Include, "include", "REGEX", T::PatternList, G::Scope,
                             QT_TRANSLATE_NOOP("TSettingsTable",
                                               "only add links whose URL matches one of these\n"
                                               "(repeatable)")),
                       value(I::Exclude, "exclude", "REGEX", T::PatternList, G::Scope,
                             QT_TRANSLATE_NOOP("TSettingsTable",
                                               "never add links whose URL matches one of these\n"
                                               "(repeatable)")),
                       value(I::NoList, "no-list", "REGEX", T::PatternList, G::Scope,
                             QT_TRANSLATE_NOOP("TSettingsTable",
                                               "fetch and follow pages whose URL matches one of\n"
                                               "these, but leave them out of the sitemap\n"
                                               "(repeatable)"))}) {
        s.Default = QStringList();
        s.Repeatable = true;
        all << s;
    }
    all << value(I::State, "state", "FILE", T::File, G::Scope,
                 QT_TRANSLATE_NOOP("TSettingsTable",
                                   "keep the crawl's state in FILE (SQLite) as it goes; the\n"
                                   "next crawl with the same FILE asks only for what changed\n"
                                   "(the start URL, --indexable, --max-depth, --include,\n"
                                   "--exclude and the robots name in --user-agent must stay\n"
                                   "the same)"));
    all << flag(I::Resume, "resume", G::Scope,
                QT_TRANSLATE_NOOP("TSettingsTable",
                                  "continue the interrupted crawl kept in --state FILE"));
    all << flag(I::FromSitemaps, "from-sitemaps", G::Scope,
                QT_TRANSLATE_NOOP("TSettingsTable",
                                  "also start from the URLs in the site's own sitemaps\n"
                                  "(robots.txt's Sitemap lines, else /sitemap.xml;\n"
                                  "indexes followed, at most 50 files); the report\n"
                                  "then ends with a source: link, sitemap (no page\n"
                                  "links to it) or both, and is written at the end"));

    {
        TSetting s = value(I::UserAgent, "user-agent", "TEXT", T::Text, G::Politeness,
                           QT_TRANSLATE_NOOP("TSettingsTable", "the User-Agent header (default: %1)"));
        s.Default = http.UserAgent;
        s.HelpArgs = {http.UserAgent};
        all << s;
    }
    {
        TSetting s = value(I::Header, "header", "\"NAME: VALUE\"", T::HeaderList, G::Politeness,
                           QT_TRANSLATE_NOOP("TSettingsTable",
                                             "send this header with every request to the site,\n"
                                             "such as a staging site's token (repeatable; never\n"
                                             "shown, nor sent where a redirect leads elsewhere)"));
        // The header list starts empty and may be given many times.
        s.Default = QStringList();
        s.Repeatable = true;
        all << s;
    }
    // No default: unset, robots.txt's Crawl-delay may set the pace.
    all << number(I::Delay, "delay", "MS", 0, 3600000, G::Politeness,
                  QT_TRANSLATE_NOOP("TSettingsTable",
                                    "at least MS milliseconds between the starts of two\n"
                                    "requests"));
    {
        TSetting s = number(I::Retries, "retries", "N", 0, 100, G::Politeness,
                            QT_TRANSLATE_NOOP("TSettingsTable",
                                              "try again up to N times after no answer, 429 or 5xx,\n"
                                              "waiting what Retry-After says (at most %1 s) or 1 s,\n"
                                              "2 s, 4 s ..."));
        s.Default = qint64(http.Retries);
        // The cap is in milliseconds and is shown in whole seconds, by integer division.
        s.HelpArgs = {QString::number(kMaxRetryWaitMs / 1000)};
        all << s;
    }
    {
        // "ten times" is THttpSettings::kRequestLimitFactor in words.
        TSetting s = number(I::Timeout, "timeout", "SECONDS", 1, 86400, G::Politeness,
                            QT_TRANSLATE_NOOP("TSettingsTable",
                                              "connect and no-progress time-outs (default %1); one\n"
                                              "request never takes longer than ten times this"));
        // Both the default and its mention in the help come from the same constant.
        s.Default = qint64(THttpSettings::kDefaultTimeoutSec);
        s.HelpArgs = {QString::number(THttpSettings::kDefaultTimeoutSec)};
        all << s;
    }
    {
        // The allowed range comes from the engine's constants, not from fixed numbers.
        TSetting s = number(I::Connections, "connections", "N", THttpSettings::kMinConnections,
                            THttpSettings::kMaxConnections, G::Politeness,
                            QT_TRANSLATE_NOOP("TSettingsTable",
                                              "up to N requests at once on N connections, or as\n"
                                              "streams of one on an HTTP/2 site (%1 to %2, default\n"
                                              "%3); the results are the same, in the same order"));
        s.Default = qint64(http.Connections);
        // The range is written with commas, and the default as a plain number.
        s.HelpArgs = {Grouped(s.Min), Grouped(s.Max), QString::number(http.Connections)};
        all << s;
    }
    all << value(I::Proxy, "proxy", "URL", T::Url, G::Politeness,
                 QT_TRANSLATE_NOOP("TSettingsTable",
                                   "an HTTP proxy: scheme and host, such as\n"
                                   "http://127.0.0.1:3128"));
    {
        TSetting s = number(I::ProxyPort, "proxy-port", "N", 1, 65535, G::Politeness,
                            QT_TRANSLATE_NOOP("TSettingsTable", "the proxy's port (default: the URL's, else %1)"));
        // Used when the proxy URL names no port.
        s.Default = qint64(TProxySetting::kDefaultPort);
        s.HelpArgs = {QString::number(TProxySetting::kDefaultPort)};
        all << s;
    }
    {
        // Compression is on unless turned off: the option's default is the engine's.
        TSetting s = flag(I::NoCompression, "no-compression", G::Politeness,
                          QT_TRANSLATE_NOOP("TSettingsTable",
                                            "ask for uncompressed answers only (by default gzip,\n"
                                            "deflate, br and zstd are accepted and decoded)"));
        // The flag turns compression off, so its default is true only when the engine starts with
        // compression off.
        s.Default = !http.Compression;
        all << s;
    }
    all << value(I::CaFile, "ca-file", "FILE", T::File, G::Politeness,
                 QT_TRANSLATE_NOOP("TSettingsTable",
                                   "also trust the certificate authorities in FILE (PEM),\n"
                                   "such as a private one"));

    all << flag(I::Indexable, "indexable", G::Indexing,
                QT_TRANSLATE_NOOP("TSettingsTable",
                                  "list only what search engines should index: honour\n"
                                  "robots.txt, noindex, nofollow, canonical links; leave\n"
                                  "out redirects and answers that are not HTML"));

    all << withShort(flag(I::Events, "events", G::Reporting,
                          QT_TRANSLATE_NOOP("TSettingsTable",
                                            "one JSON object per page on standard output:\n"
                                            "{\"c\":1,\"m\":3,\"connectErr\":false,\"url\":\"...\",\"pri\":\"1.0\",\n"
                                            " \"gmt\":\"...\",\"title\":\"...\"}\n"
                                            "with --indexable or --report also status, finalUrl,\n"
                                            "referrer, depth, listed and reason")),
                     'e');
    all << value(I::Report, "report", "FILE", T::File, G::Reporting,
                 QT_TRANSLATE_NOOP("TSettingsTable",
                                   "a CSV line for every URL found: url, status, error,\n"
                                   "final_url, referrer, depth, listed, reason, title\n"
                                   "(\"-\": standard output)"));
    all << flag(I::FailOnBroken, "fail-on-broken", G::Reporting,
                QT_TRANSLATE_NOOP("TSettingsTable",
                                  "exit with status 5 when a URL answered 400 or more,\n"
                                  "or not at all, naming the first ones on standard\n"
                                  "error (the files are written all the same)"));
    all << withShort(flag(I::Quiet, "quiet", G::Reporting,
                          QT_TRANSLATE_NOOP("TSettingsTable", "no progress line on the terminal and no summary\nat the end")),
                     'q');
    // As with the pattern lists, s is a copy that gets CommandOnly before it is appended.
    for (TSetting s : {withShort(flag(I::Help, "help", G::Reporting, QT_TRANSLATE_NOOP("TSettingsTable", "this text")), 'h'),
                       flag(I::Version, "version", G::Reporting,
                            QT_TRANSLATE_NOOP("TSettingsTable", "the program's version"))}) {
        s.CommandOnly = true;
        all << s;
    }
    return all;
}

} // namespace

QString TSetting::HelpText() const
{
    // Each arg() fills the lowest-numbered %n still left, so HelpArgs must be in %1, %2 order. For
    // --split, the URL count goes to %1 and the byte count to %2.
    QString text = QCoreApplication::translate("TSettingsTable", Help);
    for (const QString& arg : HelpArgs)
        text = text.arg(arg);
    return text;
}

QString TSetting::Syntax() const
{
    QString text;
    // Short is null unless withShort set it, giving "-o, --output FILE" or "--no-gzip"-style text
    // with no letter.
    if (!Short.isNull())
        text = u'-' + QString(Short) + QStringLiteral(", ");
    text += QStringLiteral("--") + Long;
    if (!ArgName.isEmpty())
        text += u' ' + ArgName;
    return text;
}

const QList<TSetting>& TSettingsTable::All()
{
    // A function-local static is built once, on the first call; C++ makes that first
    // initialisation thread-safe.
    static const QList<TSetting> all = Build();
    return all;
}

const TSetting& TSettingsTable::Setting(TSettingId id)
{
    // The id's value is the position in the list, which holds only while Build appends in
    // TSettingId order.
    return All().at(qsizetype(id));
}

const TSetting* TSettingsTable::Find(const QString& name)
{
    const QList<TSetting>& all = All();
    const auto it = std::find_if(all.cbegin(), all.cend(), [&](const TSetting& s) {
        // The name comes without dashes. One character is compared with the letters only, and
        // anything longer with long names: "o" and "output" find the same entry.
        return name.size() == 1 ? s.Short == name.at(0) : s.Long == name;
    });
    // The pointer is into the static list, so it stays valid for the rest of the program.
    return it == all.cend() ? nullptr : &*it;
}

QString TSettingsTable::GroupTitle(TSettingGroup group)
{
    switch (group) {
    case TSettingGroup::Output: return tr("Output");
    case TSettingGroup::Scope: return tr("Scope");
    case TSettingGroup::Politeness: return tr("Politeness");
    case TSettingGroup::Indexing: return tr("Indexing");
    case TSettingGroup::Reporting: return tr("Reporting");
    }
    // Reached only for a value outside the enum's cases.
    return QString();
}

QString TSettingsTable::PatternNote()
{
    // Shown with the pattern settings; it describes how their REGEX values are matched.
    return tr("PCRE2, searched anywhere in the absolute URL,\n"
              "case-sensitive unless the pattern says (?i); the start\n"
              "URL is always fetched");
}
