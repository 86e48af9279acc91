// lintrove-crawl as a program, against loopback servers: its arguments and their errors in both
// languages, the cause of each failure, where the sitemap goes (standard output, FIFOs, devices,
// files keeping their mode), split and gzip sets, the report and the event details, the page
// limit, patterns, signals, and a reader of the events that goes away.
#include "app/TCrawlReport.h"
#include "support/GatedServer.h"
#include "support/TestServer.h"
#include "support/ToolOutput.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

// The program under test is lintrove-crawl in the folder named by LINTROVE_BIN_DIR. initTestCase
// checks that it is executable before any test runs, so an unset variable fails there once and not
// in every row.
QString toolPath()
{
    return qEnvironmentVariable("LINTROVE_BIN_DIR") + QStringLiteral("/lintrove-crawl");
}

// Resolves files of the source tree under LINTROVE_SOURCE_DIR: the translation file that
// englishPhrases reads, and the schemas under tests/data that schemaErrors hands to xmllint.
QString sourcePath(const QString& relative)
{
    return qEnvironmentVariable("LINTROVE_SOURCE_DIR") + u'/' + relative;
}

// The two locales rows are run in, given to the child as LC_ALL by startTool. Most _data functions
// add an "en:" and a "ja:" row per case, and foreignText picks its check by comparing the locale
// with kJapanese.
const QByteArray kEnglish = "C.UTF-8";
const QByteArray kJapanese = "ja_JP.UTF-8";

// What a finished run left: the exit status as a shell would report it, the raw bytes of standard
// output, and standard error decoded as UTF-8. A run that never started, or did not end in time,
// keeps the defaults (-1 and empty), so every exit-code comparison on it fails.
struct ToolResult {
    int exitCode = -1; // 128 + the signal when a signal ended it
    QByteArray out;
    QString err;
};

// The child's environment: the system's without any locale variable, then entries ("NAME=VALUE").
QProcessEnvironment toolEnvironment(const QStringList& entries)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The four locale variables are removed so that the tester's own locale cannot choose the
    // language; only what entries sets does. localeChoosesTheLanguage relies on this when it sets
    // LANG or LC_MESSAGES alone.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    // Each entry is split at its first '=' only, so "TZ=CET-1CEST,M3.5.0,M10.5.0/3" keeps its
    // whole value. "LC_ALL=" inserts an empty value rather than nothing, which the row "empty
    // LC_ALL skipped" needs.
    for (const QString& entry : entries)
        env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    return env;
}

// Starts the child without waiting, for tests that must signal it or read it while it runs;
// runTool adds the waits. The locale goes in as LC_ALL, which outranks both LANG and LC_MESSAGES.
void startTool(QProcess& p, const QStringList& args, const QByteArray& locale = kEnglish)
{
    p.setProcessEnvironment(toolEnvironment({QStringLiteral("LC_ALL=") + QString::fromLatin1(locale)}));
    p.start(toolPath(), args);
}

// Waits two minutes by default. A run still going after that is killed, and the default ToolResult
// is returned, so a hang shows up as a failed comparison instead of a stuck test.
ToolResult finish(QProcess& p, int timeoutMs = 120000)
{
    ToolResult r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash exit is reported as 128 plus the signal, because QProcess gives the signal number as
    // exitCode in that case. A run ended by SIGINT (2) yields 130 and one ended by SIGTERM (15)
    // yields 143, as a shell's $? shows.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 128 + p.exitCode();
    // Both channels are read only after the process has ended. Tests that must see output while it
    // runs read it themselves with waitForEvents or waitForError, then append r.out or r.err to
    // what they already had.
    r.out = p.readAllStandardOutput();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Starts the tool and waits for it to end. A program that cannot be started returns the default
// ToolResult with exit code -1.
ToolResult runTool(const QStringList& args, const QByteArray& locale = kEnglish)
{
    QProcess p;
    startTool(p, args, locale);
    if (!p.waitForStarted())
        return {};
    return finish(p);
}

// Replaces the file's bytes. A non-empty mode is then applied; an empty one leaves the mode the
// umask gave. QVERIFY returns from this helper only, so a failure is recorded while the caller
// goes on.
void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions mode = {})
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    if (mode)
        QVERIFY(file.setPermissions(mode));
}

// The <loc> values of a sitemap or sitemap index, in order.
QStringList locs(const QByteArray& xml)
{
    QStringList result;
    QXmlStreamReader reader(xml);
    // Every start element named loc is read, whatever its parent. The same helper therefore serves
    // a urlset (page URLs) and a sitemapindex (part URLs); nesting is not checked.
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"loc")
            result.append(reader.readElementText());
    return result;
}

// Returns the name of the document's first element: "urlset" for a sitemap, "sitemapindex" for an
// index. The split tests use it to tell which of the two a file is.
QString rootElement(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    return reader.readNextStartElement() ? reader.name().toString() : QString();
}

// xmllint's verdict on a document against one of the protocol's schemas; empty when valid.
QString schemaErrors(const QByteArray& xml, const QString& xsd)
{
    QProcess p;
    // The document goes to xmllint on standard input ("-") with a schema from the source tree.
    // --noout keeps a valid document from being echoed, so only the exit status and standard error
    // matter.
    p.start(QStringLiteral("xmllint"), {"--noout", "--schema", sourcePath("tests/data/" + xsd), "-"});
    p.write(xml);
    p.closeWriteChannel();
    // A run longer than a minute returns an error text. The caller's QCOMPARE against an empty
    // string then fails with a reason instead of passing.
    if (!p.waitForFinished(60000))
        return QStringLiteral("xmllint did not finish");
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}

// Decompresses through the gzip program. Any failure, including bytes that are not gzip, returns
// the marker "<not gzip>", which then fails the callers' <loc> comparisons instead of reading as
// an empty document.
QByteArray gunzip(const QByteArray& bytes)
{
    QProcess p;
    p.start(QStringLiteral("gzip"), {"-dc"});
    p.write(bytes);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray("<not gzip>");
}

// RFC 4180 lines: fields split at commas, quotes undone; CR LF ends a record.
QList<QStringList> parseCsv(const QByteArray& bytes)
{
    QList<QStringList> records;
    const QString text = QString::fromUtf8(bytes);
    QStringList record;
    QString field;
    bool quoted = false;
    // Works as a state machine over characters. Inside quotes, a doubled quote is one quote and a
    // lone quote ends the quoting; outside, a comma ends a field and CR LF ends a record. Example:
    // a,"b,""c""" followed by CR LF gives one record, {a, b,"c"}.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            record.append(field);
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            record.append(field);
            records.append(record);
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // A last record that lacks CR LF is dropped with its field. reportAndEventDetails counts the
    // line endings separately, so that case does not go unseen there.
    return records;
}

// The English phrases of every message we own (runs of two or more words, option names left
// aside), from the source texts of the translation file; a Japanese run must show none of them.
QStringList englishPhrases()
{
    // Computed once per test process and kept. An empty result, for instance when the file cannot
    // be opened, is computed again on every call and fails initTestCase's check for more than 40
    // phrases.
    static QStringList phrases;
    if (!phrases.isEmpty())
        return phrases;
    QFile file(sourcePath("tools/translations/lintrove-crawl_ja.ts"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader reader(&file);
    // Matches two or more words of at least two ASCII letters, joined by single spaces. The
    // lookbehind keeps a word after a hyphen or a word character from starting a run. For
    // "--split-urls needs a whole number" only "whole number" is kept: the option name is skipped,
    // and the one-letter "a" breaks the run.
    static const QRegularExpression run(QStringLiteral("(?<![-\\w])[A-Za-z]{2,}(?: [A-Za-z]{2,})+"));
    while (!reader.atEnd()) {
        // Only <source> texts are read. The <translation> texts hold the Japanese wording the
        // check expects to see instead.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"source") {
            const QString source = reader.readElementText();
            for (auto m = run.globalMatch(source); m.hasNext();)
                phrases.append(m.next().captured());
        }
    }
    // Duplicates are removed so that foreignText tests each phrase once.
    phrases.removeDuplicates();
    return phrases;
}

// text is all in the run's language, as far as our own messages go.
QString foreignText(const QString& text, const QByteArray& locale)
{
    // Returns the first offending piece, or empty when there is none. In a Japanese run it returns
    // the first catalogue phrase the text contains; in any other run, the first character from
    // U+3000 up to U+FFEF, a range holding kana, CJK ideographs and full-width forms.
    if (locale == kJapanese) {
        for (const QString& phrase : englishPhrases())
            if (text.contains(phrase))
                return phrase;
        return QString();
    }
    for (QChar c : text)
        if (c.unicode() >= 0x3000 && c.unicode() < 0xFFF0)
            return QString(c);
    return QString();
}

// "/" linking to count pages "/p1.html" ...; returns the site's URLs in crawl order.
QStringList smallSite(TestServer& server, int count)
{
    // The root comes first, then /p1.html to /pN.html in link order. This is the order the tests
    // expect for the sitemap's <loc> values, the events and the report's rows.
    QStringList urls{server.Url()};
    std::string links;
    for (int i = 1; i <= count; ++i) {
        const std::string path = "/p" + std::to_string(i) + ".html";
        links += "<a href=\"" + path + "\">p</a>";
        // Every numbered page carries the same Last-Modified header, so their dates never vary
        // between runs.
        server.Route(path, TestRoute{200, {{"Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT"}},
                                     "<title>Page " + std::to_string(i) + "</title>"});
        urls.append(server.Url(QString::fromStdString(path)));
    }
    // The root is registered last, once all its links are known. The site has count + 1 URLs:
    // smallSite(server, 7) gives the eight URLs the split tests count on.
    server.Page("/", "<title>Top</title>" + links);
    return urls;
}

// Waits for the first event line on the process's standard output.
bool waitForEvents(QProcess& p, QByteArray& out, int lines)
{
    // Polls until out holds at least `lines` newlines or the process has ended. The result is true
    // only when the count was reached, so a process that exits early gives false. The bytes read
    // stay in out, for the caller to join with finish's r.out.
    return QTest::qWaitFor([&] {
        out += p.readAllStandardOutput();
        return out.count('\n') >= lines || p.state() == QProcess::NotRunning;
    }, 60000) && out.count('\n') >= lines;
}

bool waitForError(QProcess& p, QString& err, const QString& text)
{
    // Works the same way on standard error, accumulating into err until text appears. Because err
    // accumulates, a message split across two reads is still found.
    return QTest::qWaitFor([&] {
        err += QString::fromUtf8(p.readAllStandardError());
        return err.contains(text) || p.state() == QProcess::NotRunning;
    }, 60000) && err.contains(text);
}

QStringList entries(const QString& dir)
{
    // Returns the sorted names of everything in the folder, including special files such as FIFOs
    // and devices. A temporary the tool left behind therefore shows up as an extra name.
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    names.sort();
    return names;
}

} // namespace

// Each slot runs lintrove-crawl as a child process against a loopback server. A slot with a _data
// twin runs once per row, and most rows come in pairs, one English and one Japanese.
class TstToolCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void arguments_data();
    void arguments();
    void outputsThatAreOneFile_data();
    void outputsThatAreOneFile();
    void localeChoosesTheLanguage_data();
    void localeChoosesTheLanguage();
    void helpAndVersion_data();
    void helpAndVersion();
    void failureCauses_data();
    void failureCauses();
    void requestOptions_data();
    void requestOptions();
    void standardOutputIsTheDefault_data();
    void standardOutputIsTheDefault();
    void fifoWrittenInPlace();
    void characterDeviceWrittenInPlace_data();
    void characterDeviceWrittenInPlace();
    void writeFailures_data();
    void writeFailures();
    void regularFilesKeepTheirMode_data();
    void regularFilesKeepTheirMode();
    void splitGzipBaseUrl_data();
    void splitGzipBaseUrl();
    void killedWhileRenamingKeepsACompleteSet_data();
    void killedWhileRenamingKeepsACompleteSet();
    void overTheLimitsWithoutSplit_data();
    void overTheLimitsWithoutSplit();
    void reportAndEventDetails_data();
    void reportAndEventDetails();
    void reportCellsAreText();
    void pageLimit_data();
    void pageLimit();
    void lastmodZone_data();
    void lastmodZone();
    void summary_data();
    void summary();
    void patterns_data();
    void patterns();
    void patternAtItsLimit_data();
    void patternAtItsLimit();
    void stopWhileHarvesting_data();
    void stopWhileHarvesting();
    void interruptFinishesThePageInFlight();
    void secondInterruptAbandonsIt();
    void interruptEndsACrawlDelay_data();
    void interruptEndsACrawlDelay();
    void terminateAndHangUp_data();
    void terminateAndHangUp();
    void interruptWhileTheStartUrlIsChecked();
    void ignoredHangUpStaysIgnored();
    void signalEndsAWaitForAFifoReader();
    void readerGoesAway_data();
    void readerGoesAway();
};

void TstToolCli::initTestCase()
{
    // Checks run before any test. The program must exist at the configured path, and the phrase
    // list must be large enough for the Japanese-run checks to mean anything: with an empty list,
    // every Japanese run would pass foreignText trivially.
    QVERIFY2(QFileInfo(toolPath()).isExecutable(), qPrintable(toolPath()));
    QVERIFY(englishPhrases().size() > 40);
}

// Everything refused before a single request: each with its exit status and message, in both
// languages; the server stays untouched.
void TstToolCli::arguments_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QStringList>("args"); // "{url}": the server's start URL, "{dir}": a temporary folder
    QTest::addColumn<QString>("message");

    // Each case becomes two rows, "en: NAME" and "ja: NAME", with the same arguments. Each message
    // is a substring that must occur, so several cases give only the start or a telling part of
    // the text.
    struct Case {
        const char* name;
        QStringList args;
        QString english;
        QString japanese;
    };
    // Every case here exits with 2. The --header cases carry s3cret in the value, which
    // arguments() checks never reaches standard error. The "\nTry" endings show that a further
    // line follows those messages.
    const QList<Case> cases = {
        {"no start URL", {}, "no START_URL given", "START_URL が指定されていません"},
        {"two start URLs", {"{url}", "{url}"}, "more than one START_URL given", "START_URL が複数指定されています"},
        {"unknown option", {"--fast", "{url}"}, "unknown option --fast", "--fast というオプションはありません"},
        {"unknown short option", {"-z", "{url}"}, "unknown option -z", "-z というオプションはありません"},
        {"option without its value", {"{url}", "--output"}, "--output needs a value", "--output には値が必要です"},
        {"short option without its value", {"{url}", "-o"}, "-o needs a value", "-o には値が必要です"},
        {"value for a switch", {"--quiet=yes", "{url}"}, "--quiet takes no value", "--quiet には値を指定できません"},
        {"--output twice", {"-o", "{dir}/a", "--output", "{dir}/b", "{url}"}, "--output given more than once",
         "--output が複数回指定されています"},
        {"--output empty", {"--output", "", "{url}"}, "--output needs a file name", "--output にはファイル名が必要です"},
        {"events and sitemap both on stdout", {"-e", "-o", "-", "{url}"},
         "--events and --output - both want standard output", "--events と --output - の両方が標準出力を使おうとしています"},
        {"report and sitemap both on stdout", {"--report", "-", "{url}"},
         "--report - and the sitemap both want standard output", "--report - とサイトマップの両方が標準出力を使おうとしています"},
        {"report and events both on stdout", {"-e", "--report", "-", "{url}"},
         "--events and --report - both want standard output", "--events と --report - の両方が標準出力を使おうとしています"},
        {"report is the sitemap", {"-o", "{dir}/same", "--report", "{dir}/same", "{url}"},
         "--output and --report name the same file", "--output と --report に同じファイルが指定されています"},
        // Standard output is a pipe here: /dev/stdout and /proc/self/fd/1 are that pipe.
        {"sitemap on /dev/stdout, report on stdout", {"-o", "/dev/stdout", "--report", "-", "{url}"},
         "--output \"/dev/stdout\" and --report - write to the same file",
         "--output \"/dev/stdout\" と --report - が同じファイルに書き込もうとしています"},
        {"report on /dev/stdout, sitemap on stdout", {"--report", "/dev/stdout", "{url}"},
         "the sitemap on standard output and --report \"/dev/stdout\" write to the same file",
         "標準出力に書き出すサイトマップ と --report \"/dev/stdout\" が同じファイルに書き込もうとしています"},
        {"report on /proc/self/fd/1, events", {"-e", "-o", "{dir}/s.xml", "--report", "/proc/self/fd/1", "{url}"},
         "--report \"/proc/self/fd/1\" and --events (standard output) write to the same file",
         "--report \"/proc/self/fd/1\" と --events（標準出力） が同じファイルに書き込もうとしています"},
        {"events and sitemap on /dev/stdout", {"-e", "-o", "/dev/stdout", "{url}"},
         "--output \"/dev/stdout\" and --events (standard output) write to the same file",
         "--output \"/dev/stdout\" と --events（標準出力） が同じファイルに書き込もうとしています"},
        {"--split to stdout by default", {"--split", "{url}"}, "--split writes several files: it needs --output FILE",
         "--split は複数のファイルを書き出すため、--output FILE が必要です"},
        {"--split -o -", {"--split", "-o", "-", "{url}"}, "--split writes several files: it needs --output FILE",
         "--split は複数のファイルを書き出すため、--output FILE が必要です"},
        {"--split-urls 0", {"--split-urls", "0", "{url}"}, "--split-urls needs a whole number from 1 to 50000, not \"0\"",
         "--split-urls には 1 から 50000 までの整数を指定してください（\"0\" は使えません）"},
        {"--split-urls 50001", {"--split-urls", "50001", "{url}"}, "--split-urls needs a whole number from 1 to 50000",
         "--split-urls には 1 から 50000 までの整数"},
        {"--split-bytes not a number", {"--split-bytes", "1MB", "{url}"},
         "--split-bytes needs a whole number from 1 to 52428800, not \"1MB\"", "（\"1MB\" は使えません）"},
        {"--base-url ftp", {"--base-url", "ftp://example.com/", "{url}"},
         "--base-url needs an http or https URL with a host, not \"ftp://example.com/\"",
         "--base-url にはホストを含む http または https の URL を指定してください"},
        {"--base-url without host", {"--base-url", "maps/", "{url}"}, "--base-url needs an http or https URL with a host",
         "--base-url にはホストを含む http または https の URL を指定してください"},
        {"--base-url with a space", {"--base-url", "https://exa mple.com/maps/", "{url}"},
         "--base-url must not hold spaces or control characters: \"https://exa mple.com/maps/\"",
         "--base-url に空白や制御文字は使えません：\"https://exa mple.com/maps/\""},
        {"--base-url with a bad port", {"--base-url", "https://example.com:99999/", "{url}"},
         "--base-url has a port that is not a number from 1 to 65535: \"https://example.com:99999/\"",
         "--base-url のポートが 1 から 65535 までの数値ではありません：\"https://example.com:99999/\""},
        {"--base-url with port 0", {"--base-url", "https://example.com:0/", "{url}"},
         "--base-url has a port that is not a number from 1 to 65535", "--base-url のポートが 1 から 65535 までの数値ではありません"},
        {"--base-url with a bad host", {"--base-url", "https://exa<mple.com/", "{url}"},
         "--base-url has a host that is not valid: \"https://exa<mple.com/\"",
         "--base-url のホストが正しくありません：\"https://exa<mple.com/\""},
        {"--report empty", {"--report", "", "{url}"}, "--report needs a file name", "--report にはファイル名が必要です"},
        {"--max-pages 0", {"--max-pages", "0", "{url}"}, "--max-pages needs a whole number from 1 to 1000000000, not \"0\"",
         "--max-pages には 1 から 1000000000 までの整数"},
        {"--max-pages negative", {"--max-pages", "-5", "{url}"}, "--max-pages needs a whole number", "--max-pages には"},
        {"--max-pages too large", {"--max-pages", "99999999999999999999", "{url}"}, "--max-pages needs a whole number",
         "--max-pages には"},
        {"--max-depth -1", {"--max-depth", "-1", "{url}"}, "--max-depth needs a whole number from 0 to 1000000, not \"-1\"",
         "--max-depth には 0 から 1000000 までの整数"},
        {"--include invalid", {"--include", "(a", "{url}"}, "invalid pattern \"(a\" at offset 2: missing closing parenthesis",
         "正規表現 \"(a\" の位置 2 に誤りがあります：missing closing parenthesis"},
        {"--exclude invalid", {"--exclude", "[a", "{url}"}, "invalid pattern \"[a\" at offset 2: missing terminating ]",
         "正規表現 \"[a\" の位置 2 に誤りがあります"},
        {"--no-list invalid", {"--no-list", "a)", "{url}"}, "invalid pattern \"a)\" at offset 1: unmatched closing parenthesis",
         "正規表現 \"a)\" の位置 1 に誤りがあります"},
        {"--header without a colon", {"--header", "X-Token s3cret", "{url}"},
         "--header needs \"NAME: VALUE\", a colon after the name\nTry",
         "--header には「NAME: VALUE」のように名前の後にコロンを付けて指定してください\n"},
        {"--header with a line break", {"--header", "X-Token: s3cret\r\nX-Other: 1", "{url}"},
         "lintrove-crawl: --header \"X-Token\" holds a line break\nTry",
         "lintrove-crawl: --header \"X-Token\" に改行が含まれています\n"},
        {"--header with a blank in its name", {"--header", "X Token: s3cret", "{url}"},
         "--header has a name that is no header name: \"X Token\"\nTry",
         "--header の名前がヘッダー名として正しくありません：\"X Token\"\n"},
        {"--header without a name", {"--header", ": s3cret", "{url}"},
         "--header has a name that is no header name: \"\"", "--header の名前がヘッダー名として正しくありません：\"\""},
        {"--stylesheet blank", {"--stylesheet", " ", "{url}"}, "--stylesheet needs a text", "--stylesheet には文字列が必要です"},
        {"--user-agent blank", {"--user-agent", " ", "{url}"}, "--user-agent needs a text", "--user-agent には文字列が必要です"},
        {"--delay -1", {"--delay", "-1", "{url}"}, "--delay needs a whole number from 0 to 3600000, not \"-1\"",
         "--delay には 0 から 3600000 までの整数を指定してください（\"-1\" は使えません）"},
        {"--delay fraction", {"--delay", "1.5", "{url}"}, "--delay needs a whole number from 0 to 3600000, not \"1.5\"",
         "（\"1.5\" は使えません）"},
        {"--delay too long", {"--delay", "3600001", "{url}"}, "--delay needs a whole number", "--delay には"},
        {"--retries -1", {"--retries", "-1", "{url}"}, "--retries needs a whole number from 0 to 100, not \"-1\"",
         "--retries には 0 から 100 までの整数"},
        {"--retries 101", {"--retries", "101", "{url}"}, "--retries needs a whole number from 0 to 100", "--retries には"},
        {"--timeout 0", {"--timeout", "0", "{url}"}, "--timeout needs a whole number from 1 to 86400, not \"0\"",
         "--timeout には 1 から 86400 までの整数"},
        {"--timeout word", {"--timeout", "ten", "{url}"}, "--timeout needs a whole number from 1 to 86400, not \"ten\"",
         "（\"ten\" は使えません）"},
        {"--connections 0", {"--connections", "0", "{url}"}, "--connections needs a whole number from 1 to 16, not \"0\"",
         "--connections には 1 から 16 までの整数"},
        {"--connections 17", {"--connections", "17", "{url}"}, "--connections needs a whole number from 1 to 16, not \"17\"",
         "（\"17\" は使えません）"},
        {"--proxy-port alone", {"--proxy-port", "8080", "{url}"}, "--proxy-port needs --proxy", "--proxy-port には --proxy が必要です"},
        {"--resume alone", {"--resume", "{url}"}, "--resume needs --state FILE", "--resume には --state FILE が必要です"},
        // The sitemaps' URLs are not kept: a resumed table could not be rebuilt as it was.
        {"--resume with --from-sitemaps", {"--state", "{dir}/s.db", "--resume", "--from-sitemaps", "{url}"},
         "--resume cannot be combined with --from-sitemaps: crawl again without --resume",
         "--resume は --from-sitemaps と併用できません"},
        {"--lastmod-from content alone", {"--lastmod-from", "content", "{url}"}, "--lastmod-from content needs --state FILE",
         "--lastmod-from content には --state FILE が必要です"},
        {"--lastmod-from other", {"--lastmod-from", "mtime", "{url}"}, "--lastmod-from takes \"header\" or \"content\", not \"mtime\"",
         "（\"mtime\" は使えません）"},
        {"--proxy without scheme", {"--proxy", "127.0.0.1", "{url}"},
         "--proxy needs a scheme and a host, such as http://127.0.0.1, not \"127.0.0.1\"",
         "--proxy には http://127.0.0.1 のようにスキームとホストを指定してください（\"127.0.0.1\" は使えません）"},
        {"--proxy empty", {"--proxy", "", "{url}"}, "--proxy needs a scheme and a host", "--proxy には"},
        {"--proxy ftp", {"--proxy", "ftp://127.0.0.1", "{url}"}, "--proxy needs a scheme and a host", "--proxy には"},
        {"--proxy port 0", {"--proxy", "http://127.0.0.1:0", "{url}"},
         "--proxy has a port that is not a number from 1 to 65535: \"http://127.0.0.1:0\"",
         "--proxy のポートが 1 から 65535 までの数値ではありません：\"http://127.0.0.1:0\""},
        {"--proxy port 70000", {"--proxy", "http://127.0.0.1:70000", "{url}"}, "--proxy has a port that is not a number",
         "--proxy のポートが 1 から 65535 までの数値ではありません"},
        {"--proxy-port 65536", {"--proxy", "http://127.0.0.1", "--proxy-port", "65536", "{url}"},
         "--proxy-port needs a whole number from 1 to 65535, not \"65536\"", "--proxy-port には 1 から 65535 までの整数"},
        {"--proxy-port word", {"--proxy", "http://127.0.0.1", "--proxy-port", "http", "{url}"},
         "--proxy-port needs a whole number from 1 to 65535, not \"http\"", "（\"http\" は使えません）"},
        {"start URL without scheme", {"127.0.0.1/"}, "the start URL has no scheme, such as https://", "プロトコル フィールドが空です"},
        {"blank start URL", {" \t "}, "the start URL has no scheme, such as https://", "プロトコル フィールドが空です"},
        {"start URL without host", {"http:///a.html"}, "the start URL has no host", "ホスト フィールドが空です"},
        {"output in a missing folder", {"-o", "{dir}/no/such/folder/sitemap.xml", "{url}"},
         "cannot create file \"{dir}/no/such/folder/sitemap.xml\": no such file or folder",
         "ファイル \"{dir}/no/such/folder/sitemap.xml\" を作成できません。ファイルまたはフォルダーがありません"},
        {"output is a folder", {"-o", "{dir}", "{url}"}, "cannot create file \"{dir}\": it is a folder",
         "ファイル \"{dir}\" を作成できません。フォルダーです"},
        {"output under a file", {"-o", "{dir}/file/sitemap.xml", "{url}"},
         "cannot create file \"{dir}/file/sitemap.xml\": a part of the path is not a folder",
         "パスの途中にフォルダーでないものがあります"},
        {"gzip output in a missing folder", {"--gzip", "-o", "{dir}/none/sitemap.xml", "{url}"},
         "cannot create file \"{dir}/none/sitemap.xml.gz\"", "ファイル \"{dir}/none/sitemap.xml.gz\" を作成できません"},
        {"--ca-file missing", {"--ca-file", "{dir}/none.pem", "{url}"},
         "--ca-file cannot read \"{dir}/none.pem\": no such file or folder",
         "--ca-file のファイル \"{dir}/none.pem\" を読み込めません。ファイルまたはフォルダーがありません"},
        {"--ca-file a folder", {"--ca-file", "{dir}", "{url}"}, "--ca-file cannot read \"{dir}\": it is a folder",
         "--ca-file のファイル \"{dir}\" を読み込めません。フォルダーです"},
        {"--ca-file empty", {"--ca-file", "", "{url}"}, "--ca-file needs a file name", "--ca-file にはファイル名が必要です"},
        {"--lastmod-zone without minutes", {"--lastmod-zone", "+9", "{url}"},
         "--lastmod-zone needs local, utc, or an offset from -12:00 to +14:00 such as +09:00, not \"+9\"",
         "--lastmod-zone には local、utc、または +09:00 のような -12:00〜+14:00 の時差を指定してください（\"+9\" は使えません）"},
        {"--lastmod-zone beyond +14:00", {"--lastmod-zone=+14:30", "{url}"},
         "--lastmod-zone needs local, utc, or an offset from -12:00 to +14:00 such as +09:00, not \"+14:30\"",
         "（\"+14:30\" は使えません）"},
        {"report in a missing folder", {"-o", "{dir}/ok.xml", "--report", "{dir}/none/report.csv", "{url}"},
         "cannot create file \"{dir}/none/report.csv\": no such file or folder",
         "ファイル \"{dir}/none/report.csv\" を作成できません。"},
    };
    // Row names are formatted from the case's name. QTest needs them unique, and the two locale
    // prefixes keep them so as long as the case names are.
    for (const Case& c : cases) {
        QTest::addRow("en: %s", c.name) << kEnglish << c.args << c.english;
        QTest::addRow("ja: %s", c.name) << kJapanese << c.args << c.japanese;
    }
}

void TstToolCli::arguments()
{
    QFETCH(QByteArray, locale);
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // The server exists only to show that nothing was asked of it. Its URL replaces "{url}", and a
    // plain file named "file" is made first so that "{dir}/file/..." has a file in the middle of
    // its path.
    TestServer server;
    server.Page("/", "<title>T</title>");
    QTemporaryDir dir;
    writeFile(dir.filePath("file"), "a file");
    // Placeholders are filled in both the arguments and the expected message, so paths in the
    // message match the real temporary folder.
    for (QString& a : args)
        a.replace(QStringLiteral("{url}"), server.Url()).replace(QStringLiteral("{dir}"), dir.path());
    message.replace(QStringLiteral("{dir}"), dir.path());

    const ToolResult r = runTool(args, locale);
    // Status 2 marks a refused argument. The message must also begin with the program's name and a
    // colon.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(r.err.startsWith(QStringLiteral("lintrove-crawl: ")), qPrintable(r.err));
    QVERIFY2(!r.err.contains(u"s3cret"), qPrintable(r.err)); // a header's value may be a secret
    QVERIFY(r.out.isEmpty());
    const QString foreign = foreignText(r.err, locale);
    // foreignText finds an English phrase in a Japanese run or a Japanese character in an English
    // one. Its result is appended to the failure text, so a failure shows what leaked.
    QVERIFY2(foreign.isEmpty(), qPrintable(r.err + " | " + foreign));
    // A bad argument costs nothing: no request, no file left behind.
    QVERIFY(server.Requests().empty());
    // Only the file made before the run remains: no sitemap, report, state file or temporary was
    // created.
    QCOMPARE(entries(dir.path()), QStringList{"file"});
}

// Outputs that are one file through links or other spellings, or a file with the name of a split
// sitemap's part: refused before a single request, nothing written.
void TstToolCli::outputsThatAreOneFile_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QStringList>("args"); // "{dir}": a folder holding sitemap.xml, link.xml -> sitemap.xml,
                                           // dangling.xml -> new.xml and the folder sub
    QTest::addColumn<QString>("message");
    const QByteArray en = kEnglish;
    // The expected text names the paths as given, not as resolved. link.xml and sitemap.xml are
    // one file, and the message must quote both spellings.
    QTest::newRow("a link to the report") << en << QStringList{"-o", "{dir}/link.xml", "--report", "{dir}/sitemap.xml"}
                                          << "--output \"{dir}/link.xml\" and --report \"{dir}/sitemap.xml\" write to the same file";
    // dangling.xml points at new.xml, which does not exist. The tool must see the two as one file
    // before either is created.
    QTest::newRow("a link to a file not there yet")
        << en << QStringList{"-o", "{dir}/new.xml", "--report", "{dir}/dangling.xml"}
        << "--output \"{dir}/new.xml\" and --report \"{dir}/dangling.xml\" write to the same file";
    // sub/../new.xml and new.xml spell the same path; only the tail of the message is checked.
    QTest::newRow("another spelling") << en << QStringList{"-o", "{dir}/sub/../new.xml", "--report", "{dir}/new.xml"}
                                      << "the same file";
    // With --split, sm.xml's parts take names such as sm-1.xml, so a report by that name is
    // refused. The later rows show the same for a gzip part reached through another spelling, and
    // for sm-b2.xml.
    QTest::newRow("a part's name") << en << QStringList{"--split", "-o", "{dir}/sm.xml", "--report", "{dir}/sm-1.xml"}
                                   << "--report \"{dir}/sm-1.xml\" has the name of a part of the split sitemap --output \"{dir}/sm.xml\"";
    QTest::newRow("a part's name, gzip")
        << en << QStringList{"--split", "--gzip", "-o", "{dir}/sm.xml", "--report", "{dir}/sub/../sm-12.xml.gz"}
        << "has the name of a part of the split sitemap --output \"{dir}/sm.xml\"";
    QTest::newRow("a part's name, second set")
        << en << QStringList{"--split", "-o", "{dir}/sm.xml", "--report", "{dir}/sm-b2.xml"}
        << "has the name of a part of the split sitemap";
    QTest::newRow("ja: a part's name")
        << kJapanese << QStringList{"--split", "-o", "{dir}/sm.xml", "--report", "{dir}/sm-1.xml"}
        << "--report \"{dir}/sm-1.xml\" は分割したサイトマップ --output \"{dir}/sm.xml\" のファイルと同じ名前です";
}

void TstToolCli::outputsThatAreOneFile()
{
    QFETCH(QByteArray, locale);
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    TestServer server;
    server.Page("/", "<title>T</title>");
    QTemporaryDir dir;
    // sitemap.xml holds known bytes and is the target of link.xml. dangling.xml points at new.xml,
    // which is never created, and sub exists so that sub/.. resolves.
    writeFile(dir.filePath("sitemap.xml"), "old\n");
    QVERIFY(QFile::link(dir.filePath("sitemap.xml"), dir.filePath("link.xml")));
    QVERIFY(QFile::link(dir.filePath("new.xml"), dir.filePath("dangling.xml")));
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    // The listing is taken before the run and compared after it. A refused run must leave the same
    // names, and sitemap.xml's bytes, unchanged.
    const QStringList before = entries(dir.path());
    for (QString& a : args)
        a.replace(QStringLiteral("{dir}"), dir.path());
    message.replace(QStringLiteral("{dir}"), dir.path());
    // The start URL goes last, after the options, as in every run in this suite.
    const ToolResult r = runTool(args + QStringList{server.Url()}, locale);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY2(foreignText(r.err, locale).isEmpty(), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY(server.Requests().empty());
    QCOMPARE(entries(dir.path()), before);
    QCOMPARE(readFile(dir.filePath("sitemap.xml")), QByteArray("old\n"));
}

void TstToolCli::localeChoosesTheLanguage_data()
{
    // The rows encode this precedence: a non-empty LC_ALL beats LC_MESSAGES, which beats LANG, and
    // an empty LC_ALL counts as unset. Japanese is chosen for ja and for ja_JP in any encoding,
    // but not for a code that merely begins with ja, such as jam.
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<bool>("japanese");
    QTest::newRow("nothing set") << QStringList() << false;
    QTest::newRow("LC_ALL ja") << QStringList{"LC_ALL=ja_JP.UTF-8"} << true;
    QTest::newRow("LC_ALL ja, EUC") << QStringList{"LC_ALL=ja_JP.eucJP"} << true;
    QTest::newRow("LC_ALL plain ja") << QStringList{"LC_ALL=ja"} << true;
    QTest::newRow("LC_MESSAGES ja") << QStringList{"LC_MESSAGES=ja_JP.UTF-8"} << true;
    QTest::newRow("LANG ja") << QStringList{"LANG=ja_JP.UTF-8"} << true;
    QTest::newRow("LC_ALL over LANG") << QStringList{"LC_ALL=en_US.UTF-8", "LANG=ja_JP.UTF-8"} << false;
    QTest::newRow("LC_ALL over LC_MESSAGES") << QStringList{"LC_ALL=C", "LC_MESSAGES=ja_JP.UTF-8"} << false;
    QTest::newRow("LC_MESSAGES over LANG") << QStringList{"LC_MESSAGES=C.UTF-8", "LANG=ja_JP.UTF-8"} << false;
    QTest::newRow("empty LC_ALL skipped") << QStringList{"LC_ALL=", "LANG=ja_JP.UTF-8"} << true;
    QTest::newRow("another language") << QStringList{"LANG=de_DE.UTF-8"} << false;
    QTest::newRow("not ja, starts like it") << QStringList{"LANG=jam_JM.UTF-8"} << false;
}

void TstToolCli::localeChoosesTheLanguage()
{
    QFETCH(QStringList, env);
    QFETCH(bool, japanese);
    QProcess p;
    // toolEnvironment is called directly because startTool would set LC_ALL and hide the
    // precedence under test.
    p.setProcessEnvironment(toolEnvironment(env));
    // No arguments at all: the shortest way to get a message (the missing START_URL) with exit
    // code 2.
    p.start(toolPath(), QStringList());
    const ToolResult r = finish(p);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(japanese ? QStringLiteral("START_URL が指定されていません") : QStringLiteral("no START_URL given")),
             qPrintable(r.err));
}

void TstToolCli::helpAndVersion_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::newRow("en") << kEnglish;
    QTest::newRow("ja") << kJapanese;
}

void TstToolCli::helpAndVersion()
{
    QFETCH(QByteArray, locale);
    // --help must exit with 0 and leave standard error empty; its text goes to standard output.
    const ToolResult help = runTool({"--help"}, locale);
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.err.isEmpty());
    const QString text = QString::fromUtf8(help.out);
    // Each option spelling, both signal names and the statuses 130 and 143 must appear verbatim.
    // "--split " ends in a space so that --split-urls alone cannot satisfy it.
    for (const char* option :
         {"-o, --output FILE", "--no-priority", "--no-lastmod", "--split ", "--split-urls N", "--split-bytes N",
          "--base-url URL", "--gzip", "--stylesheet URL", "--hreflang", "--images", "--max-pages N", "--max-depth N", "--include REGEX", "--exclude REGEX", "--no-list REGEX",
          "--from-sitemaps", "--user-agent TEXT", "--header \"NAME: VALUE\"", "--delay MS", "--retries N", "--timeout SECONDS", "--connections N", "--proxy URL",
          "--proxy-port N", "--no-compression", "--ca-file FILE", "--indexable", "-e, --events", "--report FILE", "--fail-on-broken", "-q, --quiet", "-h, --help", "--version",
          "Ctrl+C", "SIGTERM", "130", "143"})
        QVERIFY2(text.contains(QLatin1String(option)), option);
    // In a Japanese run the help may keep option names in English but must contain no catalogue
    // phrase; in an English run it must contain no Japanese character.
    const QString foreign = foreignText(text, locale);
    QVERIFY2(foreign.isEmpty(), qPrintable(foreign));
    // Fits a terminal of 80 columns, a Japanese character taking two.
    for (const QString& line : text.split(u'\n')) {
        int columns = 0;
        for (QChar c : line)
            columns += (c.unicode() >= 0x1100 && c.unicode() <= 0x115F) || (c.unicode() >= 0x2E80 && c.unicode() <= 0xA4CF)
                    || (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3) || (c.unicode() >= 0xF900 && c.unicode() <= 0xFAFF)
                    || (c.unicode() >= 0xFF00 && c.unicode() <= 0xFF60) || (c.unicode() >= 0xFFE0 && c.unicode() <= 0xFFE6)
                ? 2
                : 1;
        QVERIFY2(columns < 80, qPrintable(line));
    }
    // -h must print, byte for byte, the same text as --help.
    QCOMPARE(runTool({"-h"}, locale).out, help.out);

    const ToolResult version = runTool({"--version"}, locale);
    QCOMPARE(version.exitCode, 0);
    QVERIFY(version.err.isEmpty());
    // The version output must be the program name, a space, two or three dot-separated numbers and
    // one newline, with nothing else.
    QVERIFY2(QRegularExpression(QStringLiteral("^lintrove-crawl \\d+\\.\\d+(\\.\\d+)?\\n$")).match(QString::fromUtf8(version.out)).hasMatch(),
             version.out.constData());
}

// Each way the start URL can fail, named on standard error; the old file is left byte for byte.
void TstToolCli::failureCauses_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("messages");
    // Each case names a setup that failureCauses selects by kind, with the exit status and
    // fragments that must all appear. Status 3 means the start URL could not be reached; 4 means
    // it answered but nothing can be listed.
    struct Case {
        const char* name;
        int code;
        QStringList english;
        QStringList japanese;
    };
    // The "robots answers 503" case expects two messages: a warning that every page counts as
    // disallowed, then the same final message as "robots disallows".
    const QList<Case> cases = {
        {"refused", 3, {"cannot connect to the start URL: the connection was refused ("},
         {"指定したURLに接続できません（接続が拒否されました ("}},
        {"ftp", 3, {"cannot connect to the start URL: only http and https URLs can be crawled"},
         {"指定したURLに接続できません（クロールできるのは http と https の URL だけです"}},
        {"self-signed", 3, {"cannot connect to the start URL: the server's TLS certificate could not be verified (", "certificate"},
         {"指定したURLに接続できません（サーバーの TLS 証明書を検証できませんでした (", "certificate"}},
        {"private authority, not trusted", 3,
         {"cannot connect to the start URL: the server's TLS certificate could not be verified (", "certificate"},
         {"指定したURLに接続できません（サーバーの TLS 証明書を検証できませんでした (", "certificate"}},
        {"proxy refuses", 3, {"cannot connect to the start URL: the proxy failed ("},
         {"指定したURLに接続できません（プロキシで失敗しました ("}},
        {"proxy refuses the tunnel", 3, {"cannot connect to the start URL: the proxy failed ("},
         {"指定したURLに接続できません（プロキシで失敗しました ("}},
        {"no answer", 3, {"cannot connect to the start URL: no answer in time"},
         {"指定したURLに接続できません（時間内に応答がありませんでした"}},
        {"404", 4, {"nothing to list: the start URL answered 404; the file was left as it was"},
         {"サイトマップに載せるものがありません：指定したURLの応答は 404 でした。ファイルは元のままです"}},
        {"500", 4, {"nothing to list: the start URL answered 500; the file was left as it was"},
         {"指定したURLの応答は 500 でした"}},
        {"noindex", 4,
         {"nothing to list: no page that was fetched can be listed (the most common reason: 1 marked noindex); "
          "the file was left as it was"},
         {"サイトマップに載せるものがありません：取得したページに載せられるものがありませんでした"
          "（最も多い理由：noindex の指定 1 件）。ファイルは元のままです"}},
        {"robots disallows", 4, {"nothing to list: robots.txt disallows the start URL; the file was left as it was"},
         {"サイトマップに載せるものがありません：robots.txt が指定したURLを禁止しています。ファイルは元のままです"}},
        {"robots answers 503", 4,
         {"robots.txt could not be read (it answered 503): every page counts as disallowed",
          "nothing to list: robots.txt disallows the start URL; the file was left as it was"},
         {"robots.txt を読み込めませんでした（", "robots.txt が指定したURLを禁止しています。ファイルは元のままです"}},
    };
    for (const Case& c : cases) {
        QTest::addRow("en: %s", c.name) << kEnglish << QString::fromLatin1(c.name) << c.code << c.english;
        QTest::addRow("ja: %s", c.name) << kJapanese << QString::fromLatin1(c.name) << c.code << c.japanese;
    }
}

void TstToolCli::failureCauses()
{
    QFETCH(QByteArray, locale);
    QFETCH(QString, kind);
    QFETCH(int, exitCode);
    QFETCH(QStringList, messages);

    QTemporaryDir dir;
    std::atomic<bool> done{false}; // lets a silent server's script end before the server goes
    // At most one of the two servers is made. The refused, ftp and "proxy refuses" cases need
    // neither; they point at a loopback port on which nothing listens.
    std::unique_ptr<TestServer> server;
    std::unique_ptr<RawServer> raw;
    // The guard sets done on every way out, a failed QCOMPARE included. Being declared after raw,
    // it runs before raw is destroyed, so the silent handler stops within 50 ms and the server can
    // go.
    auto release = qScopeGuard([&] { done = true; });
    const int closed = ClosedLoopbackPort();
    QStringList args;
    if (kind == u"refused") {
        args = {QStringLiteral("http://127.0.0.1:%1/").arg(closed)};
    } else if (kind == u"ftp") {
        args = {QStringLiteral("ftp://127.0.0.1:%1/").arg(closed)};
    } else if (kind == u"self-signed") {
        // A certificate made for this run and signed by no authority the tool trusts, so
        // verification fails.
        const auto [cert, key] = TestServer::MakeCertificate(dir.path());
        server = std::make_unique<TestServer>(cert, key);
        server->Page("/", "<title>T</title>");
        args = {server->Url()};
    } else if (kind == u"private authority, not trusted") {
        // Signed by the test authority, but no --ca-file is given here. requestOptions shows the
        // same kind of server accepted once that authority's file is passed.
        const auto [cert, key] = TestServer::CaSignedCertificate();
        server = std::make_unique<TestServer>(cert, key);
        server->Page("/", "<title>T</title>");
        args = {QStringLiteral("https://127.0.0.1:%1/").arg(server->Port())};
    } else if (kind == u"proxy refuses") {
        // The proxy is the closed port, so the failure is the proxy's and not that of the start
        // URL's host.
        args = {"--proxy", QStringLiteral("http://127.0.0.1:%1").arg(closed), "http://127.0.0.1/"};
    } else if (kind == u"proxy refuses the tunnel") {
        // A raw server that answers every request with 403, including the CONNECT that asks for a
        // tunnel to an https start URL.
        raw = std::make_unique<RawServer>([](int fd, const std::string&) {
            RawServer::Send(fd, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        });
        // --proxy-port supplies the port the proxy URL lacks. The target is https on the closed
        // port, so only the proxy's answer is ever involved.
        args = {"--proxy", "http://127.0.0.1", "--proxy-port", QString::number(raw->Port()),
                QStringLiteral("https://localhost:%1/").arg(closed)};
    } else if (kind == u"no answer") {
        // Takes the request and says nothing, until the test ends.
        raw = std::make_unique<RawServer>([&done](int, const std::string&) {
            // At most 600 naps of 50 ms, 30 s in all, so the handler ends even if done is never
            // set. --timeout 1 makes the tool give up long before that.
            for (int i = 0; i < 600 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        });
        args = {"--timeout", "1", raw->Url()};
    } else {
        server = std::make_unique<TestServer>();
        // The remaining kinds share a plain server. For 404 and 500 the start URL itself answers
        // with that status; noindex marks the start page; the others serve a page that links
        // a.html, with robots.txt set for the two robots cases.
        if (kind == u"404")
            server->Route("/", TestRoute{404, {}, "<title>Not here</title><a href=\"a.html\">a</a>"});
        else if (kind == u"500")
            server->Route("/", TestRoute{500, {}, "<title>Broken</title>"});
        else if (kind == u"noindex")
            server->Page("/", "<meta name=\"robots\" content=\"noindex, nofollow\"><title>T</title>");
        else
            server->Page("/", "<title>T</title><a href=\"a.html\">a</a>");
        if (kind == u"robots disallows")
            server->Route("/robots.txt", TestRoute{200, {}, "User-agent: *\nDisallow: /\n", "text/plain"});
        else if (kind == u"robots answers 503")
            server->Route("/robots.txt", TestRoute{503, {}, "busy", "text/plain"});
        server->Page("/a.html", "<title>A</title>");
        args = {server->Url()};
        // --indexable is added for every kind except 404 and 500. With it, a noindex page is left
        // out, so nothing can be listed and the run ends with 4.
        if (kind != u"404" && kind != u"500")
            args.prepend("--indexable");
    }

    const QString path = dir.filePath("sitemap.xml");
    const QString report = dir.filePath("report.csv");
    // The old sitemap and report get known bytes and the sitemap gets mode 0640, so the checks
    // below can show that both were left exactly as they were.
    writeFile(path, "old sitemap\n");
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    writeFile(report, "old report\n");
    const QStringList before = entries(dir.path());
    const ToolResult r = runTool(QStringList{"-o", path, "--report", report} + args, locale);
    QCOMPARE(r.exitCode, exitCode);
    for (const QString& message : messages)
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    const QString foreign = foreignText(r.err, locale);
    QVERIFY2(foreign.isEmpty(), qPrintable(r.err + " | " + foreign));
    QVERIFY(r.out.isEmpty());
    QCOMPARE(readFile(path), QByteArray("old sitemap\n"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Only the permission bits are compared, with the file type masked off.
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(entries(dir.path()), before); // no temporary left
    if (exitCode == 3)
        QCOMPARE(readFile(report), QByteArray("old report\n")); // a run that never started changes nothing
    if (kind.startsWith(u"robots")) {
        // The start URL had its probe, and nothing after it.
        QCOMPARE(server->Count("GET", "/"), 0);
        QCOMPARE(server->Count("GET", "/a.html"), 0);
        // The report is still written when nothing is listed. It holds the header and one row for
        // the start URL, whose column 7 (reason) is robots.
        const QList<QStringList> lines = parseCsv(readFile(report));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(1).at(0), server->Url());
        QCOMPARE(lines.at(1).at(7), u"robots"_qs);
    }
}

// What the options of the requests change on the wire: compressed answers are asked for unless
// --no-compression, and --ca-file trusts a private authority; the sitemap is the same.
void TstToolCli::requestOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("acceptEncoding");
    // Columns: extra arguments; whether the server speaks TLS; whether every request must carry
    // Accept-Encoding. "{ca}" becomes the test authority's file.
    QTest::newRow("by default") << QStringList() << false << true;
    QTest::newRow("--no-compression") << QStringList{"--no-compression"} << false << false;
    QTest::newRow("--ca-file, https") << QStringList{"--ca-file", "{ca}"} << true << true;
}

void TstToolCli::requestOptions()
{
    QFETCH(QStringList, args);
    QFETCH(bool, tls);
    QFETCH(bool, acceptEncoding);
    std::unique_ptr<TestServer> server;
    if (tls) {
        const auto [cert, key] = TestServer::CaSignedCertificate();
        server = std::make_unique<TestServer>(cert, key);
    } else {
        server = std::make_unique<TestServer>();
    }
    // The server compresses what it sends, and each page is padded with 4000 spaces.
    server->Compress(true);
    server->Page("/", "<title>T</title><a href=\"a.html\">a</a>" + std::string(4000, ' '));
    server->Page("/a.html", "<title>A</title>" + std::string(4000, ' '));
    const QString start = tls ? QStringLiteral("https://127.0.0.1:%1/").arg(server->Port()) : server->Url();
    for (QString& a : args)
        a.replace(QStringLiteral("{ca}"), TestServer::TestCaFile());
    // --no-lastmod keeps dates out of the sitemap; only a.html's <loc> is then looked for, under
    // the start URL that was used.
    const ToolResult r = runTool(args << QStringLiteral("--no-lastmod") << start);
    QCOMPARE(r.exitCode, 0);
    const QString sitemap = QString::fromUtf8(r.out);
    QVERIFY2(sitemap.contains(QStringLiteral("<loc>%1a.html</loc>").arg(start)), qPrintable(sitemap));
    const std::vector<TestRequest> requests = server->Requests();
    QCOMPARE(requests.size(), size_t(2 + 1)); // the check (HEAD) and two pages
    // Accept-Encoding is counted on every request, the HEAD included, under its lower-case name:
    // exactly one copy unless --no-compression is given, then none.
    for (const TestRequest& request : requests)
        QVERIFY2(request.headers.count("accept-encoding") == (acceptEncoding ? 1u : 0u), request.path.c_str());
}

void TstToolCli::standardOutputIsTheDefault_data()
{
    // Columns: the flags, then whether the sitemap and the events are expected on standard output,
    // and whether the file "{file}" is expected. In the -e row the sitemap is expected neither on
    // standard output nor at that path.
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("sitemapOnStdout");
    QTest::addColumn<bool>("eventsOnStdout");
    QTest::addColumn<bool>("file");
    QTest::newRow("nothing asked: the sitemap") << QStringList() << true << false << false;
    QTest::newRow("-o -") << QStringList{"-o", "-"} << true << false << false;
    QTest::newRow("--output=-") << QStringList{"--output=-"} << true << false << false;
    QTest::newRow("-o /dev/stdout") << QStringList{"-o", "/dev/stdout"} << true << false << false;
    QTest::newRow("-e: events only") << QStringList{"-e"} << false << true << false;
    QTest::newRow("-o FILE") << QStringList{"-o", "{file}"} << false << false << true;
    QTest::newRow("-e -o FILE") << QStringList{"-e", "-o", "{file}"} << false << true << true;
    QTest::newRow("--report FILE: sitemap still on stdout") << QStringList{"--report", "{dir}/r.csv"} << true << false << false;
}

void TstToolCli::standardOutputIsTheDefault()
{
    QFETCH(QStringList, flags);
    QFETCH(bool, sitemapOnStdout);
    QFETCH(bool, eventsOnStdout);
    QFETCH(bool, file);
    TestServer server;
    const QStringList urls = smallSite(server, 2);
    QTemporaryDir dir;
    const QString path = dir.filePath("sitemap.xml");
    for (QString& f : flags)
        f.replace(QStringLiteral("{file}"), path).replace(QStringLiteral("{dir}"), dir.path());
    // -q must leave standard error empty, which is checked, so any message at all fails the row.
    const ToolResult r = runTool(QStringList{"-q"} + flags + QStringList{server.Url()});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    if (sitemapOnStdout) {
        QVERIFY(r.out.startsWith("<?xml"));
        QCOMPARE(locs(r.out), urls);
    }
    if (eventsOnStdout) {
        // parseEvents from the support code turns the lines into objects. smallSite(server, 2)
        // makes three URLs, so three non-empty events are expected.
        const QList<QJsonObject> events = parseEvents(r.out);
        QCOMPARE(events.size(), 3);
        for (const QJsonObject& e : events)
            QVERIFY(!e.isEmpty());
    }
    // With the sitemap in a file and no events, standard output must stay empty.
    if (!sitemapOnStdout && !eventsOnStdout)
        QVERIFY(r.out.isEmpty());
    QCOMPARE(QFile::exists(path), file);
    if (file)
        QCOMPARE(locs(readFile(path)), urls);
}

void TstToolCli::fifoWrittenInPlace()
{
    TestServer server;
    const QStringList urls = smallSite(server, 2);
    QTemporaryDir dir;
    const QString fifo = dir.filePath("sitemap.fifo");
    // A FIFO takes the sitemap's place: the tool must write into it rather than replace it with a
    // renamed file.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);

    QByteArray received;
    // The reader opens the FIFO, which blocks until a writer opens it, then reads to end of file.
    // It must start before runTool, which blocks until the tool exits, because the tool's own open
    // blocks until there is a reader.
    std::thread reader([&] {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY);
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            received.append(buf, n);
        ::close(fd);
    });
    // With --gzip the compressed stream goes into the FIFO itself, under its own name, with no .gz
    // file beside it.
    const ToolResult r = runTool({"-q", "-o", fifo, "--gzip", server.Url()});
    // Should the program never have opened the FIFO, the reader is let go.
    const int unblock = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0)
        ::close(unblock);
    // received is read only after join, which makes the thread's appends visible to this one.
    reader.join();
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    QCOMPARE(locs(gunzip(received)), urls);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    // Still a FIFO afterwards, and the only entry: no temporary and no .gz file.
    QVERIFY(S_ISFIFO(st.st_mode));
    QCOMPARE(entries(dir.path()), QStringList{"sitemap.fifo"});
}

void TstToolCli::characterDeviceWrittenInPlace_data()
{
    QTest::addColumn<QStringList>("flags");
    // Each row writes to a character device: the sitemap plain, gzipped or split into one
    // document, or the report; "{device}" stands for the device's path.
    QTest::newRow("plain") << QStringList();
    QTest::newRow("--gzip: no .gz beside it") << QStringList{"--gzip"};
    QTest::newRow("--split: one document") << QStringList{"--split", "--split-urls", "1"};
    QTest::newRow("as the report") << QStringList{"--report", "{device}"};
}

void TstToolCli::characterDeviceWrittenInPlace()
{
    QFETCH(QStringList, flags);
    TestServer server;
    smallSite(server, 2);
    QTemporaryDir dir;
    const QString device = dir.filePath("null");
    // Making a character device needs privileges the test may lack; without them the row is
    // skipped.
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        QSKIP("mknod needs root");
    for (QString& f : flags)
        f.replace(QStringLiteral("{device}"), device);
    // In the report row the sitemap goes to a regular file, which must then exist beside the
    // device.
    const bool toReport = flags.contains(device);
    const QString sitemap = toReport ? dir.filePath("sitemap.xml") : device;
    const ToolResult r = runTool(QStringList{"-q"} + flags + QStringList{"-o", sitemap, server.Url()});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    struct stat st {};
    // lstat, not stat: the name must still be a character device itself, with the same device
    // numbers, not a file that replaced it.
    QCOMPARE(::lstat(QFile::encodeName(device).constData(), &st), 0);
    QVERIFY(S_ISCHR(st.st_mode));
    QCOMPARE(st.st_rdev, makedev(1, 3));
    // Nothing is written beside the device: no .gz name in the gzip row, no parts or index in the
    // split row.
    QCOMPARE(entries(dir.path()), (toReport ? QStringList{"null", "sitemap.xml"} : QStringList{"null"}));
}

// A file that cannot be written once the crawl has run: exit 1 with the reason; the other file
// is still written.
void TstToolCli::writeFailures_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<bool>("sitemapFails");
    QTest::addColumn<QString>("message");
    // Columns: the locale; whether the sitemap (true) or the report (false) is the file that
    // cannot be written; the message, with "{full}" for the device's path.
    QTest::newRow("en: sitemap") << kEnglish << true << "cannot write file \"{full}\": no space left on the device";
    QTest::newRow("ja: sitemap") << kJapanese << true << "ストリームへの書き込みエラー（\"{full}\"：デバイスに空き領域がありません）";
    QTest::newRow("en: report") << kEnglish << false << "cannot write file \"{full}\": no space left on the device";
}

void TstToolCli::writeFailures()
{
    QFETCH(QByteArray, locale);
    QFETCH(bool, sitemapFails);
    QFETCH(QString, message);
    TestServer server;
    const QStringList urls = smallSite(server, 2);
    QTemporaryDir dir;
    const QString full = dir.filePath("full"); // every write fails: no space left
    if (::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        QSKIP("mknod needs root");
    message.replace(QStringLiteral("{full}"), full);
    // The failing device takes one role and a regular file in the folder takes the other.
    const QString sitemap = sitemapFails ? full : dir.filePath("sitemap.xml");
    const QString report = sitemapFails ? dir.filePath("report.csv") : full;
    const ToolResult r = runTool({"-o", sitemap, "--report", report, server.Url()}, locale);
    // Exit 1 is the status for this failure after the crawl, distinct from the 2 of a refused
    // argument.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(foreignText(r.err, locale).isEmpty());
    // When the sitemap fails, the report still holds its header and one row per URL, three in all;
    // when the report fails, the sitemap still lists every URL.
    if (sitemapFails)
        QCOMPARE(parseCsv(readFile(report)).size(), 4);
    else
        QCOMPARE(locs(readFile(sitemap)), urls);
}

void TstToolCli::regularFilesKeepTheirMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("symlink");
    // Each row's mode differs in its group and other bits. The last row writes through a link to a
    // file of mode 0640.
    QTest::newRow("0600") << 0600 << false;
    QTest::newRow("0644") << 0644 << false;
    QTest::newRow("0604") << 0604 << false;
    QTest::newRow("0640 through a link") << 0640 << true;
}

void TstToolCli::regularFilesKeepTheirMode()
{
    QFETCH(int, mode);
    QFETCH(bool, symlink);
    TestServer server;
    const QStringList urls = smallSite(server, 2);
    QTemporaryDir dir;
    const QString target = dir.filePath("real.xml");
    const QString report = dir.filePath("report.csv");
    // Both files exist first, with old bytes and the row's mode, set by chmod so that the umask
    // plays no part.
    for (const QString& path : {target, report}) {
        writeFile(path, "old\n");
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    }
    // In the link row, -o names link.xml, which points at real.xml; the mode and inode checks are
    // made on real.xml.
    QString path = target;
    if (symlink) {
        path = dir.filePath("link.xml");
        QVERIFY(QFile::link(target, path));
    }
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);
    const ToolResult r = runTool({"-o", path, "--report", report, server.Url()});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(locs(readFile(path)), urls);
    // The report must begin with the header bytes TCrawlReport provides, so this check follows any
    // change to the header.
    QVERIFY(readFile(report).startsWith(TCrawlReport::HeaderBytes()));
    // stat follows links, so in the link row this reads real.xml's mode. The report's mode must be
    // kept too.
    for (const QString& p : {target, report}) {
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(p).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), mode);
    }
    // Replaced by a rename, not rewritten where readers could see half of it.
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
    // A different inode shows that a new file took the name.
    QVERIFY(after.st_ino != before.st_ino);
    // The link is still a link: the new file took its target's place, not the link's.
    QCOMPARE(QFileInfo(path).isSymLink(), symlink);
    QCOMPARE(entries(dir.path()), (symlink ? QStringList{"link.xml", "real.xml", "report.csv"}
                                           : QStringList{"real.xml", "report.csv"}));
}

// Split sets, gzip and the base URL through the command line, each file checked with the
// protocol's schemas.
void TstToolCli::splitGzipBaseUrl_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("base"); // the index's <loc> prefix; "{root}": the site's root
    QTest::addColumn<int>("maxBytes"); // each part at most; 0: not checked
    // Eight URLs at three a part give three parts, holding 3, 3 and 2 URLs, named sitemap-1.xml to
    // sitemap-3.xml beside the index sitemap.xml.
    const QStringList three{"sitemap-1.xml", "sitemap-2.xml", "sitemap-3.xml", "sitemap.xml"};
    // Within the limits, --split writes one plain sitemap and no index.
    QTest::newRow("within the limits: one file") << QStringList{"--split"} << QStringList{"sitemap.xml"} << QString() << 0;
    QTest::newRow("3 URLs a part") << QStringList{"--split", "--split-urls", "3"} << three << "{root}" << 0;
    // --base-url is given without a trailing slash, yet the index's <loc> values must start with
    // it followed by a slash.
    QTest::newRow("3 URLs a part, base URL")
        << QStringList{"--split", "--split-urls", "3", "--base-url", "https://cdn.example.com/maps"} << three
        << "https://cdn.example.com/maps/" << 0;
    QTest::newRow("3 URLs a part, gzip")
        << QStringList{"--split", "--split-urls", "3", "--gzip"}
        << QStringList{"sitemap-1.xml.gz", "sitemap-2.xml.gz", "sitemap-3.xml.gz", "sitemap.xml.gz"} << "{root}" << 0;
    // With a byte limit the tool decides how many parts there are, so files stays empty and is not
    // compared. Each part must then be at most 600 bytes, and --no-lastmod keeps dates out of the
    // parts.
    QTest::newRow("600 bytes a part") << QStringList{"--split", "--split-bytes", "600", "--no-lastmod"}
                                      << QStringList() << "{root}" << 600;
    QTest::newRow("gzip alone") << QStringList{"--gzip"} << QStringList{"sitemap.xml.gz"} << QString() << 0;
}

void TstToolCli::splitGzipBaseUrl()
{
    // xmllint validates every file against the schemas; without it the row is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        QSKIP("xmllint is not installed");
    QFETCH(QStringList, flags);
    QFETCH(QStringList, files);
    QFETCH(QString, base);
    QFETCH(int, maxBytes);
    TestServer server;
    const QStringList urls = smallSite(server, 7); // eight URLs
    base.replace(QStringLiteral("{root}"), server.Url());
    QTemporaryDir dir;
    const ToolResult r = runTool(QStringList{"-q"} + flags + QStringList{"-o", dir.filePath("sitemap.xml"), server.Url()});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    const QStringList written = entries(dir.path());
    if (!files.isEmpty())
        QCOMPARE(written, files);
    const bool gzip = flags.contains(u"--gzip"_qs);
    // Reads a file from the folder, decompressed first when --gzip was given.
    auto content = [&](const QString& name) {
        const QByteArray bytes = readFile(dir.filePath(name));
        return gzip ? gunzip(bytes) : bytes;
    };
    const QString mainName = gzip ? QStringLiteral("sitemap.xml.gz") : QStringLiteral("sitemap.xml");
    const QByteArray main = content(mainName);
    // When one file was written, it must be a valid urlset holding every URL in crawl order, and
    // the row ends there.
    if (written.size() == 1) {
        QCOMPARE(rootElement(main), u"urlset"_qs);
        QCOMPARE(schemaErrors(main, QStringLiteral("sitemap.xsd")), QString());
        QCOMPARE(locs(main), urls);
        return;
    }
    QCOMPARE(rootElement(main), u"sitemapindex"_qs);
    QCOMPARE(schemaErrors(main, QStringLiteral("siteindex.xsd")), QString());
    QStringList parts;
    QStringList expectedIndex;
    // One entry is the index, so there are written.size() - 1 parts, numbered from 1. Each part's
    // name must be present; the part must be a valid urlset within maxBytes, and its <loc> values
    // are gathered in part order.
    for (int i = 1; i < written.size(); ++i) {
        const QString name = gzip ? QStringLiteral("sitemap-%1.xml.gz").arg(i) : QStringLiteral("sitemap-%1.xml").arg(i);
        QVERIFY2(written.contains(name), qPrintable(written.join(u' ')));
        expectedIndex.append(base + name);
        const QByteArray part = content(name);
        QCOMPARE(rootElement(part), u"urlset"_qs);
        QCOMPARE(schemaErrors(part, QStringLiteral("sitemap.xsd")), QString());
        if (maxBytes > 0)
            QVERIFY2(part.size() <= maxBytes, qPrintable(name));
        parts += locs(part);
    }
    // The index names each part as the base followed by the part's file name, in part order.
    QCOMPARE(locs(main), expectedIndex);
    QCOMPARE(parts, urls); // every URL once, in crawl order
}

// A run killed while it puts a new split set in place (between two renames, or after the
// index's) leaves an index that names one complete set, old or new; the next run puts its own
// set in place and removes the other set and everything the killed run left.
void TstToolCli::killedWhileRenamingKeepsACompleteSet_data()
{
    QTest::addColumn<int>("killAfter"); // renames: eight parts, then the index
    // The counts go to LINTROVE_TEST_KILL_AFTER_RENAMES. 1 stops after the first part's rename, 8
    // after all parts but before the index, and 9 after the index as well.
    QTest::newRow("after the first part") << 1;
    QTest::newRow("after the last part, before the index") << 8;
    QTest::newRow("after the index") << 9;
}

void TstToolCli::killedWhileRenamingKeepsACompleteSet()
{
    QFETCH(int, killAfter);
    TestServer server;
    const QStringList urls = smallSite(server, 7); // eight URLs
    QTemporaryDir dir;
    const QString index = dir.filePath("sitemap.xml");
    // One run at urlsAPart URLs per part. A positive kill sets the variable in the child's
    // environment; with it set, the run is expected to end with 128 + SIGKILL.
    auto run = [&](int urlsAPart, int kill) {
        QProcess p;
        QStringList env{QStringLiteral("LC_ALL=C.UTF-8")};
        if (kill > 0)
            env << QStringLiteral("LINTROVE_TEST_KILL_AFTER_RENAMES=%1").arg(kill);
        p.setProcessEnvironment(toolEnvironment(env));
        p.start(toolPath(), {"-q", "--split", "--split-urls", QString::number(urlsAPart), "-o", index, server.Url()});
        return finish(p);
    };
    // The files the index names, in order; each must be there, and together hold every URL.
    auto indexedSetIsComplete = [&] {
        QStringList names;
        QStringList all;
        for (const QString& loc : locs(readFile(index))) {
            // A part's file name is the tail of its <loc> after the last slash. The parts' URLs
            // joined must equal the site's URLs; otherwise the result is empty, which marks an
            // incomplete set.
            names << loc.mid(loc.lastIndexOf(u'/') + 1);
            all += locs(readFile(dir.filePath(names.constLast())));
        }
        return all == urls ? names : QStringList();
    };

    // The first set: eight URLs at two a part give four parts.
    QCOMPARE(run(2, 0).exitCode, 0);
    const QStringList first = indexedSetIsComplete();
    QCOMPARE(first, (QStringList{"sitemap-1.xml", "sitemap-2.xml", "sitemap-3.xml", "sitemap-4.xml"}));
    const QByteArray firstIndex = readFile(index);

    // The killed run uses one URL a part, so eight parts, and its set cannot be taken for the
    // first set of four.
    QCOMPARE(run(1, killAfter).exitCode, 128 + SIGKILL);
    const QStringList named = indexedSetIsComplete();
    QVERIFY2(!named.isEmpty(), readFile(index).constData());
    // Up to the eighth rename the index is the old one, byte for byte. After the ninth it names
    // eight new parts, none of them sitemap-1.xml, a name the old set used.
    if (killAfter <= 8) {
        QCOMPARE(readFile(index), firstIndex); // the old index with its old parts
    } else {
        QCOMPARE(named.size(), 8); // the new index with its new parts
        QVERIFY(!named.contains(u"sitemap-1.xml"_qs));
    }
    QVERIFY(entries(dir.path()).size() > 1 + named.size()); // what the killed run left

    // A clean run afterwards must leave its eight parts and the index as the only entries; the old
    // set and the killed run's files are gone.
    const ToolResult r = run(1, 0);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    const QStringList last = indexedSetIsComplete();
    QCOMPARE(last.size(), 8);
    QStringList expected = last + QStringList{"sitemap.xml"};
    expected.sort();
    QCOMPARE(entries(dir.path()), expected); // nothing else left
}

void TstToolCli::overTheLimitsWithoutSplit_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QString>("warning");
    // Each row sets a limit the eight URLs exceed without --split: --split-urls 3, or
    // --split-bytes 500. The other limit in the message is its default, 52428800 bytes or 50000
    // URLs.
    QTest::newRow("en: URLs") << kEnglish << QStringList{"--split-urls", "3"}
                              << "the sitemap holds 8 URLs and %1 bytes, but one file may hold at most 3 URLs and "
                                 "52428800 bytes: --split writes a sitemap index and parts";
    QTest::newRow("ja: URLs") << kJapanese << QStringList{"--split-urls", "3"}
                              << "サイトマップは 8 URL、%1 バイトですが、1 ファイルに入れられるのは 3 URL、52428800 バイトまでです。"
                                 "--split を指定すると";
    QTest::newRow("en: bytes") << kEnglish << QStringList{"--split-bytes", "500"}
                               << "the sitemap holds 8 URLs and %1 bytes, but one file may hold at most 50000 URLs and 500 bytes";
}

void TstToolCli::overTheLimitsWithoutSplit()
{
    QFETCH(QByteArray, locale);
    QFETCH(QStringList, flags);
    QFETCH(QString, warning);
    TestServer server;
    const QStringList urls = smallSite(server, 7);
    QTemporaryDir dir;
    const QString path = dir.filePath("sitemap.xml");
    // Without --split the limits only warn: exit 0, and one file holding all eight URLs.
    const ToolResult r = runTool(flags + QStringList{"-o", path, server.Url()}, locale);
    QCOMPARE(r.exitCode, 0);
    const QByteArray bytes = readFile(path);
    QCOMPARE(locs(bytes), urls); // still one file
    QCOMPARE(entries(dir.path()), QStringList{"sitemap.xml"});
    // warning.arg puts the written file's real size where %1 stands, so the message must report
    // the bytes as written.
    QVERIFY2(r.err.contains(warning.arg(bytes.size())), qPrintable(r.err));
    QVERIFY(foreignText(r.err, locale).isEmpty());
}

void TstToolCli::reportAndEventDetails_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("details");
    // Events carry seven keys alone and thirteen once --report or --indexable is given. The rows
    // check each option alone and both together.
    QTest::newRow("events alone: seven keys") << QStringList() << false;
    QTest::newRow("with --report") << QStringList{"--report", "{report}"} << true;
    QTest::newRow("with --indexable") << QStringList{"--indexable"} << true;
    QTest::newRow("with both") << QStringList{"--indexable", "--report", "{report}"} << true;
}

void TstToolCli::reportAndEventDetails()
{
    QFETCH(QStringList, flags);
    QFETCH(bool, details);
    TestServer server;
    // The root links four URLs in this order: a page, a 404, a JSON answer and a noindex page. The
    // root's title holds a comma and quotes for the CSV checks.
    server.Page("/", "<title>Top, \"first\"</title><a href=\"a.html\">a</a><a href=\"missing.html\">m</a>"
                     "<a href=\"data\">d</a><a href=\"noindex.html\">n</a>");
    server.Page("/a.html", "<title>A</title>");
    server.Route("/missing.html", TestRoute{404, {}, "no"});
    server.Route("/data", TestRoute{200, {}, "{}", "application/json"});
    server.Page("/noindex.html", "<meta name=\"robots\" content=\"noindex\"><title>N</title>");
    QTemporaryDir dir;
    const QString report = dir.filePath("report.csv");
    for (QString& f : flags)
        f.replace(QStringLiteral("{report}"), report);
    // --indexable decides whether the JSON answer and the noindex page are listed. Without it both
    // are; with it they are left out, with reasons not-html and noindex.
    const bool indexable = flags.contains(u"--indexable"_qs);
    const ToolResult r = runTool(flags + QStringList{"-e", "-o", dir.filePath("s.xml"), server.Url()});
    QCOMPARE(r.exitCode, 0);
    const QList<QJsonObject> events = parseEvents(r.out);
    // One event per fetched URL: the root first, then its links in link order.
    QCOMPARE(events.size(), 5);

    struct Want {
        QString path;
        QJsonValue status;
        bool listed;
        QString reason;
    };
    // Every page but the root is found from the root, so each has the root as referrer and depth
    // 1. The 404 is never listed and has reason http-error.
    const QList<Want> wants = {
        {"/", 200, true, ""},
        {"/a.html", 200, true, ""},
        {"/missing.html", 404, false, "http-error"},
        {"/data", 200, !indexable, indexable ? "not-html" : ""},
        {"/noindex.html", 200, !indexable, indexable ? "noindex" : ""},
    };
    for (int i = 0; i < events.size(); ++i) {
        const QJsonObject& e = events.at(i);
        const Want& want = wants.at(i);
        QCOMPARE(e.value("url").toString(), server.Url(want.path));
        // 13 keys with details, 7 without; in the second case only the URL is compared.
        QCOMPARE(e.size(), details ? 13 : 7);
        if (!details)
            continue;
        QCOMPARE(e.value("status"), want.status);
        QCOMPARE(e.value("finalUrl").toString(), server.Url(want.path));
        QCOMPARE(e.value("referrer").toString(), i == 0 ? QString() : server.Url());
        QCOMPARE(e.value("depth").toInt(), i == 0 ? 0 : 1);
        QCOMPARE(e.value("listed").toBool(), want.listed);
        QCOMPARE(e.value("reason").toString(), want.reason);
    }
    // The sitemap lists exactly the URLs marked listed, in the same order.
    QStringList listed;
    for (const Want& want : wants)
        if (want.listed)
            listed.append(server.Url(want.path));
    QCOMPARE(locs(readFile(dir.filePath("s.xml"))), listed);

    // Without --report, no report file may exist.
    if (!flags.contains(report)) {
        QVERIFY(!QFile::exists(report));
        return;
    }
    const QByteArray bytes = readFile(report);
    // The header names the nine columns the indexes below follow: 0 is url and 8 is title.
    QVERIFY(bytes.startsWith("url,status,error,final_url,referrer,depth,listed,reason,title\r\n"));
    // Six line ends in all: the header plus five rows.
    QCOMPARE(bytes.count("\r\n"), 6);
    QCOMPARE(bytes.count('\n'), 6); // every line ends in CR LF
    // The title Top, "first" is quoted because it holds a comma, with its own quotes doubled.
    QVERIFY(bytes.contains(",\"Top, \"\"first\"\"\"\r\n"));
    const QList<QStringList> lines = parseCsv(bytes);
    QCOMPARE(lines.size(), 6);
    for (int i = 0; i < wants.size(); ++i) {
        const QStringList& line = lines.at(i + 1);
        const Want& want = wants.at(i);
        QCOMPARE(line.size(), 9);
        QCOMPARE(line.at(0), server.Url(want.path));
        // status.toInt() gives 200 or 404, the number the report writes.
        QCOMPARE(line.at(1), QString::number(want.status.toInt()));
        // The error column is empty in every row, the 404 included.
        QCOMPARE(line.at(2), QString());
        QCOMPARE(line.at(3), server.Url(want.path));
        QCOMPARE(line.at(4), i == 0 ? QString() : server.Url());
        QCOMPARE(line.at(5), i == 0 ? u"0"_qs : u"1"_qs);
        QCOMPARE(line.at(6), want.listed ? u"1"_qs : u"0"_qs);
        QCOMPARE(line.at(7), want.reason);
    }
    QCOMPARE(lines.at(1).at(8), u"Top, \"first\""_qs);
}

// Titles are texts in the report, also when a character reference spells the formula's sign.
void TstToolCli::reportCellsAreText()
{
    TestServer server;
    // The first title begins with &#61;, the character reference for '='. The report must still
    // put an apostrophe before the decoded sign, as before the @ in the second page's title.
    server.Page("/", "<title>&#61;HYPERLINK(\"http://evil.example/\",\"x\")</title><a href=\"a.html\">a</a>");
    server.Page("/a.html", "<title>@SUM(1+1)</title>");
    QTemporaryDir dir;
    const QString report = dir.filePath("report.csv");
    const ToolResult r = runTool({"--report", report, "-o", dir.filePath("s.xml"), server.Url()});
    QCOMPARE(r.exitCode, 0);
    const QByteArray bytes = readFile(report);
    // The first title holds quotes and a comma, so its cell is quoted with the quotes doubled and
    // the apostrophe inside the quoting.
    QVERIFY2(bytes.contains(",\"'=HYPERLINK(\"\"http://evil.example/\"\",\"\"x\"\")\"\r\n"), bytes.constData());
    // The second title needs no quotes. The row ends with depth 1, listed 1, an empty reason, and
    // the title after its apostrophe.
    QVERIFY2(bytes.contains(",1,1,,'@SUM(1+1)\r\n"), bytes.constData());
    const QList<QStringList> lines = parseCsv(bytes);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(1).at(1), u"200"_qs); // the tool's numbers as they are
    QCOMPARE(lines.at(2).at(5), u"1"_qs);
}

// The page limit ends the crawl with the sitemap and report written; what was found but not
// fetched is counted on standard error and listed in the report, and never requested.
void TstToolCli::pageLimit_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<int>("connections");
    QTest::addColumn<QString>("message");
    // Seven URLs, two fetched: the other five are counted whether one connection or four fetch at
    // once.
    QTest::newRow("en, one connection") << kEnglish << 1
                                        << "stopped at the page limit of 2; 5 URLs found were not fetched";
    QTest::newRow("en, four connections") << kEnglish << 4
                                          << "stopped at the page limit of 2; 5 URLs found were not fetched";
    QTest::newRow("ja") << kJapanese << 1 << "ページ数の上限 2 で停止しました。見つかった URL のうち 5 件は取得していません";
}

void TstToolCli::pageLimit()
{
    QFETCH(QByteArray, locale);
    QFETCH(int, connections);
    QFETCH(QString, message);
    TestServer server;
    const QStringList urls = smallSite(server, 6);
    QTemporaryDir dir;
    const QString report = dir.filePath("report.csv");
    // -e and --report together: events for the two pages fetched, and report rows for all seven
    // URLs.
    const ToolResult r = runTool({"--max-pages", "2", "--connections", QString::number(connections), "-e", "--report",
                                  report, "-o", dir.filePath("s.xml"), server.Url()},
                                 locale);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // Only two events: URLs that were never fetched give no event.
    QCOMPARE(parseEvents(r.out).size(), 2);
    QCOMPARE(locs(readFile(dir.filePath("s.xml"))), urls.mid(0, 2));
    const QList<QStringList> lines = parseCsv(readFile(report));
    QCOMPARE(lines.size(), 1 + 7);
    // Rows 1 and 2 are the fetched pages, with no reason. Rows 3 to 7 have reason max-pages, no
    // status, the root as referrer, depth 1 and listed 0.
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(lines.at(i + 1).at(0), urls.at(i));
        QCOMPARE(lines.at(i + 1).at(7), i < 2 ? QString() : u"max-pages"_qs);
        if (i >= 2) {
            QCOMPARE(lines.at(i + 1).at(1), QString()); // never fetched: no status
            QCOMPARE(lines.at(i + 1).at(4), server.Url());
            QCOMPARE(lines.at(i + 1).at(5), u"1"_qs);
            QCOMPARE(lines.at(i + 1).at(6), u"0"_qs);
        }
    }
    // Each URL's path is taken by cutting the root's length less one, which keeps the leading
    // slash; for example, the root followed by "p3.html" gives "/p3.html". None of these paths had
    // a GET.
    for (int i = 2; i < 7; ++i)
        QCOMPARE(server.Count("GET", urls.at(i).mid(server.Url().size() - 1).toStdString()), 0);
}

// --lastmod-zone: the events' dates and the sitemap's <lastmod> alike in the zone asked for; "local"
// is the zone the environment names, its summer time included.
void TstToolCli::lastmodZone_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QString>("tz");        // the program's TZ; empty: none
    QTest::addColumn<QStringList>("dates"); // of "/" (November), then "/summer.html" (July)
    // With no flag the zone is +09:00: 08:49:37 GMT becomes 17:49:37+09:00 the same day.
    QTest::newRow("+09:00 by default") << QStringList() << QString()
                                       << QStringList{"1994-11-06T17:49:37+09:00", "2021-07-21T19:00:00+09:00"};
    // utc ignores TZ: each date keeps its GMT time with +00:00.
    QTest::newRow("utc") << QStringList{"--lastmod-zone", "utc"} << "CET-1CEST,M3.5.0,M10.5.0/3"
                         << QStringList{"1994-11-06T08:49:37+00:00", "2021-07-21T10:00:00+00:00"};
    QTest::newRow("+05:30") << QStringList{"--lastmod-zone=+05:30"} << QString()
                            << QStringList{"1994-11-06T14:19:37+05:30", "2021-07-21T15:30:00+05:30"};
    // -03:00 turns 08:49:37 GMT into 05:49:37 and 10:00 GMT into 07:00.
    QTest::newRow("-03:00, the day before") << QStringList{"--lastmod-zone", "-03:00"} << QString()
                                            << QStringList{"1994-11-06T05:49:37-03:00", "2021-07-21T07:00:00-03:00"};
    // local follows TZ, here a POSIX rule with a one-hour zone and summer time. 10:00 GMT in July
    // becomes 12:00+02:00; the November date becomes 09:49:37+01:00.
    QTest::newRow("local, winter and summer time") << QStringList{"--lastmod-zone", "local"} << "CET-1CEST,M3.5.0,M10.5.0/3"
                                                   << QStringList{"1994-11-06T09:49:37+01:00", "2021-07-21T12:00:00+02:00"};
}

void TstToolCli::lastmodZone()
{
    QFETCH(QStringList, flags);
    QFETCH(QString, tz);
    QFETCH(QStringList, dates);
    TestServer server;
    server.Route("/", TestRoute{200, {{"Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT"}},
                                "<title>Top</title><a href=\"summer.html\">s</a>"});
    server.Route("/summer.html", TestRoute{200, {{"Last-Modified", "Wed, 21 Jul 2021 10:00:00 GMT"}}, "<title>S</title>"});
    QTemporaryDir dir;
    const QString path = dir.filePath("s.xml");
    // LC_ALL is set as startTool would set it; TZ is added only when the row gives one.
    QStringList env{QStringLiteral("LC_ALL=C.UTF-8")};
    if (!tz.isEmpty())
        env << QStringLiteral("TZ=") + tz;
    QProcess p;
    p.setProcessEnvironment(toolEnvironment(env));
    p.start(toolPath(), QStringList{"-q", "-e", "-o", path} + flags + QStringList{server.Url()});
    const ToolResult r = finish(p);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    QStringList events;
    // Each event's gmt value must equal the matching <lastmod> text in the sitemap, both written
    // in the chosen zone.
    for (const QJsonObject& e : parseEvents(r.out))
        events << e.value("gmt").toString();
    QCOMPARE(events, dates);
    QStringList lastmods;
    static const QRegularExpression lastmod(QStringLiteral("<lastmod>([^<]*)</lastmod>"));
    for (auto m = lastmod.globalMatch(QString::fromUtf8(readFile(path))); m.hasNext();)
        lastmods << m.next().captured(1);
    QCOMPARE(lastmods, dates);
}

// The summary that ends a crawl on standard error, in the run's language, after every other
// message: the counts, the reasons rows were left out, the files with their sizes, and a stop
// or the page limit said; the reason that left most pages out when nothing can be listed.
void TstToolCli::summary_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("site");     // "mixed", "stopped": the same with /p1.html held; "canonical"
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("told"); // every line after "lintrove-crawl: "; {dir}, {root},
                                           // {t}: the time taken, {size:A+B}: the files' bytes
    const QByteArray en = kEnglish;
    const QByteArray ja = kJapanese;
    // Both the sitemap and the report go to files, so the rows that use these flags check both
    // sizes.
    const QStringList files{"-o", "{dir}/s.xml", "--report", "{dir}/r.csv"};
    // The mixed site fetches seven URLs: the root, three pages, gone.html, data and the redirect
    // r. Four are listed; gone.html fails, r counts as redirected and data as not HTML.
    QTest::newRow("en: completed") << en << "mixed" << files << 0
        << QStringList{"7 pages fetched in {t}: 4 listed, 1 failed", "not listed: 1 redirected, 1 not HTML",
                       "sitemap: {dir}/s.xml ({size:s.xml} bytes)", "report: {dir}/r.csv ({size:r.csv} bytes)"};
    QTest::newRow("ja: completed") << ja << "mixed" << files << 0
        << QStringList{"7 ページを取得しました（{t}）：掲載 4 件、失敗 1 件",
                       "掲載しなかったページ：リダイレクト 1 件、HTML 以外 1 件",
                       "サイトマップ：{dir}/s.xml（{size:s.xml} バイト）", "レポート：{dir}/r.csv（{size:r.csv} バイト）"};
    QTest::newRow("en: -q") << en << "mixed" << QStringList{"-q", "-o", "{dir}/s.xml"} << 0 << QStringList();
    // Exit 5 with --fail-on-broken: its lines come first, then the summary.
    QTest::newRow("en: events only, after --fail-on-broken's lines")
        << en << "mixed" << QStringList{"-e", "--fail-on-broken"} << 5
        << QStringList{"1 URLs failed: they answered 400 or more, or not at all",
                       "failed: {root}gone.html (404), linked from {root}",
                       "7 pages fetched in {t}: 4 listed, 1 failed", "not listed: 1 redirected, 1 not HTML"};
    // The stopped site holds /p1.html. The first expected line is also what the test waits for
    // before opening the gate, and only the root and p1.html end up fetched.
    QTest::newRow("en: stopped") << en << "stopped" << QStringList{"-o", "{dir}/s.xml"} << 130
        << QStringList{"stopping after the current page (Ctrl+C again to abandon it)",
                       "2 pages fetched in {t}: 2 listed, 0 failed", "sitemap: {dir}/s.xml ({size:s.xml} bytes)",
                       "the crawl did not run to its end: the sitemap holds the pages crawled so far"};
    // With the sitemap on standard output, the summary names standard output instead of a path and
    // a size.
    QTest::newRow("ja: stopped") << ja << "stopped" << QStringList{"-o", "-"} << 130
        << QStringList{"取得中のページが終わりしだい停止します（もう一度 Ctrl+C を押すと、そのページを破棄します）",
                       "2 ページを取得しました（{t}）：掲載 2 件、失敗 0 件", "サイトマップ：標準出力",
                       "クロールは最後まで進みませんでした：サイトマップにはそれまでに取得したページだけが載っています"};
    // The mixed site has seven URLs; with two fetched, five are counted as not fetched.
    QTest::newRow("en: page limit") << en << "mixed" << QStringList{"--max-pages", "2", "-o", "{dir}/s.xml"} << 0
        << QStringList{"stopped at the page limit of 2; 5 URLs found were not fetched",
                       "2 pages fetched in {t}: 2 listed, 0 failed", "sitemap: {dir}/s.xml ({size:s.xml} bytes)",
                       "the crawl did not run to its end: the sitemap holds the pages crawled so far"};
    QTest::newRow("ja: page limit") << ja << "mixed" << QStringList{"--max-pages", "2", "-o", "{dir}/s.xml"} << 0
        << QStringList{"ページ数の上限 2 で停止しました。見つかった URL のうち 5 件は取得していません",
                       "2 ページを取得しました（{t}）：掲載 2 件、失敗 0 件", "サイトマップ：{dir}/s.xml（{size:s.xml} バイト）",
                       "クロールは最後まで進みませんでした：サイトマップにはそれまでに取得したページだけが載っています"};
    // Four listed URLs at three a part give two parts, each named with its size.
    QTest::newRow("en: split and gzip") << en << "mixed"
        << QStringList{"--split", "--split-urls", "3", "--gzip", "-o", "{dir}/s.xml"} << 0
        << QStringList{"7 pages fetched in {t}: 4 listed, 1 failed", "not listed: 1 redirected, 1 not HTML",
                       "sitemap: index {dir}/s.xml.gz ({size:s.xml.gz} bytes), parts {dir}/s-1.xml.gz "
                       "({size:s-1.xml.gz} bytes), {dir}/s-2.xml.gz ({size:s-2.xml.gz} bytes)"};
    // At one URL a part there are four parts. The Japanese summary gives them as a range from
    // first to last, with the count and the sum of their sizes.
    QTest::newRow("ja: split and gzip, parts as a range") << ja << "mixed"
        << QStringList{"--split", "--split-urls", "1", "--gzip", "-o", "{dir}/s.xml"} << 0
        << QStringList{"7 ページを取得しました（{t}）：掲載 4 件、失敗 1 件",
                       "掲載しなかったページ：リダイレクト 1 件、HTML 以外 1 件",
                       "サイトマップ：インデックス {dir}/s.xml.gz（{size:s.xml.gz} バイト）、分割したファイル "
                       "{dir}/s-1.xml.gz 〜 {dir}/s-4.xml.gz（4 ファイル、"
                       "{size:s-1.xml.gz+s-2.xml.gz+s-3.xml.gz+s-4.xml.gz} バイト）"};
    // In the canonical site the root and both pages name a page elsewhere as canonical, and r
    // redirects. Nothing is listed and the run ends with 4; the report is still written.
    QTest::newRow("en: nothing to list") << en << "canonical" << files << 4
        << QStringList{"nothing to list: no page that was fetched can be listed (the most common reason: 3 with a "
                       "canonical URL elsewhere); the file was left as it was",
                       "4 pages fetched in {t}: 0 listed, 0 failed",
                       "not listed: 3 with a canonical URL elsewhere, 1 redirected",
                       "report: {dir}/r.csv ({size:r.csv} bytes)"};
    QTest::newRow("ja: nothing to list, events only") << ja << "canonical" << QStringList{"-e"} << 4
        << QStringList{"サイトマップに載せるものがありません：取得したページに載せられるものがありませんでした"
                       "（最も多い理由：別の URL を正規（canonical）とするもの 3 件）",
                       "4 ページを取得しました（{t}）：掲載 0 件、失敗 0 件",
                       "掲載しなかったページ：別の URL を正規（canonical）とするもの 3 件、リダイレクト 1 件"};
}

void TstToolCli::summary()
{
    QFETCH(QByteArray, locale);
    QFETCH(QString, site);
    QFETCH(QStringList, flags);
    QFETCH(int, exitCode);
    QFETCH(QStringList, told);
    // GatedServer wraps a TestServer; Hang holds a path's answer until gate.Open(), which the
    // stopped site uses for /p1.html.
    GatedServer gated;
    TestServer& server = gated.server;
    if (site == u"canonical") {
        // Every page names another site's page as the canonical one, the redirect aside.
        const std::string elsewhere = "<link rel=\"canonical\" href=\"http://127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "/\">";
        server.Page("/", elsewhere + "<title>Top</title><a href=\"p1.html\">1</a><a href=\"p2.html\">2</a><a href=\"r\">r</a>");
        server.Page("/p1.html", elsewhere + "<title>P1</title>");
        server.Page("/p2.html", elsewhere + "<title>P2</title>");
    } else {
        server.Page("/", "<title>Top</title><a href=\"p1.html\">1</a><a href=\"p2.html\">2</a><a href=\"p3.html\">3</a>"
                         "<a href=\"gone.html\">g</a><a href=\"r\">r</a><a href=\"data\">d</a>");
        if (site == u"stopped")
            gated.Hang("/p1.html");
        else
            server.Page("/p1.html", "<title>P1</title>");
        server.Page("/p2.html", "<title>P2</title>");
        server.Page("/p3.html", "<title>P3</title>");
        server.Route("/gone.html", TestRoute{404, {}, "<title>Gone</title>"});
        server.Route("/data", TestRoute{200, {}, "text", "text/plain"});
    }
    server.Route("/r", TestRoute{301, {{"Location", "/p2.html"}}, ""});
    QTemporaryDir dir;
    for (QString& flag : flags)
        flag.replace(QStringLiteral("{dir}"), dir.path());

    QProcess p;
    // --indexable on every row makes the reasons pages were left out part of the summary.
    startTool(p, QStringList{"--indexable"} + flags + QStringList{server.Url()}, locale);
    QString err;
    // The stopped row waits until p1.html was asked for, sends SIGINT, waits for the first
    // expected line, and only then opens the gate, so the stop is seen while the page is in
    // flight.
    if (site == u"stopped") {
        QTRY_VERIFY_WITH_TIMEOUT(server.Count("GET", "/p1.html") == 1, 30000);
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY2(waitForError(p, err, told.constFirst()), qPrintable(err));
        gated.gate.Open();
    }
    const ToolResult r = finish(p);
    QCOMPARE(r.exitCode, exitCode);
    // The standard error read while waiting comes first; the rest follows from finish.
    err += r.err;

    // The time taken varies, so any number with one decimal followed by s or 秒 becomes {t} before
    // the comparison.
    static const QRegularExpression time(QStringLiteral("\\d+\\.\\d (?:s|秒)"));
    static const QRegularExpression size(QStringLiteral("\\{size:([^}]+)\\}"));
    QStringList expected;
    for (QString line : told) {
        line.replace(QStringLiteral("{dir}"), dir.path()).replace(QStringLiteral("{root}"), server.Url());
        // Each {size:A+B} becomes the sum of the named files' sizes, written with English group
        // separators; 1234 bytes, for example, become 1,234.
        for (auto m = size.match(line); m.hasMatch(); m = size.match(line)) {
            qint64 bytes = 0;
            for (const QString& name : m.captured(1).split(u'+'))
                bytes += QFileInfo(dir.filePath(name)).size();
            line.replace(m.capturedStart(), m.capturedLength(), QLocale(QLocale::English).toString(bytes));
        }
        // Each expected line gets the program's prefix and a newline, and standard error must
        // equal their concatenation exactly.
        expected << QStringLiteral("lintrove-crawl: ") + line + u'\n';
    }
    QCOMPARE(QString(err).replace(time, QStringLiteral("{t}")), expected.join(QString()));
    // SummaryLines, from the support code, must find summary lines exactly when -q was not given.
    QCOMPARE(SummaryLines(err).isEmpty(), flags.contains(u"-q"_qs));
    QCOMPARE(foreignText(err, locale), QString());
}

void TstToolCli::patterns_data()
{
    // The rows give the flags and the paths expected in the events. Patterns match anywhere in the
    // URL, several --include patterns add up, case folding comes only from the pattern's (?i), and
    // the start URL is crawled whatever the patterns say.
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("--exclude") << QStringList{"--exclude", "/b/"} << QStringList{"/", "/a.html", "/c.html"};
    QTest::newRow("--include") << QStringList{"--include", "a\\.html$"} << QStringList{"/", "/a.html"};
    QTest::newRow("--include twice") << QStringList{"--include", "a\\.html$", "--include", "c\\.html$"}
                                     << QStringList{"/", "/a.html", "/c.html"};
    QTest::newRow("case folded by the pattern") << QStringList{"--include", "(?i)/B/"} << QStringList{"/", "/b/x.html"};
    QTest::newRow("--max-depth 0") << QStringList{"--max-depth", "0"} << QStringList{"/"};
}

void TstToolCli::patterns()
{
    QFETCH(QStringList, flags);
    QFETCH(QStringList, paths);
    TestServer server;
    server.Page("/", "<a href=\"a.html\">a</a><a href=\"b/x.html\">b</a><a href=\"c.html\">c</a>");
    for (const char* page : {"/a.html", "/b/x.html", "/c.html"})
        server.Page(page, "<title>T</title>");
    const ToolResult r = runTool(flags + QStringList{"-e", server.Url()});
    QCOMPARE(r.exitCode, 0);
    QStringList got;
    for (const QJsonObject& e : parseEvents(r.out))
        got.append(e.value("url").toString().mid(server.Url().size() - 1));
    QCOMPARE(got, paths);
}

// A pattern that gives up on a URL (runaway backtracking) leaves it out and says so, once.
void TstToolCli::patternAtItsLimit_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("message");
    const QString heavy = QStringLiteral("/aaaaaaaaaaaaaaaaaaaaaaaa-/blogout");
    // The expected text names the pattern and the URL that reached the limit, with "{url}"
    // standing for the root.
    QTest::newRow("en: --exclude") << kEnglish << "--exclude" << QStringList{"/", "/ok.html"}
                                   << "--exclude \"(\\w+/?)+logout\" needs too much backtracking to decide on {url}"
                                      "aaaaaaaaaaaaaaaaaaaaaaaa-/blogout: such URLs are left out";
    QTest::newRow("ja: --exclude") << kJapanese << "--exclude" << QStringList{"/", "/ok.html"}
                                   << "--exclude \"(\\w+/?)+logout\" は {url}aaaaaaaaaaaaaaaaaaaaaaaa-/blogout "
                                      "の判定にバックトラックが多すぎます：そのような URL は除外します";
    QTest::newRow("en: --include") << kEnglish << "--include" << QStringList{"/", "/b/logout"}
                                   << "--include \"(\\w+/?)+logout\" needs too much backtracking to decide on {url}"
                                      "aaaaaaaaaaaaaaaaaaaaaaaa-/blogout: such URLs are not included";
}

void TstToolCli::patternAtItsLimit()
{
    QFETCH(QByteArray, locale);
    QFETCH(QString, option);
    QFETCH(QStringList, paths);
    QFETCH(QString, message);
    TestServer server;
    // The costly URL is linked twice, relative and absolute, yet the message must appear once.
    // b/logout matches the pattern without reaching the limit.
    server.Page("/", "<a href=\"aaaaaaaaaaaaaaaaaaaaaaaa-/blogout\"><a href=\"b/logout\"><a href=\"ok.html\">"
                     "<a href=\"/aaaaaaaaaaaaaaaaaaaaaaaa-/blogout\">");
    for (const char* page : {"/aaaaaaaaaaaaaaaaaaaaaaaa-/blogout", "/b/logout", "/ok.html"})
        server.Page(page, "<title>T</title>");
    // -q removes the summary, so standard error holds only the single warning line compared below.
    const ToolResult r = runTool({"-q", option, "(\\w+/?)+logout", "-e", server.Url()}, locale);
    QCOMPARE(r.exitCode, 0);
    QStringList got;
    for (const QJsonObject& e : parseEvents(r.out))
        got.append(e.value("url").toString().mid(server.Url().size() - 1));
    QCOMPARE(got, paths);
    message.replace(QStringLiteral("{url}"), server.Url());
    QCOMPARE(r.err, QStringLiteral("lintrove-crawl: %1\n").arg(message));
    // The URL the pattern gave up on was never requested.
    QCOMPARE(server.Count("GET", "/aaaaaaaaaaaaaaaaaaaaaaaa-/blogout"), 0);
}

// A page of very many links, each costly for the scope pattern: a stop still acts between links.
void TstToolCli::stopWhileHarvesting_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("rows"); // reported
    // Ctrl+C lets the root, whose links are being harvested, finish: it gets its event and a
    // sitemap. SIGTERM abandons it and no event is written.
    QTest::newRow("Ctrl+C: the page is reported") << int(SIGINT) << 1;
    QTest::newRow("SIGTERM: the page is abandoned") << int(SIGTERM) << 0;
}

void TstToolCli::stopWhileHarvesting()
{
    QFETCH(int, signal);
    QFETCH(int, rows);
    TestServer server;
    // Each link takes the pattern to its limit: harvesting them all would take many minutes.
    std::string page = "<title>Many</title>";
    for (int i = 0; i < 5000; ++i)
        page += "<a href=\"aaaaaaaaaaaaaaaaaaaaaaaa-" + std::to_string(i) + "/blogout\">";
    server.Page("/", page);
    QTemporaryDir dir;
    QProcess p;
    startTool(p, {"-e", "--exclude", "(\\w+/?)+logout", "-o", dir.filePath("out.xml"), server.Url()});
    QString err;
    // The first backtracking warning shows that harvesting has begun, so the signal arrives
    // between links.
    QVERIFY2(waitForError(p, err, QStringLiteral("needs too much backtracking")), qPrintable(err)); // harvesting
    ::kill(pid_t(p.processId()), signal);
    const ToolResult r = finish(p, 60000);
    // The exit status is 128 plus the signal sent: 130 or 143.
    QCOMPARE(r.exitCode, 128 + signal);
    const QList<QJsonObject> events = parseEvents(r.out);
    QCOMPARE(events.size(), rows);
    // In the SIGINT row the event carries the root's title, and the sitemap lists the root alone.
    if (rows > 0) {
        QCOMPARE(events.at(0).value("title").toString(), u"Many"_qs);
        QCOMPARE(locs(readFile(dir.filePath("out.xml"))), QStringList{server.Url()});
    }
}

void TstToolCli::interruptFinishesThePageInFlight()
{
    GatedServer site;
    // slow.html is held by the gate; later.html would come next if the crawl went on.
    site.server.Page("/", "<title>T</title><a href=\"slow.html\">s</a><a href=\"later.html\">l</a>");
    site.Hang("/slow.html");
    site.server.Page("/later.html", "<title>Later</title>");
    QTemporaryDir dir;
    const QString path = dir.filePath("out.xml");
    const QString report = dir.filePath("report.csv");

    QProcess p;
    startTool(p, {"-e", "-o", path, "--report", report, site.server.Url()});
    QByteArray out;
    // First the root's event, then the request for slow.html, so the signal arrives with that page
    // in flight.
    QVERIFY(waitForEvents(p, out, 1));
    QTRY_VERIFY_WITH_TIMEOUT(site.server.Count("GET", "/slow.html") == 1, 30000);
    ::kill(pid_t(p.processId()), SIGINT);
    QString err;
    QVERIFY2(waitForError(p, err, QStringLiteral("stopping after the current page (Ctrl+C again to abandon it)")),
             qPrintable(err));
    // The page is let through only after the stop message has appeared.
    site.gate.Open();
    const ToolResult r = finish(p);
    QCOMPARE(r.exitCode, 130);
    out += r.out;
    const QList<QJsonObject> events = parseEvents(out);
    QCOMPARE(events.size(), 2); // the page in flight still arrives, then nothing more
    // The held page answers with the title Slow, served by the gated server.
    QCOMPARE(events.at(1).value("title").toString(), u"Slow"_qs);
    QCOMPARE(site.server.Count("GET", "/later.html"), 0);
    QCOMPARE(locs(readFile(path)), (QStringList{site.server.Url(), site.server.Url("/slow.html")}));
    // The report holds the header and two rows.
    QCOMPARE(parseCsv(readFile(report)).size(), 3);
}

void TstToolCli::secondInterruptAbandonsIt()
{
    GatedServer site;
    site.server.Page("/", "<title>T</title><a href=\"slow.html\">s</a>");
    site.Hang("/slow.html");
    QTemporaryDir dir;
    const QString path = dir.filePath("out.xml");

    QProcess p;
    startTool(p, {"-e", "-o", path, site.server.Url()});
    QByteArray out;
    QVERIFY(waitForEvents(p, out, 1));
    QTRY_VERIFY_WITH_TIMEOUT(site.server.Count("GET", "/slow.html") == 1, 30000);
    ::kill(pid_t(p.processId()), SIGINT);
    QString err;
    QVERIFY2(waitForError(p, err, QStringLiteral("stopping after the current page")), qPrintable(err));
    ::kill(pid_t(p.processId()), SIGINT);
    const ToolResult r = finish(p);
    QCOMPARE(r.exitCode, 130);
    // Only the root's event exists, and the sitemap lists the root alone.
    QCOMPARE(parseEvents(out + r.out).size(), 1);
    QCOMPARE(locs(readFile(path)), QStringList{site.server.Url()});
}

void TstToolCli::interruptEndsACrawlDelay_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("warning");
    // The warning that robots.txt's delay is capped at 60 seconds, in each language.
    QTest::newRow("English") << kEnglish
                             << QStringLiteral("robots.txt asks for a Crawl-delay of more than 60 seconds: waiting 60 "
                                               "seconds between requests instead");
    QTest::newRow("Japanese") << kJapanese
                              << QStringLiteral("robots.txt の Crawl-delay が 60 秒を超えています。リクエストの間隔は 60 秒にします");
}

void TstToolCli::interruptEndsACrawlDelay()
{
    QFETCH(QByteArray, locale);
    QFETCH(QString, warning);
    TestServer server;
    // A Crawl-delay far beyond the cap, so after the start URL the tool waits the capped 60
    // seconds.
    server.Route("/robots.txt", TestRoute{200, {}, "User-agent: *\nCrawl-delay: 99999999\n", "text/plain"});
    server.Page("/", "<title>T</title><a href=\"later.html\">l</a>");
    server.Page("/later.html", "<title>Later</title>");
    QTemporaryDir dir;
    const QString path = dir.filePath("out.xml");
    QProcess p;
    startTool(p, {"-e", "--indexable", "-o", path, server.Url()}, locale);
    QByteArray out;
    QVERIFY(waitForEvents(p, out, 1)); // the start URL at once, then a pause of a minute, not 24 days
    QString err;
    QVERIFY2(waitForError(p, err, warning), qPrintable(err));
    ::kill(pid_t(p.processId()), SIGINT);
    const ToolResult r = finish(p, 20000); // the first Ctrl+C ends the pause at once
    QCOMPARE(r.exitCode, 130);
    err += r.err;
    // The warning appears once across all of standard error, before and after the signal.
    QCOMPARE(err.count(warning), 1);
    QCOMPARE(foreignText(err, locale), QString());
    QCOMPARE(parseEvents(out + r.out).size(), 1);
    QCOMPARE(server.Count("GET", "/later.html"), 0);
    QCOMPARE(locs(readFile(path)), QStringList{server.Url()});
}

void TstToolCli::terminateAndHangUp_data()
{
    QTest::addColumn<int>("signal");
    // SIGTERM and SIGHUP act alike: the run ends without waiting for the page in flight.
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TstToolCli::terminateAndHangUp()
{
    QFETCH(int, signal);
    GatedServer site;
    site.server.Page("/", "<title>T</title><a href=\"slow.html\">s</a><a href=\"later.html\">l</a>");
    site.Hang("/slow.html");
    site.server.Page("/later.html", "<title>Later</title>");
    QTemporaryDir dir;
    const QString path = dir.filePath("out.xml");
    const QString report = dir.filePath("report.csv");

    QProcess p;
    startTool(p, {"-o", path, "--report", report, site.server.Url()});
    // There are no events here, so the request for slow.html is what shows the crawl has begun.
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(site.server.Count("GET", "/slow.html") == 1, 30000);
    ::kill(pid_t(p.processId()), signal);
    const ToolResult r = finish(p); // the page never answers: it is abandoned, not waited for
    QCOMPARE(r.exitCode, 128 + signal);
    // No "stopping after" message: these signals do not wait for the page.
    QVERIFY2(!r.err.contains(QStringLiteral("stopping after")), qPrintable(r.err));
    // The files are still written with what was done: the sitemap with the root, the report with
    // the header and the root's row, and no temporaries left.
    QCOMPARE(locs(readFile(path)), QStringList{site.server.Url()});
    const QList<QStringList> lines = parseCsv(readFile(report));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(1).at(0), site.server.Url());
    QCOMPARE(entries(dir.path()), (QStringList{"out.xml", "report.csv"}));
}

void TstToolCli::interruptWhileTheStartUrlIsChecked()
{
    GatedServer site;
    site.Hang("/", true);
    QTemporaryDir dir;
    const QString path = dir.filePath("out.xml");
    writeFile(path, "old\n");
    QProcess p;
    startTool(p, {"-o", path, "--report", dir.filePath("report.csv"), site.server.Url()});
    QVERIFY(p.waitForStarted());
    // The HEAD check of the start URL reached the server and is held, so the signal arrives before
    // the crawl has begun.
    QTRY_VERIFY_WITH_TIMEOUT(site.server.Count("HEAD", "/") == 1, 30000);
    ::kill(pid_t(p.processId()), SIGINT);
    const ToolResult r = finish(p);
    QCOMPARE(r.exitCode, 130);
    // Nothing was written: the old sitemap is unchanged byte for byte, and there is no report and
    // no temporary.
    QCOMPARE(readFile(path), QByteArray("old\n"));
    QCOMPARE(entries(dir.path()), QStringList{"out.xml"});
}

// A signal ignored by whoever started the program (nohup) stays ignored.
void TstToolCli::ignoredHangUpStaysIgnored()
{
    GatedServer site;
    site.server.Page("/", "<title>T</title><a href=\"slow.html\">s</a>");
    site.Hang("/slow.html");
    QTemporaryDir dir;
    QProcess p;
    // Runs in the child before exec, so the tool starts with SIGHUP ignored.
    p.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    startTool(p, {"-o", dir.filePath("out.xml"), site.server.Url()});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(site.server.Count("GET", "/slow.html") == 1, 30000);
    // Both sent, the hang-up first: were it caught, it would be the one that ended the run.
    ::kill(pid_t(p.processId()), SIGHUP);
    ::kill(pid_t(p.processId()), SIGTERM);
    const ToolResult r = finish(p);
    // 128 + SIGTERM: the hang-up did nothing, and the sitemap still lists the root.
    QCOMPARE(r.exitCode, 128 + SIGTERM);
    QCOMPARE(locs(readFile(dir.filePath("out.xml"))), QStringList{site.server.Url()});
}

// Once the crawl is over the sitemap may wait for a FIFO's reader; a signal still ends that wait.
void TstToolCli::signalEndsAWaitForAFifoReader()
{
    TestServer server;
    // Two URLs, so the crawl ends quickly and the tool reaches the FIFO with no reader.
    smallSite(server, 1);
    QTemporaryDir dir;
    const QString fifo = dir.filePath("sitemap.fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    QProcess p;
    startTool(p, {"-o", fifo, "--report", dir.filePath("report.csv"), server.Url()});
    QVERIFY(p.waitForStarted());
    const QString proc = QStringLiteral("/proc/%1/").arg(p.processId());
    // Polls the child's wait channel and current system call in /proc until one shows the expected
    // wait, so SIGTERM arrives during that wait and not during the crawl.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(proc + "wchan") == "wait_for_partner" || readFile(proc + "syscall").startsWith("257 "),
                             30000);
    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(30000));
    // Checked on QProcess itself: the child died of SIGTERM.
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QCOMPARE(p.exitCode(), SIGTERM);
    // The report, written before the wait, is in place; nothing else was left.
    QCOMPARE(parseCsv(readFile(dir.filePath("report.csv"))).size(), 3);
    QCOMPARE(entries(dir.path()), (QStringList{"report.csv", "sitemap.fifo"}));
}

// The reader of standard output goes away: events stop and the crawl goes on to write its file
// (as in "lintrove-crawl -e URL -o FILE | head -1"); a sitemap meant for it fails with a reason.
void TstToolCli::readerGoesAway_data()
{
    QTest::addColumn<bool>("events");
    // In the events row, -e writes to the pipe and the sitemap goes to a file; in the other row
    // the sitemap itself goes to the pipe.
    QTest::newRow("events") << true;
    QTest::newRow("the sitemap itself") << false;
}

void TstToolCli::readerGoesAway()
{
    QFETCH(bool, events);
    GatedServer site;
    // smallSite's pages p1 to p3 remain, but the root is replaced to link slow.html first, held by
    // the gate, so the reader can go away while pages are still to come.
    smallSite(site.server, 3);
    site.server.Page("/", "<title>Top</title><a href=\"slow.html\">s</a><a href=\"p1.html\">1</a>"
                          "<a href=\"p2.html\">2</a><a href=\"p3.html\">3</a>");
    site.Hang("/slow.html");
    QTemporaryDir dir;
    const QString path = dir.filePath("out.xml");
    int fds[2];
    // O_CLOEXEC keeps both ends out of the child. Only the dup2 below gives it the write end, as
    // its standard output, because dup2's new descriptor does not inherit close-on-exec.
    QCOMPARE(::pipe2(fds, O_CLOEXEC), 0);
    QProcess p;
    const int writeEnd = fds[1];
    // Runs in the child before exec, putting the pipe's write end in place of QProcess's standard
    // output.
    p.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    startTool(p, events ? QStringList{"-q", "-e", "-o", path, site.server.Url()} : QStringList{site.server.Url()});
    QVERIFY(p.waitForStarted());
    ::close(fds[1]);

    // The parent's write end is closed once the tool has started, so the child is the pipe's only
    // writer. In the events row one line is read before the read end closes.
    if (events) {
        // Read the first line, as "head -1" does, then go away.
        QByteArray first;
        // poll waits 50 ms at a time inside qWaitFor, keeping the event loop turning while no byte
        // is there; reading stops once a newline has arrived.
        QVERIFY(QTest::qWaitFor([&] {
            pollfd pfd{fds[0], POLLIN, 0};
            if (::poll(&pfd, 1, 50) > 0) {
                char buf[4096];
                const ssize_t n = ::read(fds[0], buf, sizeof buf);
                if (n > 0)
                    first.append(buf, n);
            }
            return first.contains('\n');
        }, 30000));
        QVERIFY(first.startsWith("{\"c\":1,"));
    }
    ::close(fds[0]);
    // With the read end closed, slow.html is requested and then released, so the tool writes again
    // into a pipe with no reader.
    QTRY_VERIFY_WITH_TIMEOUT(site.server.Count("GET", "/slow.html") == 1, 30000);
    site.gate.Open();
    const ToolResult r = finish(p);
    if (events) {
        // Losing the events' reader is no error: exit 0, nothing on standard error, and the file
        // lists all five URLs.
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QCOMPARE(locs(readFile(path)).size(), 5);
    } else {
        // Losing the sitemap's reader gives exit 1 with the reason.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("cannot write to standard output: the reader went away")), qPrintable(r.err));
    }
}

// Creates a QCoreApplication, with no GUI, and runs the private slots in declaration order.
QTEST_GUILESS_MAIN(TstToolCli)
#include "tst_tool_cli.moc"
