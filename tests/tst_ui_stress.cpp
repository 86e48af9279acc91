// Opening and closing the window fifty times while its crawl waits on the network (the probe, a
// fetch, or a stopped crawl's last fetch): no hang, no crash (the suite also runs under ASan), and
// nothing reaches a window after it has closed.
#include "support/CrawlRecorder.h"
#include "support/TestServer.h"
#include "support_ui/FakeDialogs.h"
#include "support_ui/WindowUnderTest.h"
#include "ui/TForm1.h"
#include "ui/TResultsGrid.h"

#include <QtTest>
#include <QtWidgets>

namespace {

// "/" links to /a.html and /b.html, whose GETs are held until the gate opens. A connection of
// its own for every request, so any number of them can be held at once.
std::unique_ptr<RawServer> HeldSite(const Gate& gate)
{
    return std::make_unique<RawServer>([gate](int fd, const std::string& head) {
        const bool start = head.rfind("GET / ", 0) == 0 || head.rfind("HEAD / ", 0) == 0;
        const std::string body = start ? "<a href=\"a.html\">a</a><a href=\"b.html\">b</a>" : "<title>held</title>";
        if (!start && head.rfind("GET ", 0) == 0)
            WaitForGate(gate);
        RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                                + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n"
                                + (head.rfind("GET ", 0) == 0 ? body : std::string()));
    });
}

int Gets(const RawServer& server, const std::string& path)
{
    int n = 0;
    for (const std::string& head : server.Heads())
        n += head.rfind("GET " + path + " ", 0) == 0 ? 1 : 0;
    return n;
}

} // namespace

class TstUiStress : public QObject {
    Q_OBJECT
private slots:
    void closeWhileWaitingFiftyTimes();
};

void TstUiStress::closeWhileWaitingFiftyTimes()
{
    // Nothing below the start page is answered until the end, so every close meets a fetch.
    const Gate never = NewGate();
    const auto site = HeldSite(never);
    const auto silent = SilentServer(never);
    THttpSettings patient = quickSettings();
    patient.StallTimeoutSec = 60;

    std::vector<std::unique_ptr<FakeDialogs>> dialogs; // outlive their windows: a late box would land here
    qint64 slowestClose = 0;
    for (int round = 0; round < 50; ++round) {
        WindowUnderTest w(patient);
        const int kind = round % 3;
        if (kind == 0) {
            const size_t before = silent->Heads().size();
            w.Start(silent->Url());
            QTRY_VERIFY(silent->Heads().size() > before); // the probe waits for an answer
            QVERIFY(w->Checking());
        } else {
            const int before = Gets(*site, "/a.html");
            w.Start(site->Url());
            QTRY_VERIFY(Gets(*site, "/a.html") > before); // the fetch of a.html is in flight
            if (kind == 2)
                w->Button1->click(); // stopped, its last row still to come
        }
        dialogs.push_back(std::move(w.dialogs));
        QElapsedTimer closing;
        closing.start();
        w->close();
        w.form.reset();
        slowestClose = std::max(slowestClose, closing.elapsed());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }
    never->store(true);
    QVERIFY2(slowestClose < 5000, qPrintable(QString::number(slowestClose)));
    // Whatever a worker queued before it went is delivered now, to no one.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (const auto& d : dialogs) {
        QVERIFY(d->infos.isEmpty()); // no box for a closed window
        QVERIFY(d->errors.isEmpty());
    }
}

QTEST_MAIN(TstUiStress)
#include "tst_ui_stress.moc"
