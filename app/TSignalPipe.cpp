#include "app/TSignalPipe.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The self-pipe: the signal handler only writes the signal's number, the event loop reads it.
int gSignalPipe[2] = {-1, -1};

// The signals that end a run.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnSignalHandler(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TSignalPipe::TSignalPipe(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), fOnSignal(std::move(onSignal))
{
}

void TSignalPipe::Catch()
{
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    fNotifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, [this] { Read(); });
    struct sigaction action {};
    action.sa_handler = OnSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kStopSignals) {
        // A signal ignored from the start stays ignored, as whoever started us asked (nohup, a
        // background job of a shell without job control).
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        if (sigaction(sig, &action, nullptr) == 0)
            fCaught.push_back(sig);
    }
}

void TSignalPipe::Read()
{
    unsigned char byte = 0;
    while (gSignalPipe[0] >= 0 && ::read(gSignalPipe[0], &byte, 1) > 0)
        fOnSignal(byte);
}

void TSignalPipe::Release()
{
    for (int sig : fCaught)
        std::signal(sig, SIG_DFL);
    fCaught.clear();
}
