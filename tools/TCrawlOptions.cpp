/*
 * Turns lintrove-crawl's argument list into a TCrawlOptions and builds its help text. Parse
 * declares one QCommandLineParser option per TSettingsTable entry, then passes each given value
 * through a TCrawlSettings, so the same rules check it as check the window's settings. Values it
 * accepts are copied into options, applied to options.Sitemap, or taken from ToParams at the end.
 * The checks run in a fixed order, and the first one that fails sets error and returns false, so
 * the message names the first wrong setting. Failures from the parser are reworded by
 * ParseErrorText, and HelpText walks the same table to print the options by group.
 */
#include "tools/TCrawlOptions.h"

#include "app/TCrawlSettings.h"
#include "app/TOutputTarget.h"
#include "app/TSettingsTable.h"
#include "text/AsciiCase.h"
#include "text/Trimming.h"
#include "url/TIdURI.h"
#include "tools/TToolText.h"
#include "tools/ToolWording.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <algorithm>

namespace {

// A one-character name is a short option: "q" becomes "-q", and "output" becomes "--output".
QString Dashed(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The options as the table declares them, in its order (a TSettingId is an index).
QList<QCommandLineOption> DeclaredOptions()
{
    // Parse looks options up by index (all.at(qsizetype(id))), so this list must keep exactly the
    // table's entries in the table's order. The description is left empty because HelpText writes
    // the help, and an empty ArgName makes the option a flag that takes no value.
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

// The tool's words for a value the settings refused, naming its option.
QString ProblemText(const TSettingProblem& p)
{
    // K::None gives an empty string; every other kind handled here names the option it concerns.
    const TSetting& s = TSettingsTable::Setting(p.Id);
    using K = TSettingProblem::TKind;
    switch (p.Kind) {
    case K::None: break;
    case K::Number:
        return TToolText::tr("--%1 needs a whole number from %2 to %3, not \"%4\"").arg(s.Long).arg(s.Min).arg(s.Max).arg(p.Text);
    case K::Blank:
        return s.Type == TSettingType::File ? TToolText::tr("--%1 needs a file name").arg(s.Long)
                                            : TToolText::tr("--%1 needs a text").arg(s.Long);
    case K::Pattern:
        return TToolText::tr("invalid pattern \"%1\" at offset %2: %3").arg(p.Text).arg(p.Offset).arg(p.Reason);
    case K::UrlNotHttp:
        return TToolText::tr("--base-url needs an http or https URL with a host, not \"%1\"").arg(p.Text);
    case K::UrlSpaces:
        return TToolText::tr("--base-url must not hold spaces or control characters: \"%1\"").arg(p.Text);
    case K::UrlPort:
        return TToolText::tr("--base-url has a port that is not a number from 1 to 65535: \"%1\"").arg(p.Text);
    case K::UrlHost:
        return TToolText::tr("--base-url has a host that is not valid: \"%1\"").arg(p.Text);
    case K::UrlInvalid:
        return TToolText::tr("--base-url is not a valid URL: \"%1\"").arg(p.Text);
    case K::HeaderNoColon:
        return TToolText::tr("--header needs \"NAME: VALUE\", a colon after the name");
    case K::HeaderName:
        return TToolText::tr("--header has a name that is no header name: \"%1\"").arg(p.Text);
    case K::HeaderLineBreak:
        return TToolText::tr("--header \"%1\" holds a line break").arg(p.Text);
    case K::Zone:
        return TToolText::tr("--%1 needs local, utc, or an offset from -12:00 to +14:00 such as +09:00, not \"%2\"")
            .arg(s.Long, p.Text);
    case K::Unreadable:
        return TToolText::tr("--ca-file cannot read \"%1\": %2").arg(p.Text, ToolWording::FileCause(p.Error, p.Reason));
    }
    return QString();
}

// What QCommandLineParser found wrong, in the run's language (its own texts are Qt's, in
// English unless Qt's translations happen to be installed).
QString ParseErrorText(const QCommandLineParser& parser, const QStringList& arguments)
{
    // Only the first unknown option is told; Dashed picks "-" or "--" from the length of the name.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return TToolText::tr("unknown option %1").arg(Dashed(unknown.constFirst()));
    // Rescans the arguments to word the two errors the tool words itself: a value given to a flag,
    // and a valued option with nothing after it. Index 0 is the program name, and "--" ends the
    // options.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (arg == u"--")
            break;
        if (arg.startsWith(u"--")) {
            const qsizetype equals = arg.indexOf(u'=');
            // For "--output=x.xml", equals is 8 and mid(2, 6) gives "output"; without '=', mid(2,
            // -1) takes the rest of the argument.
            const QString name = arg.mid(2, equals < 0 ? -1 : equals - 2);
            const TSetting* setting = TSettingsTable::Find(name);
            // A name not in the table has already been handled as an unknown option above.
            if (!setting)
                continue;
            if (equals >= 0 && setting->ArgName.isEmpty())
                return TToolText::tr("%1 takes no value").arg(Dashed(name));
            if (equals < 0 && !setting->ArgName.isEmpty()) {
                // A valued option that is the last argument has no value to take.
                if (i + 1 == arguments.size())
                    return TToolText::tr("%1 needs a value").arg(Dashed(name));
                ++i; // its value, whatever it looks like
            }
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            // In a cluster such as "-qo", each letter is looked up. The first letter that takes a
            // value takes the rest of the argument if anything follows it ("-ofile" gives "file");
            // otherwise it takes the next argument. For "-qo x.xml", q is a flag and is passed
            // over, and o then skips "x.xml".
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
    // When the rescan finds nothing it can word itself, Qt's own text is used.
    return parser.errorText();
}

} // namespace

bool TCrawlOptions::Parse(const QStringList& arguments, TCrawlOptions& options, QString& error)
{
    QCommandLineParser parser;
    const QList<QCommandLineOption> all = DeclaredOptions();
    parser.addOptions(all);
    using I = TSettingId;
    // The index lookup depends on DeclaredOptions following the table's order.
    auto isSet = [&](I id) { return parser.isSet(all.at(qsizetype(id))); };
    auto setting = [](I id) -> const TSetting& { return TSettingsTable::Setting(id); };
    // The settings given, checked by the rules the window's settings follow too; in the order
    // in which they are checked, so the first wrong one is told.
    TCrawlSettings settings;
    // The value's shape follows the setting: a repeatable option gives the list of all its values,
    // a flag gives true, and any other option gives parser.value. error is set only when Set
    // reports a problem, and the return value says whether the value was accepted.
    auto take = [&](I id) {
        const TSetting& s = setting(id);
        const QVariant value = s.Repeatable ? QVariant(parser.values(s.Long))
                             : s.ArgName.isEmpty() ? QVariant(true) : QVariant(parser.value(s.Long));
        const TSettingProblem problem = settings.Set(id, value);
        if (problem.IsProblem())
            error = ProblemText(problem);
        return !problem.IsProblem();
    };
    // An option that was not given counts as accepted, so the loops below just move past it.
    auto takeIfSet = [&](I id) { return !isSet(id) || take(id); };

    if (!parser.parse(arguments)) {
        error = ParseErrorText(parser, arguments);
        return false;
    }
    // Resets options, so nothing from an earlier call survives.
    options = TCrawlOptions();
    // Help and Version win over every other check, even a missing START_URL.
    if (isSet(I::Help)) {
        options.Help = true;
        return true;
    }
    if (isSet(I::Version)) {
        options.Version = true;
        return true;
    }
    // QCommandLineParser accepts a valued option given twice, and value() returns the last one.
    // Options that are neither flags nor repeatable are refused here instead.
    for (const TSetting& single : TSettingsTable::All())
        if (!single.ArgName.isEmpty() && !single.Repeatable && parser.values(single.Long).size() > 1) {
            error = TToolText::tr("--%1 given more than once").arg(single.Long);
            return false;
        }
    const QStringList positional = parser.positionalArguments();
    // Exactly one positional argument is needed: none and two or more each get their own message.
    if (positional.size() != 1) {
        error = positional.isEmpty() ? TToolText::tr("no START_URL given")
                                     : TToolText::tr("more than one START_URL given");
        return false;
    }
    options.StartURL = positional.constFirst();

    // Output.
    options.Events = isSet(I::Events);
    options.Quiet = isSet(I::Quiet);
    options.FailOnBroken = isSet(I::FailOnBroken);
    // Without --output, the sitemap goes to standard output unless --events was given; in that
    // case OutputPath stays empty and no sitemap is written.
    if (isSet(I::Output)) {
        if (!take(I::Output))
            return false;
        options.OutputPath = settings.Value(I::Output).toString();
    } else if (!options.Events) {
        options.OutputPath = TOutputTarget::StandardOutputPath(); // nothing else asked for: the sitemap itself
    }
    if (options.Events && TOutputTarget(options.OutputPath).IsStandardOutput()) {
        error = TToolText::tr("--events and --output - both want standard output");
        return false;
    }
    for (const I flag : {I::NoPriority, I::NoLastmod, I::Split, I::Gzip, I::Hreflang, I::Images})
        takeIfSet(flag);
    if (!takeIfSet(I::LastmodZone))
        return false;
    // Applied here so that options.Sitemap.Split is set for the check just below. It is applied
    // again after the split limits, base URL and stylesheet have been taken.
    settings.ApplyTo(options.Sitemap);
    if (options.Sitemap.Split && TOutputTarget(options.OutputPath).IsStandardOutput()) {
        error = TToolText::tr("--split writes several files: it needs --output FILE");
        return false;
    }
    for (const I id : {I::SplitUrls, I::SplitBytes, I::BaseUrl, I::Stylesheet})
        if (!takeIfSet(id))
            return false;
    settings.ApplyTo(options.Sitemap);
    options.BaseUrlGiven = settings.IsGiven(I::BaseUrl);
    if (isSet(I::Report)) {
        if (!take(I::Report))
            return false;
        options.ReportPath = settings.Value(I::Report).toString();
        // A report on standard output clashes both with the event lines and with a sitemap on
        // standard output.
        if (TOutputTarget(options.ReportPath).IsStandardOutput()
            && (options.Events || TOutputTarget(options.OutputPath).IsStandardOutput())) {
            error = options.Events ? TToolText::tr("--events and --report - both want standard output")
                                   : TToolText::tr("--report - and the sitemap both want standard output: "
                                                   "give --output FILE");
            return false;
        }
        // Compares absolute paths, with the sitemap's side taken as the name SitemapFilePath gives
        // for the current Gzip choice. Both sides must be real files for the clash to apply.
        if (!TOutputTarget(options.ReportPath).IsStandardOutput() && !options.OutputPath.isEmpty() && !TOutputTarget(options.OutputPath).IsStandardOutput()
            && QFileInfo(options.ReportPath).absoluteFilePath()
                == QFileInfo(SitemapFilePath(options.OutputPath, options.Sitemap.Gzip)).absoluteFilePath()) {
            error = TToolText::tr("--output and --report name the same file");
            return false;
        }
    }

    // Scope and politeness.
    for (const I id : {I::MaxPages, I::MaxDepth, I::FromSitemaps})
        if (!takeIfSet(id))
            return false;
    // These four are taken whether or not they were given. For a repeatable option that was not
    // given, Set then receives an empty list.
    if (!take(I::Include) || !take(I::Exclude) || !take(I::NoList))
        return false;
    if (!take(I::Header))
        return false;
    for (const I id : {I::UserAgent, I::Delay, I::Retries, I::Timeout, I::Connections})
        if (!takeIfSet(id))
            return false;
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
            if (!take(I::ProxyPort))
                return false;
            options.Proxy.Port = int(settings.Value(I::ProxyPort).toLongLong());
        } else if (!split.Port.isEmpty()) {
            bool ok = false;
            // A port that is not a number, such as ":abc", fails toInt; a number outside 1 to
            // 65535 is refused as well.
            const int port = split.Port.toInt(&ok);
            if (!ok || port < 1 || port > 65535) {
                error = TToolText::tr("--proxy has a port that is not a number from 1 to 65535: \"%1\"").arg(address);
                return false;
            }
            options.Proxy.Port = port;
        }
    }
    for (const I id : {I::NoCompression, I::CaFile, I::Indexable})
        if (!takeIfSet(id))
            return false;
    if (isSet(I::State)) {
        if (!take(I::State))
            return false;
        options.StatePath = settings.Value(I::State).toString();
    }
    options.Resume = isSet(I::Resume);
    // Comes after --state has been taken, so StatePath is final here.
    if (options.Resume && options.StatePath.isEmpty()) {
        error = TToolText::tr("--resume needs --state FILE");
        return false;
    }
    if (isSet(I::LastmodFrom)) {
        if (!take(I::LastmodFrom))
            return false;
        options.LastmodFrom = settings.Value(I::LastmodFrom).toString();
        // The comparison is exact: "Header" is refused.
        if (options.LastmodFrom != u"header" && options.LastmodFrom != u"content") {
            error = TToolText::tr("--lastmod-from takes \"header\" or \"content\", not \"%1\"").arg(options.LastmodFrom);
            return false;
        }
        if (options.LastmodFrom == u"content" && options.StatePath.isEmpty()) {
            error = TToolText::tr("--lastmod-from content needs --state FILE");
            return false;
        }
    }

    // Only the fields copied below are used from this result; the empty URL given to ToParams is
    // not used.
    const TCrawlParams params = settings.ToParams(QString(), options.Proxy);
    options.Scope = params.Scope;
    options.Http = params.Http;
    options.Indexable = params.Indexable;
    options.Alternates = params.Alternates;
    options.Images = params.Images;
    options.FromSitemaps = params.FromSitemaps;
    options.Zone = params.Zone;
    // A resumed crawl rebuilds its table from the rows it kept; the sitemaps' URLs are not kept,
    // and the files may have changed since, so that table could not be rebuilt as it was.
    if (options.Resume && options.FromSitemaps) {
        error = TToolText::tr("--resume cannot be combined with --from-sitemaps: crawl again without --resume");
        return false;
    }
    return true;
}

QString TCrawlOptions::HelpIntro()
{
    return TToolText::tr(
        "Usage: lintrove-crawl [options] START_URL\n"
        "\n"
        "Crawls the site of START_URL as the Lintrove window does (same engine, same\n"
        "start URL rules) and writes its sitemap. Only pages on the start URL's host and\n"
        "port are crawled. Without --output and --events the sitemap goes to standard\n"
        "output.\n");
}

QString TCrawlOptions::HelpClosing()
{
    return TToolText::tr(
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
        "  5    with --fail-on-broken, when nothing above applies: a URL answered 400\n"
        "       or more, or not at all (the files are written all the same)\n"
        "  130  stopped by Ctrl+C (what was crawled is written)\n"
        "  129, 143  ended by SIGHUP, SIGTERM (what was crawled is written)\n");
}

QString TCrawlOptions::HelpText()
{
    // Each syntax is padded to 21 characters and followed by a space, so the help texts start in
    // column 22. leftJustified does not cut a longer syntax, which pushes that first line's text
    // further right. Continuation lines are indented by 22 spaces.
    constexpr qsizetype kColumn = 22; // where the options' texts start
    QString text = HelpIntro();
    const QList<TSetting>& all = TSettingsTable::All();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const TSetting& s = all.at(i);
        // A group title is written whenever the group differs from the previous entry's, so a
        // group split up in the table gets its title twice.
        if (i == 0 || all.at(i - 1).Group != s.Group)
            text += u'\n' + TSettingsTable::GroupTitle(s.Group) + QStringLiteral(":\n");
        QStringList lines = s.HelpText().split(u'\n');
        // The pattern note follows the last setting of each run of consecutive PatternList
        // settings.
        if (s.Type == TSettingType::PatternList && (i + 1 == all.size() || all.at(i + 1).Type != s.Type))
            lines += TSettingsTable::PatternNote().split(u'\n');
        text += (QStringLiteral("  ") + s.Syntax()).leftJustified(kColumn - 1) + u' ' + lines.constFirst() + u'\n';
        for (qsizetype k = 1; k < lines.size(); ++k)
            text += QString(kColumn, u' ') + lines.at(k) + u'\n';
    }
    text += u'\n';
    text += HelpClosing();
    return text;
}
