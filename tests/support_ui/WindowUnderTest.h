#pragma once
// What the window suites share: the real window with FakeDialogs standing in for the user, pages
// a test holds back until it opens a gate, a server that never answers, and generated sites.
#include "support/CrawlRecorder.h"
#include "support/TestServer.h"
#include "support_ui/FakeDialogs.h"
#include "support_ui/IsolatedSettings.h"
#include "ui/TForm1.h"
#include "ui/TResultsGrid.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

using Gate = std::shared_ptr<std::atomic<bool>>;

inline Gate NewGate()
{
    return std::make_shared<std::atomic<bool>>(false);
}

// Waits until the test opens the gate; bounded, so a failing test cannot hang a server thread.
inline void WaitForGate(const Gate& gate)
{
    for (int i = 0; i < 1500 && !gate->load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A page whose GET is held until the test opens the gate (HEAD answers at once, so the probe
// never waits).
inline void GatedPage(TestServer& server, const std::string& path, const std::string& html, const Gate& gate)
{
    server.Handle(path, [html, gate](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "GET")
            WaitForGate(gate);
        res.set_content(html, "text/html");
    });
}

// A loopback server that takes every connection and its request, then says nothing until the
// gate opens: a probe against it waits as long as the test wants.
inline std::unique_ptr<RawServer> SilentServer(const Gate& gate)
{
    return std::make_unique<RawServer>([gate](int, const std::string&) { WaitForGate(gate); });
}

// A generated site of `pages` small pages: "/" and /p1.html ... /p<pages-1>.html, each linking to
// the next two of the numbering (a binary tree), so the table grows while the crawl goes on.
// Titles say the page's number ("Page 0" ...); every GET is answered after delayMs. Each answer
// goes out in one write on a connection of its own, so no request waits on TCP's delayed
// acknowledgement: rows come as fast as the crawl can take them.
inline std::unique_ptr<RawServer> GeneratedSite(int pages, int delayMs = 0)
{
    return std::make_unique<RawServer>([pages, delayMs](int fd, const std::string& head) {
        const bool get = head.rfind("GET ", 0) == 0;
        const size_t from = head.find(' ') + 1;
        const std::string path = head.substr(from, head.find(' ', from) - from);
        int page = -1;
        if (path == "/")
            page = 0;
        else if (path.rfind("/p", 0) == 0 && path.size() > 7 && path.compare(path.size() - 5, 5, ".html") == 0)
            page = std::atoi(path.substr(2, path.size() - 7).c_str());
        if (page < 0 || page >= pages) {
            RawServer::Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        std::string html = "<title>Page " + std::to_string(page) + "</title>";
        for (int k : {2 * page + 1, 2 * page + 2})
            if (k < pages)
                html += "<a href=\"/p" + std::to_string(k) + ".html\">" + std::to_string(k) + "</a>";
        if (get && delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                                + std::to_string(html.size()) + "\r\nConnection: close\r\n\r\n"
                                + (get ? html : std::string()));
    });
}

// Runs the event loop as the program does until done() holds or timeoutMs has passed. QTRY_* and
// qWait sleep 10 ms between rounds of events, and a crawl hands over one row at a time, waiting
// for the window: under them a crawl goes at one row per round.
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs = 30000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    limit.start(timeoutMs);
    loop.exec();
    return done();
}

inline QStringList RowCells(const TResultsGrid* grid, int row)
{
    QStringList cells;
    for (int col = 0; col < grid->ColCount(); ++col)
        cells << grid->Cells(col, row);
    return cells;
}

// The window, shown, with its boxes answered by FakeDialogs. Destroying it closes the window
// first (which lets go of its workers) and then the stand-in user. It starts as on its first run
// (the window remembers its state when it closes) unless told to keep what an earlier one left.
class WindowUnderTest {
public:
    enum class TState { FirstRun, Remembered };
    explicit WindowUnderTest(const THttpSettings& http = quickSettings(), TState state = TState::FirstRun)
        : dialogs(std::make_unique<FakeDialogs>()),
          form(((state == TState::FirstRun ? ForgetWindowState() : IsolateSettings()), std::make_unique<TForm1>()))
    {
        form->SetDialogs(dialogs.get());
        form->SetHttpSettings(http);
        form->show();
    }
    ~WindowUnderTest()
    {
        form.reset();
        dialogs.reset();
    }

    // Types the start URL and clicks the start button. The probe then runs on the worker's
    // thread: the crawl counts as running only once it has answered.
    void Start(const QString& url)
    {
        form->Edit1->setText(url);
        form->Button1->click();
    }
    // The crawl has passed its probe and runs.
    bool Running() const { return form->IsStart && !form->Checking(); }

    TForm1* operator->() const { return form.get(); }
    TResultsGrid* Grid() const { return form->JvStringGrid1; }

    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<TForm1> form;
};
