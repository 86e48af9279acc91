#pragma once
// A loopback server whose pages answer only when the test says so: for stops, signals and waits
// that must land while a page is in flight.
#include "support/TestServer.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

// Opens once; waiting gives up after a minute, so a failed test cannot hold up the server's
// shutdown.
class Gate {
public:
    void Open()
    {
        std::lock_guard lock(fMutex);
        fOpen = true;
        fCv.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(fMutex);
        fCv.wait_for(lock, std::chrono::seconds(60), [this] { return fOpen; });
    }

private:
    std::mutex fMutex;
    std::condition_variable fCv;
    bool fOpen = false;
};

// A server whose gated pages are let go before it stops.
struct GatedServer {
    Gate gate;
    TestServer server;
    ~GatedServer() { gate.Open(); }
    // path answers its GET (or, with head, its HEAD too) once the gate opens.
    void Hang(const std::string& path, bool head = false)
    {
        server.Handle(path, [this, head](const httplib::Request& req, httplib::Response& res) {
            if (req.method == "GET" || head)
                gate.Wait();
            res.set_content("<title>Slow</title>", "text/html");
        });
    }
};
