#include "tools/TCrawlOptions.h"

#include "text/AsciiCase.h"
#include "text/TRegex.h"
#include "text/Trimming.h"
#include "tools/TToolText.h"
#include "url/TIdURI.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace {

// A whole number in [low, high]; false with a message naming the option otherwise.
bool Number(const QCommandLineParser& parser, const QCommandLineOption& option, qint64 low, qint64 high,
            qint64& value, QString& error)
{
    const QString text = parser.value(option);
    bool ok = false;
    const qint64 n = Trimmed(text).toLongLong(&ok);
    if (!ok || n < low || n > high) {
        error = TToolText::tr("--%1 needs a whole number from %2 to %3, not \"%4\"")
                    .arg(option.names().constLast())
                    .arg(low)
                    .arg(high)
                    .arg(text);
        return false;
    }
    value = n;
    return true;
}

// What QCommandLineParser found wrong, in the run's language (its own texts are Qt's, in
// English unless Qt's translations happen to be installed).
QString ParseErrorText(const QCommandLineParser& parser, const QStringList& arguments,
                       const QList<QCommandLineOption>& options)
{
    auto dashed = [](const QString& name) { return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name; };
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return TToolText::tr("unknown option %1").arg(dashed(unknown.constFirst()));
    auto find = [&](const QString& name) -> const QCommandLineOption* {
        for (const QCommandLineOption& option : options)
            if (option.names().contains(name))
                return &option;
        return nullptr;
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == u"--")
            break;
        if (arg.startsWith(u"--")) {
            const qsizetype equals = arg.indexOf(u'=');
            const QString name = arg.mid(2, equals < 0 ? -1 : equals - 2);
            const QCommandLineOption* option = find(name);
            if (!option)
                continue;
            if (equals >= 0 && option->valueName().isEmpty())
                return TToolText::tr("%1 takes no value").arg(dashed(name));
            if (equals < 0 && !option->valueName().isEmpty()) {
                if (i + 1 == arguments.size())
                    return TToolText::tr("%1 needs a value").arg(dashed(name));
                ++i; // its value, whatever it looks like
            }
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            for (qsizetype k = 1; k < arg.size(); ++k) {
                const QCommandLineOption* option = find(arg.at(k));
                if (!option || option->valueName().isEmpty())
                    continue;
                if (k + 1 < arg.size())
                    break; // the rest is its value
                if (i + 1 == arguments.size())
                    return TToolText::tr("%1 needs a value").arg(dashed(arg.at(k)));
                ++i;
            }
        }
    }
    return parser.errorText();
}

bool IsHttpUrlWithHost(const TIdURI& uri)
{
    return (EqualsAsciiCaseless(uri.Protocol, QLatin1String("http"))
            || EqualsAsciiCaseless(uri.Protocol, QLatin1String("https")))
        && !uri.Host.isEmpty();
}

} // namespace

bool TCrawlOptions::Parse(const QStringList& arguments, TCrawlOptions& options, QString& error)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")}, QString(), QStringLiteral("FILE"));
    const QCommandLineOption noPriority(QStringLiteral("no-priority"));
    const QCommandLineOption noLastmod(QStringLiteral("no-lastmod"));
    const QCommandLineOption split(QStringLiteral("split"));
    const QCommandLineOption splitUrls(QStringLiteral("split-urls"), QString(), QStringLiteral("N"));
    const QCommandLineOption splitBytes(QStringLiteral("split-bytes"), QString(), QStringLiteral("N"));
    const QCommandLineOption gzip(QStringLiteral("gzip"));
    const QCommandLineOption baseUrl(QStringLiteral("base-url"), QString(), QStringLiteral("URL"));
    const QCommandLineOption maxPages(QStringLiteral("max-pages"), QString(), QStringLiteral("N"));
    const QCommandLineOption maxDepth(QStringLiteral("max-depth"), QString(), QStringLiteral("N"));
    const QCommandLineOption include(QStringLiteral("include"), QString(), QStringLiteral("REGEX"));
    const QCommandLineOption exclude(QStringLiteral("exclude"), QString(), QStringLiteral("REGEX"));
    const QCommandLineOption userAgent(QStringLiteral("user-agent"), QString(), QStringLiteral("TEXT"));
    const QCommandLineOption delay(QStringLiteral("delay"), QString(), QStringLiteral("MS"));
    const QCommandLineOption retries(QStringLiteral("retries"), QString(), QStringLiteral("N"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QString(), QStringLiteral("SECONDS"));
    const QCommandLineOption connections(QStringLiteral("connections"), QString(), QStringLiteral("N"));
    const QCommandLineOption proxy(QStringLiteral("proxy"), QString(), QStringLiteral("URL"));
    const QCommandLineOption proxyPort(QStringLiteral("proxy-port"), QString(), QStringLiteral("N"));
    const QCommandLineOption indexable(QStringLiteral("indexable"));
    const QCommandLineOption events(QStringList{QStringLiteral("e"), QStringLiteral("events")});
    const QCommandLineOption report(QStringLiteral("report"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption quiet(QStringList{QStringLiteral("q"), QStringLiteral("quiet")});
    const QList<QCommandLineOption> all{help, version, output, noPriority, noLastmod, split, splitUrls,
                                        splitBytes, gzip, baseUrl, maxPages, maxDepth, include, exclude,
                                        userAgent, delay, retries, timeout, connections, proxy, proxyPort,
                                        indexable, events, report, quiet};
    parser.addOptions(all);

    if (!parser.parse(arguments)) {
        error = ParseErrorText(parser, arguments, all);
        return false;
    }
    options = TCrawlOptions();
    if (parser.isSet(help)) {
        options.Help = true;
        return true;
    }
    if (parser.isSet(version)) {
        options.Version = true;
        return true;
    }
    for (const QCommandLineOption* single :
         {&output, &splitUrls, &splitBytes, &baseUrl, &maxPages, &maxDepth, &userAgent, &delay, &retries,
          &timeout, &connections, &proxy, &proxyPort, &report})
        if (parser.values(*single).size() > 1) {
            error = TToolText::tr("--%1 given more than once").arg(single->names().constLast());
            return false;
        }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        error = positional.isEmpty() ? TToolText::tr("no START_URL given")
                                     : TToolText::tr("more than one START_URL given");
        return false;
    }
    options.StartURL = positional.constFirst();

    // Output.
    options.Events = parser.isSet(events);
    options.Quiet = parser.isSet(quiet);
    if (parser.isSet(output)) {
        options.OutputPath = parser.value(output);
        if (options.OutputPath.isEmpty()) {
            error = TToolText::tr("--output needs a file name");
            return false;
        }
    } else if (!options.Events) {
        options.OutputPath = QStringLiteral("-"); // nothing else asked for: the sitemap itself
    }
    if (options.Events && options.OutputPath == u"-") {
        error = TToolText::tr("--events and --output - both want standard output");
        return false;
    }
    options.Sitemap.Priority = !parser.isSet(noPriority);
    options.Sitemap.LastMod = !parser.isSet(noLastmod);
    options.Sitemap.Split = parser.isSet(split);
    options.Sitemap.Gzip = parser.isSet(gzip);
    if (options.Sitemap.Split && options.OutputPath == u"-") {
        error = TToolText::tr("--split writes several files: it needs --output FILE");
        return false;
    }
    qint64 n = 0;
    if (parser.isSet(splitUrls)) {
        if (!Number(parser, splitUrls, 1, 50000, n, error))
            return false;
        options.Sitemap.Limits.MaxUrls = n;
    }
    if (parser.isSet(splitBytes)) {
        if (!Number(parser, splitBytes, 1, 52428800, n, error))
            return false;
        options.Sitemap.Limits.MaxBytes = n;
    }
    if (parser.isSet(baseUrl)) {
        QString base = Trimmed(parser.value(baseUrl));
        const TIdURI split(base);
        if (!IsHttpUrlWithHost(split)) {
            error = TToolText::tr("--base-url needs an http or https URL with a host, not \"%1\"").arg(base);
            return false;
        }
        // The index's every <loc> starts with it: a base that is no URL makes an index no reader
        // can follow.
        if (std::any_of(base.cbegin(), base.cend(),
                        [](QChar c) { return c.isSpace() || c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); })) {
            error = TToolText::tr("--base-url must not hold spaces or control characters: \"%1\"").arg(base);
            return false;
        }
        bool portOk = true;
        const int port = split.Port.toInt(&portOk);
        if (!split.Port.isEmpty()
            && (!portOk || port < 1 || port > 65535
                || !std::all_of(split.Port.cbegin(), split.Port.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))) {
            error = TToolText::tr("--base-url has a port that is not a number from 1 to 65535: \"%1\"").arg(base);
            return false;
        }
        const QUrl url(base, QUrl::StrictMode);
        if (!url.isValid()) {
            error = url.host().isEmpty()
                ? TToolText::tr("--base-url has a host that is not valid: \"%1\"").arg(base)
                : TToolText::tr("--base-url is not a valid URL: \"%1\"").arg(base);
            return false;
        }
        if (!base.endsWith(u'/'))
            base += u'/'; // the parts' names follow it
        options.Sitemap.BaseUrl = base;
        options.BaseUrlGiven = true;
    }
    if (parser.isSet(report)) {
        options.ReportPath = parser.value(report);
        if (options.ReportPath.isEmpty()) {
            error = TToolText::tr("--report needs a file name");
            return false;
        }
        if (options.ReportPath == u"-" && (options.Events || options.OutputPath == u"-")) {
            error = options.Events ? TToolText::tr("--events and --report - both want standard output")
                                   : TToolText::tr("--report - and the sitemap both want standard output: "
                                                   "give --output FILE");
            return false;
        }
        if (options.ReportPath != u"-" && !options.OutputPath.isEmpty() && options.OutputPath != u"-"
            && QFileInfo(options.ReportPath).absoluteFilePath()
                == QFileInfo(SitemapFilePath(options.OutputPath, options.Sitemap.Gzip)).absoluteFilePath()) {
            error = TToolText::tr("--output and --report name the same file");
            return false;
        }
    }

    // Scope.
    if (parser.isSet(maxPages)) {
        if (!Number(parser, maxPages, 1, 1000000000, n, error))
            return false;
        options.Scope.MaxPages = n;
    }
    if (parser.isSet(maxDepth)) {
        if (!Number(parser, maxDepth, 0, 1000000, n, error))
            return false;
        options.Scope.MaxDepth = int(n);
    }
    options.Scope.Include = parser.values(include);
    options.Scope.Exclude = parser.values(exclude);
    for (const QString& pattern : options.Scope.Include + options.Scope.Exclude) {
        try {
            TRegex check(pattern, TRegex::Plain);
        } catch (const ERegexError& e) {
            error = TToolText::tr("invalid pattern \"%1\" at offset %2: %3").arg(pattern).arg(e.Offset()).arg(e.Reason());
            return false;
        }
    }

    // Politeness.
    if (parser.isSet(userAgent)) {
        options.Http.UserAgent = parser.value(userAgent);
        if (IsBlank(options.Http.UserAgent)) {
            error = TToolText::tr("--user-agent needs a text");
            return false;
        }
    }
    options.Http.DelayMs = -1; // unset: robots.txt's Crawl-delay may apply
    if (parser.isSet(delay)) {
        if (!Number(parser, delay, 0, 3600000, n, error))
            return false;
        options.Http.DelayMs = n;
    }
    if (parser.isSet(retries)) {
        if (!Number(parser, retries, 0, 100, n, error))
            return false;
        options.Http.Retries = int(n);
    }
    if (parser.isSet(timeout)) {
        if (!Number(parser, timeout, 1, 86400, n, error))
            return false;
        options.Http.ConnectTimeoutMs = long(n * 1000);
        options.Http.StallTimeoutSec = long(n);
        options.Http.RequestLimitMs = n * 10 * 1000; // ten times either, as by default (60 s, 10 min)
    }
    if (parser.isSet(connections)) {
        if (!Number(parser, connections, 1, 16, n, error))
            return false;
        options.Http.Connections = int(n);
    }
    // Stricter than the window's boxes: an address or port that cannot be used is an error, not
    // a silent "no proxy" or 8080.
    if (parser.isSet(proxyPort) && !parser.isSet(proxy)) {
        error = TToolText::tr("--proxy-port needs --proxy");
        return false;
    }
    if (parser.isSet(proxy)) {
        const QString address = Trimmed(parser.value(proxy));
        const TIdURI split(address);
        static const QLatin1String schemes[] = {QLatin1String("http"), QLatin1String("https"),
                                                QLatin1String("socks4"), QLatin1String("socks4a"),
                                                QLatin1String("socks5"), QLatin1String("socks5h")};
        const bool knownScheme = std::any_of(std::begin(schemes), std::end(schemes),
                                             [&](QLatin1String s) { return EqualsAsciiCaseless(split.Protocol, s); });
        if (split.Host.isEmpty() || !knownScheme) {
            error = TToolText::tr("--proxy needs a scheme and a host, such as http://127.0.0.1, not \"%1\"").arg(address);
            return false;
        }
        options.Proxy.Scheme = split.Protocol;
        options.Proxy.Host = split.Host;
        options.Proxy.Port = 8080;
        if (parser.isSet(proxyPort)) {
            if (!Number(parser, proxyPort, 1, 65535, n, error))
                return false;
            options.Proxy.Port = int(n);
        } else if (!split.Port.isEmpty()) {
            bool ok = false;
            const int port = split.Port.toInt(&ok);
            if (!ok || port < 1 || port > 65535) {
                error = TToolText::tr("--proxy has a port that is not a number from 1 to 65535: \"%1\"").arg(address);
                return false;
            }
            options.Proxy.Port = port;
        }
    }
    options.Indexable = parser.isSet(indexable);
    return true;
}

QString TCrawlOptions::HelpText()
{
    return TToolText::tr(
        "Usage: lintrove-crawl [options] START_URL\n"
        "\n"
        "Crawls the site of START_URL as the Lintrove window does (same engine, same\n"
        "start URL rules) and writes its sitemap. Only pages on the start URL's host and\n"
        "port are crawled. Without --output and --events the sitemap goes to standard\n"
        "output.\n"
        "\n"
        "Output:\n"
        "  -o, --output FILE   write the sitemap to FILE once the crawl has ended; a\n"
        "                      file is replaced whole or not at all, a device or FIFO\n"
        "                      is written in place; \"-\" is standard output\n"
        "  --no-priority       leave <priority> out of the sitemap\n"
        "  --no-lastmod        leave <lastmod> out of the sitemap\n"
        "  --split             over 50,000 URLs or 52,428,800 bytes, FILE becomes a\n"
        "                      sitemap index and the URLs go into FILE-1.xml,\n"
        "                      FILE-2.xml, ... beside it (FILE-b1.xml, ... while\n"
        "                      the index there names FILE-1.xml, ...; the older\n"
        "                      set is removed once the new one is in place)\n"
        "  --split-urls N      at most N URLs a file (1 to 50,000)\n"
        "  --split-bytes N     at most N bytes a file, uncompressed (1 to 52,428,800)\n"
        "  --base-url URL      where the files will be published: the index lists URL\n"
        "                      followed by each part's name (default: the start URL's\n"
        "                      site root)\n"
        "  --gzip              gzip every file written; names get \".gz\"\n"
        "\n"
        "Scope:\n"
        "  --max-pages N       stop after N pages (the sitemap and report are still\n"
        "                      written)\n"
        "  --max-depth N       follow links at most N clicks from the start URL\n"
        "  --include REGEX     only add links whose URL matches one of these\n"
        "                      (repeatable)\n"
        "  --exclude REGEX     never add links whose URL matches one of these\n"
        "                      (repeatable)\n"
        "                      PCRE2, searched anywhere in the absolute URL,\n"
        "                      case-sensitive unless the pattern says (?i); the start\n"
        "                      URL is always fetched\n"
        "\n"
        "Politeness:\n"
        "  --user-agent TEXT   the User-Agent header (default: Lintrove/1.0)\n"
        "  --delay MS          at least MS milliseconds between the starts of two\n"
        "                      requests\n"
        "  --retries N         try again up to N times after no answer, 429 or 5xx,\n"
        "                      waiting what Retry-After says (at most 120 s) or 1 s,\n"
        "                      2 s, 4 s ...\n"
        "  --timeout SECONDS   connect and no-progress time-outs (default 60); one\n"
        "                      request never takes longer than ten times this\n"
        "  --connections N     up to N requests at once on N connections (1 to 16,\n"
        "                      default 1); the results are the same, in the same order\n"
        "  --proxy URL         an HTTP proxy: scheme and host, such as\n"
        "                      http://127.0.0.1:3128\n"
        "  --proxy-port N      the proxy's port (default: the URL's, else 8080)\n"
        "\n"
        "Indexing:\n"
        "  --indexable         list only what search engines should index: honour\n"
        "                      robots.txt, noindex, nofollow, canonical links; leave\n"
        "                      out redirects and answers that are not HTML\n"
        "\n"
        "Reporting:\n"
        "  -e, --events        one JSON object per page on standard output:\n"
        "                      {\"c\":1,\"m\":3,\"connectErr\":false,\"url\":\"...\",\"pri\":\"1.0\",\n"
        "                       \"gmt\":\"...\",\"title\":\"...\"}\n"
        "                      with --indexable or --report also status, finalUrl,\n"
        "                      referrer, depth, listed and reason\n"
        "  --report FILE       a CSV line for every URL found: url, status, error,\n"
        "                      final_url, referrer, depth, listed, reason, title\n"
        "                      (\"-\": standard output)\n"
        "  -q, --quiet         no progress line on the terminal\n"
        "  -h, --help          this text\n"
        "  --version           the program's version\n"
        "\n"
        "Ctrl+C stops the crawl after the page being fetched, then writes what was\n"
        "crawled; a second Ctrl+C abandons that page. SIGTERM and SIGHUP abandon it at\n"
        "once.\n"
        "\n"
        "Exit status:\n"
        "  0    the crawl ended and the sitemap was written\n"
        "  1    a failure: a file could not be written, or the crawl ended early\n"
        "  2    bad arguments: also a start URL without scheme or host, or an output or\n"
        "       report path that cannot be written (found before any request)\n"
        "  3    the start URL did not answer\n"
        "  4    nothing to list: no page answered with a page that can be listed\n"
        "  130  stopped by Ctrl+C (what was crawled is written)\n"
        "  129, 143  ended by SIGHUP, SIGTERM (what was crawled is written)\n");
}
