#include "tools/TCrawlOptions.h"

#include "app/TOutputTarget.h"
#include "app/TSettingsTable.h"
#include "text/AsciiCase.h"
#include "text/TRegex.h"
#include "text/Trimming.h"
#include "url/TIdURI.h"
#include "tools/TToolText.h"
#include "tools/ToolWording.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether path is a file that can be read; the system's reason when not.
bool ReadableFile(const QString& path, QString& cause)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    struct stat st {};
    if (fd >= 0) {
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
            error = EISDIR;
        ::close(fd);
    }
    if (error != 0)
        cause = ToolWording::FileCause(error, QString::fromLocal8Bit(std::strerror(error)));
    return error == 0;
}

QString Dashed(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The options as the table declares them, in its order (a TSettingId is an index).
QList<QCommandLineOption> DeclaredOptions()
{
    QList<QCommandLineOption> options;
    for (const TSetting& s : TSettingsTable::All()) {
        QStringList names;
        if (!s.Short.isNull())
            names << QString(s.Short);
        names << s.Long;
        options << QCommandLineOption(names, QString(), s.ArgName);
    }
    return options;
}

// A whole number in the setting's range; false with a message naming the option otherwise.
bool Number(const QCommandLineParser& parser, const TSetting& setting, qint64& value, QString& error)
{
    const QString text = parser.value(setting.Long);
    bool ok = false;
    const qint64 n = Trimmed(text).toLongLong(&ok);
    if (!ok || n < setting.Min || n > setting.Max) {
        error = TToolText::tr("--%1 needs a whole number from %2 to %3, not \"%4\"")
                    .arg(setting.Long)
                    .arg(setting.Min)
                    .arg(setting.Max)
                    .arg(text);
        return false;
    }
    value = n;
    return true;
}

// The value of a file or text option; false with a message when there is none to use.
bool Value(const QCommandLineParser& parser, const TSetting& setting, QString& value, QString& error)
{
    value = parser.value(setting.Long);
    if (setting.Type == TSettingType::File && value.isEmpty()) {
        error = TToolText::tr("--%1 needs a file name").arg(setting.Long);
        return false;
    }
    if (setting.Type == TSettingType::Text && IsBlank(value)) {
        error = TToolText::tr("--%1 needs a text").arg(setting.Long);
        return false;
    }
    return true;
}

// What QCommandLineParser found wrong, in the run's language (its own texts are Qt's, in
// English unless Qt's translations happen to be installed).
QString ParseErrorText(const QCommandLineParser& parser, const QStringList& arguments)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return TToolText::tr("unknown option %1").arg(Dashed(unknown.constFirst()));
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == u"--")
            break;
        if (arg.startsWith(u"--")) {
            const qsizetype equals = arg.indexOf(u'=');
            const QString name = arg.mid(2, equals < 0 ? -1 : equals - 2);
            const TSetting* setting = TSettingsTable::Find(name);
            if (!setting)
                continue;
            if (equals >= 0 && setting->ArgName.isEmpty())
                return TToolText::tr("%1 takes no value").arg(Dashed(name));
            if (equals < 0 && !setting->ArgName.isEmpty()) {
                if (i + 1 == arguments.size())
                    return TToolText::tr("%1 needs a value").arg(Dashed(name));
                ++i; // its value, whatever it looks like
            }
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            for (qsizetype k = 1; k < arg.size(); ++k) {
                const TSetting* setting = TSettingsTable::Find(arg.at(k));
                if (!setting || setting->ArgName.isEmpty())
                    continue;
                if (k + 1 < arg.size())
                    break; // the rest is its value
                if (i + 1 == arguments.size())
                    return TToolText::tr("%1 needs a value").arg(Dashed(arg.at(k)));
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
    const QList<QCommandLineOption> all = DeclaredOptions();
    parser.addOptions(all);
    using I = TSettingId;
    auto isSet = [&](I id) { return parser.isSet(all.at(qsizetype(id))); };
    auto setting = [](I id) -> const TSetting& { return TSettingsTable::Setting(id); };

    if (!parser.parse(arguments)) {
        error = ParseErrorText(parser, arguments);
        return false;
    }
    options = TCrawlOptions();
    if (isSet(I::Help)) {
        options.Help = true;
        return true;
    }
    if (isSet(I::Version)) {
        options.Version = true;
        return true;
    }
    for (const TSetting& single : TSettingsTable::All())
        if (!single.ArgName.isEmpty() && !single.Repeatable && parser.values(single.Long).size() > 1) {
            error = TToolText::tr("--%1 given more than once").arg(single.Long);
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
    options.Events = isSet(I::Events);
    options.Quiet = isSet(I::Quiet);
    if (isSet(I::Output)) {
        if (!Value(parser, setting(I::Output), options.OutputPath, error))
            return false;
    } else if (!options.Events) {
        options.OutputPath = TOutputTarget::StandardOutputPath(); // nothing else asked for: the sitemap itself
    }
    if (options.Events && TOutputTarget(options.OutputPath).IsStandardOutput()) {
        error = TToolText::tr("--events and --output - both want standard output");
        return false;
    }
    options.Sitemap.Priority = !isSet(I::NoPriority);
    options.Sitemap.LastMod = !isSet(I::NoLastmod);
    options.Sitemap.Split = isSet(I::Split);
    options.Sitemap.Gzip = isSet(I::Gzip);
    if (options.Sitemap.Split && TOutputTarget(options.OutputPath).IsStandardOutput()) {
        error = TToolText::tr("--split writes several files: it needs --output FILE");
        return false;
    }
    qint64 n = 0;
    if (isSet(I::SplitUrls)) {
        if (!Number(parser, setting(I::SplitUrls), n, error))
            return false;
        options.Sitemap.Limits.MaxUrls = n;
    }
    if (isSet(I::SplitBytes)) {
        if (!Number(parser, setting(I::SplitBytes), n, error))
            return false;
        options.Sitemap.Limits.MaxBytes = n;
    }
    if (isSet(I::BaseUrl)) {
        QString base = Trimmed(parser.value(setting(I::BaseUrl).Long));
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
    if (isSet(I::Report)) {
        if (!Value(parser, setting(I::Report), options.ReportPath, error))
            return false;
        if (TOutputTarget(options.ReportPath).IsStandardOutput()
            && (options.Events || TOutputTarget(options.OutputPath).IsStandardOutput())) {
            error = options.Events ? TToolText::tr("--events and --report - both want standard output")
                                   : TToolText::tr("--report - and the sitemap both want standard output: "
                                                   "give --output FILE");
            return false;
        }
        if (!TOutputTarget(options.ReportPath).IsStandardOutput() && !options.OutputPath.isEmpty() && !TOutputTarget(options.OutputPath).IsStandardOutput()
            && QFileInfo(options.ReportPath).absoluteFilePath()
                == QFileInfo(SitemapFilePath(options.OutputPath, options.Sitemap.Gzip)).absoluteFilePath()) {
            error = TToolText::tr("--output and --report name the same file");
            return false;
        }
    }

    // Scope.
    if (isSet(I::MaxPages)) {
        if (!Number(parser, setting(I::MaxPages), n, error))
            return false;
        options.Scope.MaxPages = n;
    }
    if (isSet(I::MaxDepth)) {
        if (!Number(parser, setting(I::MaxDepth), n, error))
            return false;
        options.Scope.MaxDepth = int(n);
    }
    options.Scope.Include = parser.values(setting(I::Include).Long);
    options.Scope.Exclude = parser.values(setting(I::Exclude).Long);
    for (const QString& pattern : options.Scope.Include + options.Scope.Exclude) {
        try {
            TRegex check(pattern, TRegex::Plain);
        } catch (const ERegexError& e) {
            error = TToolText::tr("invalid pattern \"%1\" at offset %2: %3").arg(pattern).arg(e.Offset()).arg(e.Reason());
            return false;
        }
    }

    // Politeness.
    if (isSet(I::UserAgent)) {
        if (!Value(parser, setting(I::UserAgent), options.Http.UserAgent, error))
            return false;
    }
    options.Http.DelayMs = -1; // unset: robots.txt's Crawl-delay may apply
    if (isSet(I::Delay)) {
        if (!Number(parser, setting(I::Delay), n, error))
            return false;
        options.Http.DelayMs = n;
    }
    if (isSet(I::Retries)) {
        if (!Number(parser, setting(I::Retries), n, error))
            return false;
        options.Http.Retries = int(n);
    }
    if (isSet(I::Timeout)) {
        if (!Number(parser, setting(I::Timeout), n, error))
            return false;
        options.Http.ConnectTimeoutMs = long(n * 1000);
        options.Http.StallTimeoutSec = long(n);
        options.Http.RequestLimitMs = n * THttpSettings::kRequestLimitFactor * 1000; // as by default
    }
    if (isSet(I::Connections)) {
        if (!Number(parser, setting(I::Connections), n, error))
            return false;
        options.Http.Connections = int(n);
    }
    // Stricter than the window's boxes: an address or port that cannot be used is an error, not
    // a silent "no proxy" or 8080.
    if (isSet(I::ProxyPort) && !isSet(I::Proxy)) {
        error = TToolText::tr("--proxy-port needs --proxy");
        return false;
    }
    if (isSet(I::Proxy)) {
        const QString address = Trimmed(parser.value(setting(I::Proxy).Long));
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
        options.Proxy.Port = TProxySetting::kDefaultPort;
        if (isSet(I::ProxyPort)) {
            if (!Number(parser, setting(I::ProxyPort), n, error))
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
    options.Http.Compression = !isSet(I::NoCompression);
    if (isSet(I::CaFile)) {
        if (!Value(parser, setting(I::CaFile), options.Http.CaFile, error))
            return false;
        // Found now, not at the first https request (where curl would only say it cannot use it).
        QString cause;
        if (!ReadableFile(options.Http.CaFile, cause)) {
            error = TToolText::tr("--ca-file cannot read \"%1\": %2").arg(options.Http.CaFile, cause);
            return false;
        }
    }
    options.Indexable = isSet(I::Indexable);
    return true;
}

QString TCrawlOptions::HelpText()
{
    constexpr qsizetype kColumn = 22; // where the options' texts start
    QString text = TToolText::tr(
        "Usage: lintrove-crawl [options] START_URL\n"
        "\n"
        "Crawls the site of START_URL as the Lintrove window does (same engine, same\n"
        "start URL rules) and writes its sitemap. Only pages on the start URL's host and\n"
        "port are crawled. Without --output and --events the sitemap goes to standard\n"
        "output.\n");
    const QList<TSetting>& all = TSettingsTable::All();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const TSetting& s = all.at(i);
        if (i == 0 || all.at(i - 1).Group != s.Group)
            text += u'\n' + TSettingsTable::GroupTitle(s.Group) + QStringLiteral(":\n");
        QStringList lines = s.HelpText().split(u'\n');
        if (s.Type == TSettingType::PatternList && (i + 1 == all.size() || all.at(i + 1).Type != s.Type))
            lines += TSettingsTable::PatternNote().split(u'\n');
        text += (QStringLiteral("  ") + s.Syntax()).leftJustified(kColumn - 1) + u' ' + lines.constFirst() + u'\n';
        for (qsizetype k = 1; k < lines.size(); ++k)
            text += QString(kColumn, u' ') + lines.at(k) + u'\n';
    }
    text += u'\n';
    text += TToolText::tr(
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
    return text;
}
