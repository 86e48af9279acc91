#pragma once
// A loopback web server for tests, with routes a test can program: status, headers, body bytes,
// delay, a dropped connection. It binds to 127.0.0.1 on a free port and stops when destroyed.
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}

// A loopback port with nothing listening on it (a connection there is refused).
int ClosedLoopbackPort();

struct TestRoute {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers; // Last-Modified, Set-Cookie, Location ...
    std::string body;
    std::string contentType = "text/html";
    int delayMs = 0;          // before answering
    bool dropMidBody = false; // send half the body, then close the connection
};

struct TestRequest {
    std::string method;
    std::string path; // with the query, as requested
    std::map<std::string, std::string> headers; // lower-cased names
    std::chrono::steady_clock::time_point received; // when the server began to handle it
};

class TestServer {
public:
    TestServer();
    // Speaks HTTPS with the given PEM certificate and key.
    TestServer(const std::string& certFile, const std::string& keyFile);
    ~TestServer();

    void Route(const std::string& path, TestRoute route);
    // Shortcut: a 200 text/html page.
    void Page(const std::string& path, const std::string& html) { Route(path, TestRoute{200, {}, html}); }
    // A handler of one's own for a path (runs on the server's threads); the path "*" takes every
    // request that no route or other handler takes.
    void Handle(const std::string& path, std::function<void(const httplib::Request&, httplib::Response&)> fn);

    // Text answers go out compressed as the request's Accept-Encoding allows (brotli or gzip,
    // cpp-httplib's choice). Off by default: answers are sent as the routes hold them.
    void Compress(bool on) { fCompress = on; }
    // Conditional GETs are answered 304 (with the route's validators, no body) when the route's
    // ETag equals If-None-Match, or, without If-None-Match, its Last-Modified equals
    // If-Modified-Since. Off by default.
    void AnswerConditionals(bool on) { fConditionals = on; }

    int Port() const { return fPort; }
    QString Url(const QString& path = QStringLiteral("/")) const;
    std::vector<TestRequest> Requests() const;
    // Makes a self-signed certificate for "localhost" in dir (openssl); returns {cert, key}.
    static std::pair<std::string, std::string> MakeCertificate(const QString& dir);
    // The committed server certificate for 127.0.0.1 and localhost (tests/data/tls), signed by
    // the test authority in TestCaFile(): {cert, key}.
    static std::pair<std::string, std::string> CaSignedCertificate();
    static QString TestCaFile();
    int Count(const std::string& method, const std::string& path) const;

private:
    void Start();
    void Serve(const httplib::Request& req, httplib::Response& res);

    std::unique_ptr<httplib::Server> fServer;
    std::thread fThread;
    int fPort = 0;
    bool fTls = false;
    std::atomic<bool> fCompress{false};
    std::atomic<bool> fConditionals{false};
    mutable std::mutex fMutex;
    std::map<std::string, TestRoute> fRoutes;
    std::map<std::string, std::function<void(const httplib::Request&, httplib::Response&)>> fHandlers;
    std::vector<TestRequest> fRequests;
};

// A bare TCP server on 127.0.0.1 for answers no well-behaved server gives (garbage, HTTP/0.9,
// resets, proxies). The script gets the request head and the socket and writes what it likes;
// the connection closes when it returns. Scripts run concurrently, one per connection, and must
// end by themselves.
class RawServer {
public:
    using Script = std::function<void(int fd, const std::string& requestHead)>;
    explicit RawServer(Script script);
    ~RawServer();
    int Port() const { return fPort; }
    QString Url(const QString& path = QStringLiteral("/")) const;
    std::vector<std::string> Heads() const;
    static void Send(int fd, const std::string& bytes);

private:
    void Loop();
    void Serve(int fd);
    Script fScript;
    int fListen = -1;
    int fPort = 0;
    std::atomic<bool> fStop{false};
    std::thread fThread;
    mutable std::mutex fMutex;
    std::vector<std::string> fHeads;
};
