// A TCP relay on 127.0.0.1 for the crawl benchmark: forwards every connection it accepts to a
// local port and holds each chunk it reads for a fixed delay before passing it on, in each
// direction and in order, so a request and its answer cost one round trip of twice the delay.
// The kernel here has no netem; a relay is the simplest faithful stand-in for a distant server.
// With a rate, each direction is also one link of that many bits a second shared by every
// connection, as a slow line is: a chunk goes on the link when the bytes before it (of any
// connection) have gone, takes its size over the rate to pass, then the delay. Connection set-up
// is not delayed (it happens once a connection).
//   usage: lintrove-bench-relay UPSTREAM_PORT DELAY_MS [MBIT_PER_S]
// Prints "port N" once it listens; runs until killed or until its parent ends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr size_t kChunkBytes = 64 * 1024;
// On a link with a rate, chunks are cut to what passes in about a millisecond, so the bytes
// leave in a steady stream rather than in bursts of 64 KB (10 ms at 50 Mbit/s).
constexpr long kSliceNs = 1000000;

timespec AddNs(timespec t, long ns)
{
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    while (t.tv_nsec < 0) {
        t.tv_nsec += 1000000000L;
        --t.tv_sec;
    }
    return t;
}

void Prepare(int fd)
{
    // Small writes must leave at once: Nagle's rule against a delayed ack would add 40 ms.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

long long NsOf(timespec t)
{
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

timespec TimespecOf(long long ns)
{
    return {time_t(ns / 1000000000LL), long(ns % 1000000000LL)};
}

// One direction of the line, shared by every connection: when it is free again.
class TLink {
public:
    TLink(double bytesPerS, long delayNs)
        : fNsPerByte(bytesPerS > 0 ? 1e9 / bytesPerS : 0),
          fHeldBytes(std::max<size_t>(64 * 1024, size_t(4 * bytesPerS * double(delayNs) / 1e9)))
    {
    }

    bool Limited() const { return fNsPerByte > 0; }
    size_t SliceBytes() const { return std::max<size_t>(1460, size_t(kSliceNs / fNsPerByte)); }
    // How many bytes one connection may have on the line and in flight before the relay stops
    // reading it: the sender then meets TCP's flow control, as behind a real slow line, a
    // connection's backlog cannot hold the line for long, and the relay's memory stays bounded
    // however large the answer. Four times what the delay holds keeps one connection at full rate.
    size_t HeldBytes() const { return fHeldBytes; }

    // The moment the last of BYTES, ready at READY, has passed the line.
    long long Pass(long long readyNs, size_t bytes)
    {
        std::lock_guard lock(fMutex);
        fFreeNs = std::max(fFreeNs, readyNs) + (long long)(double(bytes) * fNsPerByte);
        return fFreeNs;
    }

private:
    const double fNsPerByte;
    const size_t fHeldBytes;
    std::mutex fMutex;
    long long fFreeNs = 0;
};

// Closes its socket when the last direction using it is done.
struct TSocket {
    explicit TSocket(int fd) : fFd(fd) {}
    ~TSocket() { ::close(fFd); }
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;
    int fFd;
};

// One direction of a connection: a reader stamps every chunk with the moment it may leave, a
// writer sleeps until then and writes it. An empty chunk stands for the end of the stream.
class TDirection {
public:
    TDirection(std::shared_ptr<TSocket> from, std::shared_ptr<TSocket> to, long delayNs,
               std::shared_ptr<TLink> link)
        : fFrom(std::move(from)), fTo(std::move(to)), fDelayNs(delayNs), fLink(std::move(link))
    {
    }

    static void Start(const std::shared_ptr<TDirection>& self)
    {
        std::thread([self] { self->Read(); }).detach();
        std::thread([self] { self->Write(); }).detach();
    }

private:
    struct TChunk {
        timespec Due;
        std::vector<char> Bytes;
    };

    // When the bytes reached the socket, on the monotonic clock: the kernel's receive time
    // (SO_TIMESTAMPNS) when it gave one, so the reader's own wake-up is not added to the delay.
    static timespec Arrival(msghdr& message)
    {
        timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS)
                continue;
            timespec stamp, wall;
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            ::clock_gettime(CLOCK_REALTIME, &wall);
            const long long ago = (wall.tv_sec - stamp.tv_sec) * 1000000000LL
                                  + (wall.tv_nsec - stamp.tv_nsec);
            if (ago > 0 && ago < 1000000000LL)
                return AddNs(now, -long(ago));
        }
        return now;
    }

    void Read()
    {
        for (;;) {
            std::vector<char> bytes(kChunkBytes);
            iovec io{bytes.data(), bytes.size()};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
            msghdr message{};
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(fFrom->fFd, &message, 0);
            if (n < 0 && errno == EINTR)
                continue;
            const timespec arrival = Arrival(message);
            bytes.resize(n > 0 ? size_t(n) : 0);
            if (fLink->Limited() && n > 0)
                Pace(NsOf(arrival), bytes);
            else
                Push({AddNs(arrival, fDelayNs), std::move(bytes)});
            if (n <= 0)
                return;
        }
    }

    // Cuts BYTES into slices that each leave once the line has passed them, plus the delay.
    void Pace(long long arrivalNs, const std::vector<char>& bytes)
    {
        const size_t slice = fLink->SliceBytes();
        for (size_t at = 0; at < bytes.size(); at += slice) {
            const size_t size = std::min(slice, bytes.size() - at);
            {
                // Wait for room before taking the line's time, so a stalled receiver does not
                // hold the line for the other connections.
                std::unique_lock lock(fMutex);
                fRoom.wait(lock, [this] { return fGone || fHeld < fLink->HeldBytes(); });
                if (fGone)
                    return;
            }
            const long long passed = fLink->Pass(arrivalNs, size);
            Push({TimespecOf(passed + fDelayNs),
                  std::vector<char>(bytes.begin() + long(at), bytes.begin() + long(at + size))});
        }
    }

    void Push(TChunk chunk)
    {
        {
            std::lock_guard lock(fMutex);
            fHeld += chunk.Bytes.size();
            fQueue.push_back(std::move(chunk));
        }
        fReady.notify_one();
    }

    void Write()
    {
        for (;;) {
            TChunk chunk;
            {
                std::unique_lock lock(fMutex);
                fReady.wait(lock, [this] { return !fQueue.empty(); });
                chunk = std::move(fQueue.front());
                fQueue.pop_front();
            }
            // The room frees when the slice leaves, not when it is taken: held bytes are those
            // on the line and in flight.
            const auto release = [this, size = chunk.Bytes.size()] {
                {
                    std::lock_guard lock(fMutex);
                    fHeld -= size;
                }
                fRoom.notify_one();
            };
            while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &chunk.Due, nullptr) == EINTR)
                continue;
            if (chunk.Bytes.empty()) {
                ::shutdown(fTo->fFd, SHUT_WR);
                return;
            }
            size_t done = 0;
            while (done < chunk.Bytes.size()) {
                const ssize_t n = ::send(fTo->fFd, chunk.Bytes.data() + done,
                                         chunk.Bytes.size() - done, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    // The receiver is gone: stop reading for it too, so the reader ends; the
                    // room is freed for good so a reader waiting for it is not left behind.
                    ::shutdown(fFrom->fFd, SHUT_RD);
                    {
                        std::lock_guard lock(fMutex);
                        fHeld = 0;
                        fGone = true;
                    }
                    fRoom.notify_one();
                    return;
                }
                done += size_t(n);
            }
            release();
        }
    }

    std::shared_ptr<TSocket> fFrom;
    std::shared_ptr<TSocket> fTo;
    const long fDelayNs;
    const std::shared_ptr<TLink> fLink;
    std::mutex fMutex;
    std::condition_variable fReady;
    std::condition_variable fRoom;
    std::deque<TChunk> fQueue;
    size_t fHeld = 0;
    bool fGone = false;
};

int Listen(sockaddr_in& address)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(fd, 128) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    return fd;
}

int ConnectUpstream(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    Prepare(fd);
    return fd;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: lintrove-bench-relay UPSTREAM_PORT DELAY_MS [MBIT_PER_S]\n");
        return 2;
    }
    const int upstream = std::atoi(argv[1]);
    const double delayMs = std::atof(argv[2]);
    const double mbits = argc == 4 ? std::atof(argv[3]) : 0;
    if (upstream <= 0 || upstream > 65535 || delayMs < 0 || (argc == 4 && mbits <= 0)) {
        std::fprintf(stderr, "lintrove-bench-relay: bad port, delay or rate\n");
        return 2;
    }
    const long delayNs = long(delayMs * 1e6);
    // One line each way, whatever the number of connections; without a rate, no limit.
    const auto toServer = std::make_shared<TLink>(mbits * 1e6 / 8, delayNs);
    const auto toClient = std::make_shared<TLink>(mbits * 1e6 / 8, delayNs);

    // A relay left behind by a benchmark that died would hold its port for nothing.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        return 1;
    // A network's delay does not grow with the load of the machine: the relay's threads (created
    // later, they inherit this) run before ordinary ones when it may, and its sleeps end within a
    // microsecond of their deadline instead of the default 50 otherwise.
    const sched_param realtime{.sched_priority = 10};
    ::sched_setscheduler(0, SCHED_FIFO, &realtime);
    ::prctl(PR_SET_TIMERSLACK, 1UL);

    sockaddr_in address;
    const int listener = Listen(address);
    if (listener < 0) {
        std::perror("lintrove-bench-relay: listen");
        return 1;
    }
    std::printf("port %d\n", int(ntohs(address.sin_port)));
    std::fflush(stdout);

    for (;;) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            std::perror("lintrove-bench-relay: accept");
            return 1;
        }
        Prepare(client);
        const int server = ConnectUpstream(upstream);
        if (server < 0) {
            ::close(client);
            continue;
        }
        auto down = std::make_shared<TSocket>(client);
        auto up = std::make_shared<TSocket>(server);
        TDirection::Start(std::make_shared<TDirection>(down, up, delayNs, toServer));
        TDirection::Start(std::make_shared<TDirection>(up, down, delayNs, toClient));
    }
}
