#include "crawl/TThread.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimerEvent>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <vector>
#include <exception>
#include <mutex>
#include <utility>

namespace {

bool OnMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

namespace {

// Wakes the port when calls arrive and it is idle. Qt deletes the event on the receiving thread.
class TDrainEvent : public QEvent {
public:
    static QEvent::Type Kind()
    {
        static const auto kind = QEvent::Type(QEvent::registerEventType());
        return kind;
    }
    TDrainEvent() : QEvent(Kind()) {}
};

// Rows may be handed off this far ahead of the main thread before the worker waits.
constexpr int kMaxHandedAhead = 512;
// While calls keep coming the main thread takes them in batches this often instead of being woken
// for each one: a wake-up costs more than a row. The first call after a quiet spell goes at once.
constexpr int kBatchMs = 8;

} // namespace

// The receiver of the calls, living on the main thread. Calls wait in a list of its own, guarded by
// its mutex on both sides (which also orders what the worker wrote before a call ahead of the call,
// in a way ThreadSanitizer sees), and run in the order they were given.
class TThread::TPort : public QObject {
public:
    struct TItem {
        std::function<void()> Fn;
        bool Handed = false; // a hand-off (the worker learns of its failure); else a queued call
    };

    std::mutex Mutex;
    std::condition_variable Cv; // signalled whenever a hand-off has returned or was dropped
    std::deque<TItem> Items;
    int Handed = 0;             // hand-offs in Items
    bool Running = false;       // the main thread is inside a hand-off
    bool Scheduled = false;     // a drain event or the batch timer will come
    bool DropHandOffs = false;  // stopped with a row still waiting: that row is the last one shown
    std::exception_ptr Failure; // thrown by a hand-off, for the worker to rethrow
    // Hand-offs that have run, for the worker to destroy: what they hold was made by the worker,
    // and a thread that frees another's memory slows both threads' allocators.
    std::vector<std::function<void()>> Spent;
    std::atomic<bool> Closed{false};     // its thread object has gone: calls still waiting are dropped
    std::atomic<bool> Delivering{false}; // inside a call, which may be what lets the thread object go

    // Worker side: adds a call; wakes the main thread when nothing is on its way to it already.
    void Add(std::function<void()> fn, bool handed)
    {
        QEvent* wake = nullptr;
        {
            std::lock_guard lock(Mutex);
            Items.push_back(TItem{std::move(fn), handed});
            if (handed)
                ++Handed;
            if (!Scheduled) {
                Scheduled = true;
                wake = new TDrainEvent; // made under the mutex that event() takes first
            }
        }
        if (wake)
            QCoreApplication::postEvent(this, wake);
    }

    // Drops the hand-offs still waiting (the queued calls stay), but for the first one when
    // keepFirst; says whether one was kept. Under Mutex.
    bool DropWaitingHandOffs(bool keepFirst)
    {
        bool kept = false;
        std::erase_if(Items, [&](const TItem& item) {
            if (!item.Handed)
                return false;
            if (keepFirst && !kept) {
                kept = true;
                return false;
            }
            --Handed;
            return true;
        });
        return kept;
    }

protected:
    bool event(QEvent* e) override
    {
        { std::lock_guard lock(Mutex); } // before the event is read at all
        if (e->type() != TDrainEvent::Kind())
            return QObject::event(e);
        Drain();
        return true;
    }

    void timerEvent(QTimerEvent*) override
    {
        {
            std::lock_guard lock(Mutex);
            if (Items.empty()) {
                // Quiet: the next call wakes the main thread itself.
                fTimer.stop();
                Scheduled = false;
                return;
            }
        }
        Drain();
    }

private:
    void Drain()
    {
        if (Closed)
            return;
        // Only what is here now: calls arriving meanwhile wait for the next batch, so a worker
        // faster than the main thread cannot keep it from painting.
        std::size_t count;
        {
            std::lock_guard lock(Mutex);
            count = Items.size();
        }
        for (; count > 0 && !Closed; --count) {
            TItem item;
            {
                std::lock_guard lock(Mutex);
                if (Items.empty())
                    break;
                item = std::move(Items.front());
                Items.pop_front();
                Running = item.Handed;
            }
            std::exception_ptr failure;
            Delivering = true;
            try {
                item.Fn();
            } catch (...) {
                failure = std::current_exception();
            }
            Delivering = false;
            if (!item.Handed) {
                item.Fn = nullptr; // what the call holds goes here, on the main thread
                continue;
            }
            {
                std::lock_guard lock(Mutex);
                Spent.push_back(std::move(item.Fn));
                --Handed;
                Running = false;
                if (failure && !Failure) {
                    // As if the worker had waited for this call: it ends its run without handing
                    // off the rows that followed.
                    Failure = failure;
                    DropWaitingHandOffs(false);
                }
            }
            Cv.notify_all();
        }
        if (!Closed && !fTimer.isActive())
            fTimer.start(kBatchMs, this);
    }

    QBasicTimer fTimer;
};

void TThread::TPortDelete::operator()(TPort* port) const
{
    port->Closed = true;
    if (port->Delivering || port->thread() != QThread::currentThread())
        port->deleteLater(); // not from under its own call, nor from another thread
    else
        delete port; // with the calls still waiting
}

TThread::TThread()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        fPort.reset(new TPort);
        if (fPort->thread() != app->thread())
            fPort->moveToThread(app->thread());
    }
}

TThread::~TThread()
{
    // The derived class has stopped the thread already; this only covers a body never started.
    if (fThread.joinable()) {
        Cancel();
        fThread.join();
    }
}

void TThread::Start()
{
    if (fThread.joinable())
        return;
    fThread = std::thread(&TThread::Run, this);
}

void TThread::Run()
{
    try {
        Execute();
    } catch (...) {
        // A body that lets a failure escape simply ends its run.
    }
    fFinished.store(true);
}

void TThread::Terminate()
{
    fTerminated.store(true);
    if (fPort && fThread.joinable() && !fFinished.load() && OnMainThread()) {
        // A stop shows exactly one more row: the first that is still waiting, else the one the
        // worker is on. Rows handed off after it are never shown.
        std::lock_guard lock(fPort->Mutex);
        if (fPort->DropWaitingHandOffs(true))
            fPort->DropHandOffs = true;
    }
    if (fPort)
        fPort->Cv.notify_all();
    OnTerminate();
}

void TThread::Cancel()
{
    fTerminated.store(true);
    fCancelled.store(true);
    if (fPort)
        fPort->Cv.notify_all();
    OnCancel();
}

void TThread::WaitFor()
{
    if (fThread.joinable() && fThread.get_id() != std::this_thread::get_id())
        fThread.join();
}

void TThread::Synchronize(const std::function<void()>& fn)
{
    if (OnMainThread()) {
        fn();
        return;
    }
    HandOff(fn);
    FinishHandOff();
}

void TThread::HandOff(std::function<void()> fn)
{
    if (!fPort || OnMainThread()) {
        FinishHandOff();
        fn();
        return;
    }
    if (Cancelled())
        throw EThreadCancelled();
    std::unique_lock lock(fPort->Mutex);
    WaitForPort(lock, kMaxHandedAhead - 1);
    std::vector<std::function<void()>> spent;
    spent.swap(fPort->Spent);
    if (fPort->DropHandOffs)
        return;
    lock.unlock();
    spent.clear(); // here, on the thread that made what the calls hold
    fPort->Add(std::move(fn), true);
}

void TThread::FinishHandOff()
{
    if (!fPort || OnMainThread())
        return;
    std::unique_lock lock(fPort->Mutex);
    WaitForPort(lock, 0);
}

void TThread::WaitForPort(std::unique_lock<std::mutex>& lock, int handedAtMost)
{
    TPort& port = *fPort;
    for (;;) {
        if (port.Failure) {
            const std::exception_ptr failure = std::exchange(port.Failure, nullptr);
            std::rethrow_exception(failure);
        }
        if (port.Handed <= handedAtMost)
            return;
        if (Cancelled()) {
            // Cancelled: what the main thread has not taken yet never runs. A call it is running
            // now it finishes.
            port.DropWaitingHandOffs(false);
            if (!port.Running)
                throw EThreadCancelled();
        }
        port.Cv.wait_for(lock, std::chrono::milliseconds(20));
    }
}

void TThread::Queue(std::function<void()> fn)
{
    if (fPort)
        fPort->Add(std::move(fn), false);
}
