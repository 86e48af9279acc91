#include "crawl/TThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

// Every running body, so the program's end can cancel and wait for them.
struct Registry {
    std::mutex mutex;
    std::condition_variable idle;
    std::unordered_map<TThread*, std::weak_ptr<TThread>> running;
};

Registry& registry()
{
    static Registry* r = new Registry; // never destroyed: threads may still touch it at exit
    return *r;
}

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// One hand-off. The main thread takes it (or finds it abandoned) under the mutex, so a cancelled
// worker never leaves a call behind that could still run against its state.
struct SyncCall {
    std::mutex mutex;
    bool taken = false;
    bool abandoned = false;
    std::promise<void> done;
};

} // namespace

TThread::TThread() = default;
TThread::~TThread() = default;

void TThread::Start()
{
    if (fStarted.exchange(true))
        return;
    std::shared_ptr<TThread> self = shared_from_this();
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.running.emplace(this, self);
    }
    try {
        std::thread(&TThread::Run, std::move(self)).detach();
    } catch (...) {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.running.erase(this);
        throw;
    }
}

void TThread::Run(std::shared_ptr<TThread> self)
{
    try {
        self->Execute();
    } catch (...) {
        // A body that lets a failure escape simply ends its run.
    }
    self->fFinished.store(true);
    TThread* key = self.get();
    self.reset(); // the self-release: the last owner may be this thread
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.running.erase(key);
    r.idle.notify_all();
}

void TThread::Cancel()
{
    fTerminated.store(true);
    fCancelled.store(true);
    OnCancel();
}

void TThread::ShutdownAll()
{
    Registry& r = registry();
    std::vector<std::shared_ptr<TThread>> live;
    {
        std::lock_guard lock(r.mutex);
        for (auto& [key, weak] : r.running)
            if (auto t = weak.lock())
                live.push_back(std::move(t));
    }
    for (auto& t : live)
        t->Cancel();
    live.clear(); // drop our references so the bodies can release their objects
    std::unique_lock lock(r.mutex);
    // Cancelled transfers give up within about a second; never hang the program's end on one.
    r.idle.wait_for(lock, std::chrono::seconds(15), [&] { return r.running.empty(); });
}

int TThread::RunningCount()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return int(r.running.size());
}

void TThread::Synchronize(const std::function<void()>& fn)
{
    if (onMainThread()) {
        fn();
        return;
    }
    if (Cancelled())
        throw EThreadCancelled();
    auto call = std::make_shared<SyncCall>();
    std::future<void> result = call->done.get_future();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [call, &fn] {
            {
                std::lock_guard lock(call->mutex);
                if (call->abandoned)
                    return; // fn's owner has left; it must not run
                call->taken = true;
            }
            try {
                fn();
                call->done.set_value();
            } catch (...) {
                call->done.set_exception(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    using namespace std::chrono_literals;
    while (result.wait_for(20ms) != std::future_status::ready) {
        if (!Cancelled())
            continue;
        std::lock_guard lock(call->mutex);
        if (!call->taken) {
            call->abandoned = true;
            throw EThreadCancelled();
        }
        // Taken: the main thread is running fn right now and will finish it.
    }
    result.get();
}

void TThread::Queue(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}
