#include "tools/TCrawlOptions.h"

#include <QCommandLineParser>

bool TCrawlOptions::Parse(const QStringList& arguments, TCrawlOptions& options, QString& error)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption proxy(QStringLiteral("proxy"), QString(), QStringLiteral("URL"));
    const QCommandLineOption proxyPort(QStringLiteral("proxy-port"), QString(), QStringLiteral("N"));
    const QCommandLineOption noPriority(QStringLiteral("no-priority"));
    const QCommandLineOption noLastmod(QStringLiteral("no-lastmod"));
    const QCommandLineOption output(QStringLiteral("output"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption events(QStringLiteral("events"));
    parser.addOptions({help, proxy, proxyPort, noPriority, noLastmod, output, events});

    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    options = TCrawlOptions();
    if (parser.isSet(help)) {
        options.Help = true;
        return true;
    }
    for (const QCommandLineOption* single : {&proxy, &proxyPort, &output})
        if (parser.values(*single).size() > 1) {
            error = QStringLiteral("--%1 given more than once").arg(single->names().constFirst());
            return false;
        }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) {
        error = positional.isEmpty() ? QStringLiteral("no START_URL given")
                                     : QStringLiteral("more than one START_URL given");
        return false;
    }
    options.StartURL = positional.constFirst();
    if (parser.isSet(proxy)) {
        options.ProxyChecked = true;
        options.ProxyAddress = parser.value(proxy);
    }
    if (parser.isSet(proxyPort))
        options.ProxyPort = parser.value(proxyPort);
    options.Sitemap.priority = !parser.isSet(noPriority);
    options.Sitemap.lastmod = !parser.isSet(noLastmod);
    options.OutputPath = parser.value(output);
    options.Events = parser.isSet(events);
    if (parser.isSet(output) && options.OutputPath.isEmpty()) {
        error = QStringLiteral("--output needs a file name");
        return false;
    }
    if (options.Events && options.OutputPath == u"-") {
        error = QStringLiteral("--events and --output - both want standard output");
        return false;
    }
    return true;
}

QString TCrawlOptions::HelpText()
{
    return QStringLiteral(
        "Usage: lintrove-crawl [options] START_URL\n"
        "\n"
        "Crawls the site of START_URL exactly as the Lintrove window does (same engine, same\n"
        "start URL rules, same proxy rules) and writes the sitemap the window would save.\n"
        "\n"
        "Options:\n"
        "  --proxy URL      use an HTTP proxy; URL is read like the window's proxy address box:\n"
        "                   its scheme and host are used, an address without \"://\" means no proxy\n"
        "  --proxy-port N   the proxy's port, read like the window's port box: 8080 when absent\n"
        "                   or not a number; ignored without --proxy\n"
        "  --no-priority    leave <priority> out of the sitemap (the window's \"優先度を入れる\")\n"
        "  --no-lastmod     leave <lastmod> out of the sitemap (the window's \"最終更新日を入れる\")\n"
        "  --output FILE    write the sitemap to FILE once the crawl has ended; the file is\n"
        "                   replaced whole or not at all; \"-\" writes it to standard output\n"
        "  --events         print one JSON object per processed page on standard output:\n"
        "                   {\"c\":1,\"m\":3,\"connectErr\":false,\"url\":\"...\",\"pri\":\"1.0\",\n"
        "                    \"gmt\":\"...\",\"title\":\"...\"}\n"
        "                   c counts processed pages, m is the number of pages known so far, url\n"
        "                   is shown as the window's grid shows it (a password as ****)\n"
        "  -h, --help       this text\n"
        "\n"
        "The start URL is trimmed of blanks and control characters at both ends; it needs a\n"
        "scheme and a host. Only pages on its host are crawled, one at a time.\n"
        "\n"
        "While standard error is a terminal, a progress count and bar are shown there.\n"
        "Ctrl+C stops the crawl like the window's stop button: the page being fetched is still\n"
        "reported, then the sitemap of the pages crawled so far is written. A second Ctrl+C\n"
        "abandons the page being fetched; what was reported before is still written.\n"
        "Ctrl+C while the start URL is being probed ends the program at once.\n"
        "\n"
        "Exit status:\n"
        "  0  the crawl completed, or was stopped with Ctrl+C, and the sitemap was written\n"
        "  1  anything else: the sitemap could not be written, the crawl ended early through a\n"
        "     failure (the pages crawled until then are still written), or it was abandoned\n"
        "  2  bad arguments, or a start URL without scheme or host\n"
        "  3  the start URL did not answer (指定したURLに接続できません)\n");
}
