// Opening and closing the window fifty times while its crawl has a fetch in flight: no hang, no
// crash (the suite also runs under ASan), and nothing reaches a window after it has closed.
#include "crawl/TThread.h"
#include "support/CrawlRecorder.h"
#include "support/TestServer.h"
#include "support_ui/FakeDialogs.h"
#include "ui/TForm1.h"
#include "ui/TResultsGrid.h"

#include <QtTest>
#include <QtWidgets>

#include <httplib.h>


class TstUiStress : public QObject {
    Q_OBJECT
private slots:
    void closeDuringFetchFiftyTimes();
};

void TstUiStress::closeDuringFetchFiftyTimes()
{
    TestServer server;
    server.Page("/", "<a href=\"a.html\">a</a><a href=\"b.html\">b</a>");
    // Every page below the start page takes a while, so the close always meets a fetch.
    for (const char* path : {"/a.html", "/b.html"})
        server.Route(path, {200, {}, "<title>slow</title>", "text/html", 150});

    std::vector<std::unique_ptr<FakeDialogs>> dialogs; // outlive their windows: a late box would land here
    for (int round = 0; round < 50; ++round) {
        dialogs.push_back(std::make_unique<FakeDialogs>());
        auto form = std::make_unique<TForm1>();
        form->SetDialogs(dialogs.back().get());
        form->SetHttpSettings(quickSettings());
        form->show();
        form->Edit1->setText(server.Url());
        const int before = server.Count("GET", "/a.html");
        form->Button1->click();
        QVERIFY(form->IsStart);
        QTRY_VERIFY(server.Count("GET", "/a.html") > before); // the fetch of a.html is in flight
        form->close();
        form.reset();
        if (round % 2)
            QTRY_COMPARE(TThread::RunningCount(), 0); // let this round's worker finish its row
    }
    // Whatever is still fetching is cancelled as at the program's end.
    TThread::ShutdownAll();
    QCOMPARE(TThread::RunningCount(), 0);
    QTest::qWait(50);
    for (const auto& d : dialogs) {
        QVERIFY(d->infos.isEmpty()); // no completion box for a closed window
        QVERIFY(d->errors.isEmpty());
    }
}

QTEST_MAIN(TstUiStress)
#include "tst_ui_stress.moc"
