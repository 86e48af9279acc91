// lintrove-crawl's progress line: TProgressLine's rendering at given widths, and the real program
// under a pseudo-terminal (the width it fits, how often it redraws, when it keeps quiet, a wait).
#include "support/GatedServer.h"
#include "support/TestServer.h"
#include "support/ToolOutput.h"
#include "tools/TProgressLine.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QtTest>

#include <httplib.h>

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <csignal>
#include <cwchar>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

QString toolPath()
{
    return qEnvironmentVariable("LINTROVE_BIN_DIR") + QStringLiteral("/lintrove-crawl");
}

// Columns a terminal gives text, by the C library's own table (not the code under test).
int terminalColumns(const QString& text)
{
    int columns = 0;
    for (char32_t c : text.toUcs4()) {
        const int w = ::wcwidth(wchar_t(c));
        columns += w < 0 ? 1 : w;
    }
    return columns;
}

// count pages after the start page, each answering after delayMs, with long paths.
void slowSite(TestServer& server, int count, int delayMs)
{
    std::string links;
    for (int i = 1; i <= count; ++i) {
        const std::string path = "/section/long-folder-name/page-" + std::to_string(i) + "-with-a-long-name.html";
        links += "<a href=\"" + path + "\">p</a>";
        server.Route(path, TestRoute{200, {}, "<title>P</title>", "text/html", delayMs});
    }
    server.Page("/", "<title>Top</title>" + links);
}

// lintrove-crawl with a pseudo-terminal as its standard input, output and error (or output to
// /dev/null), the terminal's size set, output processing off so that what the program writes is
// what the test reads.
class PtyTool {
public:
    PtyTool(const QStringList& args, int columns, const QByteArray& locale = "C.UTF-8", bool stdoutToNull = false)
    {
        std::vector<std::string> argv{toolPath().toStdString()};
        for (const QString& a : args)
            argv.push_back(a.toStdString());
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("LC_", 0) != 0 && entry.rfind("LANG=", 0) != 0 && entry.rfind("LANGUAGE=", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("LC_ALL=" + locale.toStdString());
        std::vector<char*> argp, envp;
        for (std::string& a : argv)
            argp.push_back(a.data());
        argp.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        struct termios tio {};
        ::cfmakeraw(&tio);
        struct winsize size {};
        size.ws_col = (unsigned short)columns;
        size.ws_row = 24;
        // Everything the child needs is ready before fork: the test's threads (the server's) may
        // hold locks that malloc in the child would wait on forever.
        fPid = ::forkpty(&fMaster, nullptr, &tio, &size);
        if (fPid == 0) {
            if (stdoutToNull) {
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, STDOUT_FILENO);
            }
            ::execve(argp[0], argp.data(), envp.data());
            ::_exit(127);
        }
    }
    ~PtyTool()
    {
        if (fPid > 0 && !fReaped) {
            ::kill(fPid, SIGKILL);
            ::waitpid(fPid, nullptr, 0);
        }
        if (fMaster >= 0)
            ::close(fMaster);
    }
    bool Started() const { return fPid > 0; }
    pid_t Pid() const { return fPid; }

    // Reads what the terminal shows until done(output) holds; false when the program ended or
    // the time ran out first.
    bool ReadUntil(const std::function<bool(const QByteArray&)>& done, int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!done(output)) {
            if (fEnded || deadline.hasExpired())
                return false;
            ReadSome(int(std::min<qint64>(deadline.remainingTime(), 200)));
        }
        return true;
    }
    // Reads to the end and returns the exit status (128 + the signal for a killed program), or
    // -1 when the program does not end in time.
    int Finish(int timeoutMs = 60000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!fEnded && !deadline.hasExpired())
            ReadSome(200);
        if (!fEnded)
            return -1;
        int status = 0;
        if (::waitpid(fPid, &status, 0) != fPid)
            return -1;
        fReaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    QByteArray output;

private:
    void ReadSome(int ms)
    {
        pollfd p{fMaster, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return;
        char buf[4096];
        const ssize_t n = ::read(fMaster, buf, sizeof buf);
        if (n > 0)
            output.append(buf, n);
        else if (n < 0 && errno == EINTR)
            return;
        else
            fEnded = true; // EIO: every holder of the terminal's other side has closed it
    }

    pid_t fPid = -1;
    int fMaster = -1;
    bool fEnded = false;
    bool fReaped = false;
};

// The progress lines drawn: each is "\r", the line, then "erase to the end of the line".
QStringList progressLines(const QByteArray& output)
{
    QStringList lines;
    qsizetype from = 0;
    while ((from = output.indexOf('\r', from)) >= 0) {
        const qsizetype end = output.indexOf("\x1b[K", from);
        if (end < 0)
            break;
        const QByteArray line = output.mid(from + 1, end - from - 1);
        if (!line.isEmpty())
            lines.append(QString::fromUtf8(line));
        from = end;
    }
    return lines;
}

} // namespace

class TstToolProgress : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void render_data();
    void render();
    void fitsTheTerminal_data();
    void fitsTheTerminal();
    void redrawsAtMostTenTimesASecond();
    void quiet_data();
    void quiet();
    void showsAWaitOverThreeSeconds_data();
    void showsAWaitOverThreeSeconds();
    void siteTextNeverDrivesTheTerminal();
    void gzipRefusedOnATerminal_data();
    void gzipRefusedOnATerminal();
};

void TstToolProgress::initTestCase()
{
    QVERIFY(std::setlocale(LC_CTYPE, "C.UTF-8")); // for wcwidth
    QCOMPARE(::wcwidth(L'日'), 2);
}

void TstToolProgress::render_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<qlonglong>("processed");
    QTest::addColumn<qlonglong>("found");
    QTest::addColumn<qlonglong>("elapsedMs");
    QTest::addColumn<QString>("current");
    QTest::addColumn<qlonglong>("waitingMs");
    QTest::addColumn<QStringList>("shown");    // parts the line must hold
    QTest::addColumn<QStringList>("notShown"); // ... and must not
    QTest::addColumn<bool>("urlCut");          // the URL cut in its middle

    const QString shortUrl = QStringLiteral("http://example.com/a.html");
    const QString longUrl = QStringLiteral("http://www.example.com/a/very/long/path/with/many/folders/in/it/"
                                           "and/still/more/of/them/until/the/page.html");
    const QString wideUrl = QStringLiteral("http://例え.jp/日本語のフォルダー/とても長い名前のページです/"
                                           "もうひとつのフォルダー/最後のページ.html");
    const QString wideShort = QStringLiteral("http://例え.jp/日本語/ページ.html");
    const QString astralUrl = QStringLiteral("http://example.com/") + QString(40, QChar(u'x'))
        + QStringLiteral("/𝒜𝒜𝒜𝒜𝒜.html");
    const QStringList none;

    QTest::newRow("40: counts, rate, time") << 40 << 12LL << 40LL << 65000LL << QString() << 0LL
                                            << QStringList{"12/40", "0.2/s", "1:05"} << none << false;
    QTest::newRow("120: an hour") << 120 << 500LL << 900LL << 3723000LL << QString() << 0LL
                                  << QStringList{"500/900", "1:02:03"} << none << false;
    QTest::newRow("120: fast rate, whole numbers") << 120 << 500LL << 510LL << 10000LL << QString() << 0LL
                                                   << QStringList{"500/510", " 50/s", "0:10"} << none << false;
    QTest::newRow("120: short URL whole") << 120 << 1LL << 2LL << 1000LL << shortUrl << 500LL
                                          << QStringList{shortUrl} << QStringList{"waiting", "…"} << false;
    QTest::newRow("40: short URL cut") << 40 << 1LL << 2LL << 1000LL << shortUrl << 500LL
                                       << QStringList{"1/2", "http://", "a.html"} << QStringList{"waiting"} << true;
    QTest::newRow("40: long URL cut") << 40 << 3LL << 70LL << 2000LL << longUrl << 0LL
                                      << QStringList{"3/70", "http://", "e.html"} << none << true;
    QTest::newRow("120: long URL cut") << 120 << 3LL << 70LL << 2000LL << longUrl << 0LL
                                       << QStringList{"http://www.example.com/", "the/page.html"} << none << true;
    QTest::newRow("40: wide characters cut") << 40 << 3LL << 7LL << 2000LL << wideUrl << 0LL
                                             << QStringList{"http://", ".html"} << none << true;
    QTest::newRow("120: wide characters cut") << 120 << 3LL << 7LL << 2000LL << wideUrl + wideUrl << 0LL
                                              << QStringList{"http://例え.jp/", "最後のページ.html"} << none << true;
    QTest::newRow("120: wide characters whole") << 120 << 3LL << 7LL << 2000LL << wideShort << 0LL
                                                << QStringList{wideShort} << QStringList{"…"} << false;
    QTest::newRow("40: astral characters cut") << 40 << 3LL << 7LL << 2000LL << astralUrl << 0LL
                                               << QStringList{"http://", "𝒜𝒜.html"} << none << true;
    QTest::newRow("120: no wait before 3 s") << 120 << 1LL << 2LL << 5000LL << shortUrl << 2999LL
                                             << QStringList{shortUrl} << QStringList{"waiting"} << false;
    QTest::newRow("120: the wait from 3 s") << 120 << 1LL << 2LL << 5000LL << shortUrl << 3000LL
                                            << QStringList{shortUrl, "(waiting 3 s)"} << none << false;
    QTest::newRow("120: a long wait, URL cut") << 120 << 1LL << 2LL << 80000LL << longUrl + longUrl << 75400LL
                                               << QStringList{"(waiting 75 s)", "1:20"} << none << true;
    QTest::newRow("40: a long wait, URL cut") << 40 << 1LL << 2LL << 80000LL << longUrl << 75400LL
                                              << QStringList{"(waiting 75 s)"} << QStringList{"http"} << false;
    // A URL from a site never drives the terminal: its controls are shown as escapes.
    const QString hostile = QStringLiteral("http://example.com/\x1b]0;owned\x07/\x1b[2J\u009b31m\x7f\u202e.html");
    QTest::newRow("120: controls shown, not sent")
        << 120 << 1LL << 2LL << 1000LL << hostile << 0LL
        << QStringList{"http://example.com/\\x1b]0;owned\\x07/\\x1b[2J\\x9b31m\\x7f\\u202e.html"}
        << QStringList{"\x1b", "\x07", "\u009b", "\x7f", "\u202e"} << false;
    QTest::newRow("40: controls shown, URL cut")
        << 40 << 1LL << 2LL << 1000LL << hostile + hostile << 0LL << QStringList{"http://", ".html"}
        << QStringList{"\x1b", "\x07", "\u009b", "\x7f", "\u202e"} << false;
    QTest::newRow("20: too narrow for the URL") << 20 << 123456LL << 234567LL << 3723000LL << longUrl << 0LL
                                                << QStringList{"123456/"} << QStringList{"http"} << false;
}

void TstToolProgress::render()
{
    QFETCH(int, width);
    QFETCH(qlonglong, processed);
    QFETCH(qlonglong, found);
    QFETCH(qlonglong, elapsedMs);
    QFETCH(QString, current);
    QFETCH(qlonglong, waitingMs);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);
    QFETCH(bool, urlCut);

    TProgressState state;
    state.Processed = processed;
    state.Found = found;
    state.ElapsedMs = elapsedMs;
    state.Current = current;
    state.WaitingMs = waitingMs;
    const QString line = TProgressLine::Render(state, width);

    // Never as wide as the terminal: the cursor stays on the line.
    QVERIFY2(terminalColumns(line) <= width - 1, qPrintable(line));
    QCOMPARE(TProgressLine::Columns(line), terminalColumns(line));
    QVERIFY2(!line.contains(u'\n') && !line.contains(u'\r'), qPrintable(line));
    // No character cut in half: the line survives the round trip through UTF-32.
    const QList<uint> units = line.toUcs4();
    QCOMPARE(QString::fromUcs4(reinterpret_cast<const char32_t*>(units.constData()), units.size()), line);
    for (const QString& part : shown)
        QVERIFY2(line.contains(part), qPrintable(QStringLiteral("%1 | missing %2").arg(line, part)));
    for (const QString& part : notShown)
        QVERIFY2(!line.contains(part), qPrintable(QStringLiteral("%1 | has %2").arg(line, part)));

    if (urlCut) {
        // What is left of the URL: its head, "…", its tail; the head and the tail about as wide.
        const qsizetype start = line.indexOf(QStringLiteral("http"));
        QVERIFY2(start > 0, qPrintable(line));
        QString shownUrl = line.mid(start);
        const qsizetype suffix = shownUrl.indexOf(QStringLiteral("  ("));
        if (suffix >= 0)
            shownUrl.truncate(suffix);
        const qsizetype cut = shownUrl.indexOf(u'…');
        QVERIFY2(cut > 0, qPrintable(line));
        const QString head = shownUrl.left(cut);
        const QString tail = shownUrl.mid(cut + 1);
        QVERIFY2(current.startsWith(head), qPrintable(head));
        QVERIFY2(current.endsWith(tail), qPrintable(tail));
        QVERIFY2(std::abs(terminalColumns(head) - terminalColumns(tail)) <= 2, qPrintable(shownUrl));
        // Nothing wasted: a URL cut only because it did not fit, and the line filled.
        QVERIFY2(terminalColumns(line) >= width - 3, qPrintable(line));
    }
}

void TstToolProgress::fitsTheTerminal_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("pages"); // how the line says "pages"
    QTest::newRow("40 columns") << 40 << QByteArray("C.UTF-8") << "pages";
    QTest::newRow("120 columns") << 120 << QByteArray("C.UTF-8") << "pages";
    QTest::newRow("40 columns, Japanese") << 40 << QByteArray("ja_JP.UTF-8") << "ページ";
    QTest::newRow("120 columns, Japanese") << 120 << QByteArray("ja_JP.UTF-8") << "ページ";
}

void TstToolProgress::fitsTheTerminal()
{
    QFETCH(int, columns);
    QFETCH(QByteArray, locale);
    QFETCH(QString, pages);
    TestServer server;
    slowSite(server, 8, 200);
    QTemporaryDir dir;
    PtyTool tool({"-o", dir.filePath("out.xml"), server.Url()}, columns, locale);
    QVERIFY(tool.Started());
    QCOMPARE(tool.Finish(), 0);

    const QStringList lines = progressLines(tool.output);
    QVERIFY2(lines.size() >= 3, tool.output.constData());
    bool urlShown = false;
    bool urlCut = false;
    for (const QString& line : lines) {
        QVERIFY2(terminalColumns(line) <= columns - 1, qPrintable(line));
        QVERIFY2(line.contains(pages), qPrintable(line));
        urlShown = urlShown || line.contains(QStringLiteral(".html"));
        urlCut = urlCut || line.contains(u'…');
    }
    QVERIFY(urlShown);
    QCOMPARE(urlCut, columns < 100);
    // The last line stays, with the final count and no page; the summary follows it.
    const QString text = QString::fromUtf8(tool.output);
    QVERIFY2(!SummaryLines(text).isEmpty(), tool.output.right(400).constData());
    QVERIFY2(WithoutSummary(text).endsWith(u"\x1b[K\n"), tool.output.right(400).constData());
    QVERIFY2(lines.constLast().contains(QStringLiteral("9/9 ")), qPrintable(lines.constLast()));
    QVERIFY2(!lines.constLast().contains(QStringLiteral("http")), qPrintable(lines.constLast()));
}

void TstToolProgress::redrawsAtMostTenTimesASecond()
{
    TestServer server;
    slowSite(server, 25, 60);
    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    PtyTool tool({"-o", dir.filePath("out.xml"), server.Url()}, 120);
    QVERIFY(tool.Started());
    QCOMPARE(tool.Finish(), 0);
    const double seconds = double(clock.elapsed()) / 1000.0;
    const qsizetype redraws = tool.output.count('\r');
    QVERIFY2(seconds >= 1.0, "the site should take more than a second");
    // Ten a second, one more for the last line, one to spare for the timer's phase.
    QVERIFY2(double(redraws) <= seconds * 10 + 2,
             qPrintable(QStringLiteral("%1 redraws in %2 s").arg(redraws).arg(seconds)));
    QVERIFY2(redraws >= 5, qPrintable(QStringLiteral("%1 redraws in %2 s").arg(redraws).arg(seconds)));
}

void TstToolProgress::quiet_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("stdoutToNull");
    QTest::addColumn<bool>("progress");
    QTest::addColumn<bool>("events"); // event lines on the terminal
    QTest::newRow("a progress line by default") << QStringList() << false << true << false;
    QTest::newRow("-q") << QStringList{"-q"} << false << false << false;
    QTest::newRow("--quiet") << QStringList{"--quiet"} << false << false << false;
    QTest::newRow("events on the same terminal") << QStringList{"-e"} << false << false << true;
    QTest::newRow("events elsewhere") << QStringList{"-e"} << true << true << false;
}

void TstToolProgress::quiet()
{
    QFETCH(QStringList, flags);
    QFETCH(bool, stdoutToNull);
    QFETCH(bool, progress);
    QFETCH(bool, events);
    TestServer server;
    slowSite(server, 3, 150);
    QTemporaryDir dir;
    PtyTool tool(flags + QStringList{"-o", dir.filePath("out.xml"), server.Url()}, 80, "C.UTF-8", stdoutToNull);
    QVERIFY(tool.Started());
    QCOMPARE(tool.Finish(), 0);
    QCOMPARE(tool.output.contains("\x1b[K"), progress);
    QCOMPARE(tool.output.contains('\r'), progress);
    QCOMPARE(tool.output.contains("{\"c\":4,"), events);
    if (!progress && !events)
        QCOMPARE(tool.output, QByteArray());
    QVERIFY(QFile::exists(dir.filePath("out.xml")));
}

void TstToolProgress::showsAWaitOverThreeSeconds_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("waiting");
    QTest::addColumn<QString>("word");
    QTest::newRow("English") << QByteArray("C.UTF-8") << "(waiting 3 s)" << "waiting";
    QTest::newRow("Japanese") << QByteArray("ja_JP.UTF-8") << "（応答待ち 3 秒）" << "応答待ち";
}

void TstToolProgress::showsAWaitOverThreeSeconds()
{
    QFETCH(QByteArray, locale);
    QFETCH(QString, waiting);
    QFETCH(QString, word);
    GatedServer site;
    site.server.Page("/", "<title>Top</title><a href=\"/hang.html\">h</a>");
    site.Hang("/hang.html");
    QTemporaryDir dir;
    PtyTool tool({"-o", dir.filePath("out.xml"), site.server.Url()}, 120, locale);
    QVERIFY(tool.Started());
    const QByteArray wanted = waiting.toUtf8();
    QVERIFY2(tool.ReadUntil([&](const QByteArray& out) { return out.contains(wanted); }),
             tool.output.constData());
    // Before three seconds the page was shown without a wait.
    const QStringList lines = progressLines(tool.output);
    QVERIFY(std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
        return l.contains(QStringLiteral("/hang.html")) && !l.contains(word);
    }));
    QVERIFY(progressLines(tool.output).constLast().contains(QStringLiteral("/hang.html")));
    ::kill(tool.Pid(), SIGTERM);
    QCOMPARE(tool.Finish(), 128 + SIGTERM);
}

// A link whose URL carries a terminal's control sequences (set the title, clear the screen): the
// row's URL holds them percent-encoded, the progress line and the message that quote the page show
// that text, and the terminal receives none of them. (render_data covers texts that reach the
// progress line with raw controls.)
void TstToolProgress::siteTextNeverDrivesTheTerminal()
{
    GatedServer site;
    const std::string hostile = "/\x1b]0;pwned\x07\x1b[2J.html";
    site.server.Page("/", "<title>Top</title><a href=\"" + hostile + "\">h</a>");
    // The hostile page answers once the test has seen it in the progress line, with a link too
    // long to follow, so that a message names the page.
    site.server.Handle("*", [&site](const httplib::Request& req, httplib::Response& res) {
        if (req.path.find("pwned") == std::string::npos) {
            res.status = 404;
            return;
        }
        site.gate.Wait();
        res.set_content("<title>T</title><a href=\"/" + std::string(2100, 'x') + "\">long</a>", "text/html");
    });
    QTemporaryDir dir;
    PtyTool tool({"-o", dir.filePath("out.xml"), site.server.Url()}, 200);
    QVERIFY(tool.Started());
    const QByteArray shown = "/%1B%5D0;pwned%07%1B%5B2J.html";
    QVERIFY2(tool.ReadUntil([&](const QByteArray& out) { return out.contains(shown); }), tool.output.constData());
    site.gate.Open();
    QCOMPARE(tool.Finish(), 0);
    QVERIFY2(tool.output.contains("links longer than 2,048 characters were not followed (the first on "
                                  + site.server.Url().toUtf8().chopped(1) + shown + ")"),
             tool.output.constData());
    QVERIFY(!tool.output.contains("\x1b]"));
    QVERIFY(!tool.output.contains("\x1b[2J"));
    QVERIFY(!tool.output.contains('\x07'));
}

// Compressed bytes are not written to a terminal (as gzip refuses them): an argument error
// before any request.
void TstToolProgress::gzipRefusedOnATerminal_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("message");
    const QString english = QStringLiteral("--gzip: compressed data is not written to a terminal; give --output FILE");
    QTest::newRow("standard output by default") << QStringList{"--gzip"} << QByteArray("C.UTF-8") << english;
    QTest::newRow("-o -") << QStringList{"--gzip", "-o", "-"} << QByteArray("C.UTF-8") << english;
    QTest::newRow("-o /dev/stdout") << QStringList{"--gzip", "-o", "/dev/stdout"} << QByteArray("C.UTF-8") << english;
    QTest::newRow("Japanese") << QStringList{"--gzip"} << QByteArray("ja_JP.UTF-8")
                              << QStringLiteral("--gzip：圧縮したデータは端末に書き出しません。--output FILE を指定してください");
}

void TstToolProgress::gzipRefusedOnATerminal()
{
    QFETCH(QStringList, flags);
    QFETCH(QByteArray, locale);
    QFETCH(QString, message);
    TestServer server;
    server.Page("/", "<title>Top</title>");
    PtyTool tool(flags + QStringList{server.Url()}, 120, locale);
    QVERIFY(tool.Started());
    QCOMPARE(tool.Finish(), 2);
    QVERIFY2(QString::fromUtf8(tool.output).contains(message), tool.output.constData());
    QVERIFY(!tool.output.contains("\x1f\x8b"));
    QVERIFY(server.Requests().empty());
}

QTEST_GUILESS_MAIN(TstToolProgress)
#include "tst_tool_progress.moc"
