#include "support/TestServer.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

int ClosedLoopbackPort()
{
    // Binding to port 0 lets the kernel choose a free port; closing the socket right after reading
    // it back leaves that port with no listener.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

TestServer::TestServer() : fServer(std::make_unique<httplib::Server>())
{
    Start();
}

TestServer::TestServer(const std::string& certFile, const std::string& keyFile)
    : fServer(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())), fTls(true)
{
    Start();
}

std::pair<std::string, std::string> TestServer::MakeCertificate(const QString& dir)
{
    const std::string cert = (dir + QStringLiteral("/cert.pem")).toStdString();
    const std::string key = (dir + QStringLiteral("/key.pem")).toStdString();
    // -nodes leaves the key unencrypted so the server can load it without a passphrase; the
    // localhost name matches the host that Url gives for TLS servers.
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost"
                            " -addext subjectAltName=DNS:localhost -keyout '" + key + "' -out '" + cert
        + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error("test server: openssl could not make a certificate");
    return {cert, key};
}

namespace {

QString TlsDataDir()
{
    const QByteArray root = qgetenv("LINTROVE_SOURCE_DIR"); // set by ctest
    // Throws rather than return a path under an empty root.
    if (root.isEmpty())
        throw std::runtime_error("test server: LINTROVE_SOURCE_DIR is not set (run the suite through ctest)");
    return QString::fromLocal8Bit(root) + QStringLiteral("/tests/data/tls/");
}

} // namespace

std::pair<std::string, std::string> TestServer::CaSignedCertificate()
{
    const QString dir = TlsDataDir();
    return {(dir + QStringLiteral("server.pem")).toStdString(), (dir + QStringLiteral("server-key.pem")).toStdString()};
}

QString TestServer::TestCaFile()
{
    return TlsDataDir() + QStringLiteral("ca.pem");
}

void TestServer::Start()
{
    auto serve = [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); };
    fServer->Get(".*", serve); // HEAD is routed here too, body stripped
    fServer->Post(".*", serve);
    fServer->set_keep_alive_timeout(2);
    // Head and body go out as two writes: without this every answer waits for a delayed ACK.
    fServer->set_tcp_nodelay(true);
    // A result of zero or less means no port could be bound.
    fPort = fServer->bind_to_any_port("127.0.0.1");
    if (fPort <= 0)
        throw std::runtime_error("test server: cannot bind to loopback");
    // listen_after_bind blocks until stop() is called, so it runs on its own thread.
    fThread = std::thread([this] { fServer->listen_after_bind(); });
    // Waits up to 500 × 2 ms = 1 s for the listen loop, so a test's first request does not race
    // it; the constructor returns even if the loop never reports running.
    for (int i = 0; i < 500 && !fServer->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TestServer::~TestServer()
{
    // stop() makes listen_after_bind return, which lets the join below finish.
    fServer->stop();
    if (fThread.joinable())
        fThread.join();
}

void TestServer::Route(const std::string& path, TestRoute route)
{
    std::lock_guard lock(fMutex);
    fRoutes[path] = std::move(route);
}

void TestServer::Handle(const std::string& path,
                        std::function<void(const httplib::Request&, httplib::Response&)> fn)
{
    std::lock_guard lock(fMutex);
    fHandlers[path] = std::move(fn);
}

QString TestServer::Url(const QString& path) const
{
    // HTTPS uses the name localhost so the certificate's name matches; plain HTTP uses the
    // address.
    return fTls ? QStringLiteral("https://localhost:%1%2").arg(fPort).arg(path)
                : QStringLiteral("http://127.0.0.1:%1%2").arg(fPort).arg(path);
}

std::vector<TestRequest> TestServer::Requests() const
{
    std::lock_guard lock(fMutex);
    return fRequests;
}

// Compares with the recorded target, query included: Count("GET", "/a") does not count a request
// for "/a?x=1".
int TestServer::Count(const std::string& method, const std::string& path) const
{
    std::lock_guard lock(fMutex);
    return int(std::count_if(fRequests.begin(), fRequests.end(), [&](const TestRequest& r) {
        return r.method == method && r.path == path;
    }));
}

void TestServer::Serve(const httplib::Request& req, httplib::Response& res)
{
    TestRoute route;
    std::function<void(const httplib::Request&, httplib::Response&)> handler;
    bool found = false;
    {
        std::lock_guard lock(fMutex);
        // The record keeps the target with its query, while lookup below uses req.path without it:
        // "/a?x=1" is logged as such but answered by the route "/a".
        TestRequest record{req.method, req.target, {}, std::chrono::steady_clock::now()};
        for (const auto& [name, value] : req.headers) {
            std::string lower = name;
            // Names are lower-cased; when a header name repeats, the value met last is kept.
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            record.headers[lower] = value;
        }
        fRequests.push_back(std::move(record));
        // cpp-httplib compresses text answers by itself when the request accepts it: unless asked
        // to, answer as the route says (the request object is the server's own, not const).
        if (!fCompress)
            const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        // An exact-path handler wins over a route, and a route over the "*" handler.
        if (auto h = fHandlers.find(req.path); h != fHandlers.end()) {
            handler = h->second;
        } else if (auto r = fRoutes.find(req.path); r != fRoutes.end()) {
            route = r->second;
            found = true;
        } else if (auto any = fHandlers.find("*"); any != fHandlers.end()) {
            handler = any->second;
        }
    }
    // Handler and route were copied under the lock, so a slow handler such as a gated page runs
    // without holding it and does not block other requests or Route calls.
    if (handler) {
        handler(req, res);
        return;
    }
    if (!found) {
        res.status = 404;
        return;
    }
    if (route.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(route.delayMs));
    // Only routes that answer 200 take part in conditional answers.
    if (fConditionals && route.status == 200) {
        std::string etag, modified;
        for (const auto& [name, value] : route.headers) {
            if (name == "ETag")
                etag = value;
            else if (name == "Last-Modified")
                modified = value;
        }
        // A present If-None-Match decides alone: with a differing ETag, If-Modified-Since is not
        // consulted even if it matches.
        const bool unchanged = req.has_header("If-None-Match")
            ? !etag.empty() && req.get_header_value("If-None-Match") == etag
            : !modified.empty() && req.get_header_value("If-Modified-Since") == modified;
        if (unchanged) {
            res.status = 304;
            for (const auto& [name, value] : route.headers)
                if (name == "ETag" || name == "Last-Modified")
                    res.set_header(name, value);
            return;
        }
    }
    res.status = route.status;
    for (const auto& [name, value] : route.headers)
        res.set_header(name, value);
    if (route.status == 204 || route.status == 304)
        return; // never a body here: it would break the kept-alive connection
    if (route.dropMidBody) {
        // The body is copied into the provider because the provider runs after Serve returns, when
        // route is gone.
        const std::string body = route.body;
        res.set_content_provider(body.size(), route.contentType,
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset == 0) {
                                         // For a 10-byte body the first call writes 5 bytes; the
                                         // next call returns false and the connection closes.
                                         sink.write(body.data(), body.size() / 2);
                                         return true;
                                     }
                                     return false; // closes the connection mid-body
                                 });
        return;
    }
    res.set_content(route.body, route.contentType);
}

RawServer::RawServer(Script script) : fScript(std::move(script))
{
    fListen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fListen, 16) != 0)
        throw std::runtime_error("raw server: cannot bind to loopback");
    socklen_t len = sizeof addr;
    ::getsockname(fListen, reinterpret_cast<sockaddr*>(&addr), &len);
    fPort = ntohs(addr.sin_port);
    // The accept loop starts only after fPort is known.
    fThread = std::thread([this] { Loop(); });
}

RawServer::~RawServer()
{
    // Loop checks this flag at least every 50 ms; the join also waits for every connection thread,
    // so a script that never returns keeps the destructor waiting.
    fStop.store(true);
    if (fThread.joinable())
        fThread.join();
    ::close(fListen);
}

QString RawServer::Url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(fPort).arg(path);
}

std::vector<std::string> RawServer::Heads() const
{
    std::lock_guard lock(fMutex);
    return fHeads;
}

void RawServer::Send(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may write only part of the buffer, hence the loop; MSG_NOSIGNAL keeps a closed peer
        // from raising SIGPIPE. An error ends the write without a report.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

void RawServer::Loop()
{
    // Each connection gets a thread of its own, so a slow script (a drip) cannot hold up the
    // next request; scripts are bounded, and all are joined before the server goes.
    std::vector<std::thread> connections;
    while (!fStop.load()) {
        pollfd p{fListen, POLLIN, 0};
        // The 50 ms timeout lets the loop see fStop even when no client connects.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(fListen, nullptr, nullptr);
        if (fd < 0)
            continue;
        connections.emplace_back([this, fd] { Serve(fd); });
    }
    for (std::thread& t : connections)
        t.join();
}

void RawServer::Serve(int fd)
{
    // Read the request head (bounded in time, so a silent client cannot stall the test).
    std::string head;
    char buf[4096];
    // A client that sends no complete head is given up after 5 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (head.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline
           && !fStop.load()) {
        pollfd c{fd, POLLIN, 0};
        if (::poll(&c, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Zero means the peer closed; a negative value is an error.
        if (n <= 0)
            break;
        // Reads come in 4096-byte chunks, so the head may also hold bytes past the blank line.
        head.append(buf, size_t(n));
    }
    {
        std::lock_guard lock(fMutex);
        // Every connection is logged, an empty or partial head included; the script runs only when
        // some bytes arrived.
        fHeads.push_back(head);
    }
    if (!head.empty())
        fScript(fd, head);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}
