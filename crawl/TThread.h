#pragma once
// A body run once on a thread of its own, a stop flag, and a hand-off to the main thread.
//
// Lifetime: the thread belongs to its owner. Whoever derives from TThread stops the thread in its
// own destructor (Cancel() and WaitFor()) before its members go; nothing outlives the object and
// nothing is left running at program end.
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Thrown out of Synchronize() when the thread was cancelled before the main thread took the
// call: the body should leave at once.
class EThreadCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "thread cancelled"; }
};

class TThread {
public:
    TThread();
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts Execute() on a new thread. Call once.
    void Start();
    // The stop request; any thread, any time, also after the run has ended.
    void Terminate();
    bool Terminated() const { return fTerminated.load(); }
    // True once Execute() has returned.
    bool Finished() const { return fFinished.load(); }
    // Stronger than Terminate: also breaks a pending Synchronize() and calls OnCancel() so a
    // blocking operation gives up at once.
    void Cancel();
    bool Cancelled() const { return fCancelled.load(); }
    // Waits until the body has returned (not from the thread itself).
    void WaitFor();

protected:
    virtual void Execute() = 0;
    // Called (from any thread) by Terminate() and Cancel(): wake what the body waits on.
    virtual void OnTerminate() {}
    virtual void OnCancel() {}

    // Runs fn on the main thread (the QCoreApplication's) and blocks until it has returned; an
    // exception thrown by fn is rethrown here. Throws EThreadCancelled when cancelled before the
    // main thread took the call. Called from the main thread itself, it runs fn directly.
    void Synchronize(const std::function<void()>& fn);
    // The same hand-off in two halves: HandOff() gives fn to the main thread and returns at once,
    // so this thread can go on with its work while the main thread takes the calls one at a time,
    // in order, in batches; it waits only when far ahead. A failure thrown by a call is rethrown
    // by the next HandOff() or FinishHandOff(), and the hand-offs after it never run.
    // FinishHandOff() waits until every hand-off has returned. A Terminate() from the main thread
    // keeps exactly one waiting hand-off, if any, and drops it and all later ones otherwise.
    void HandOff(std::function<void()> fn);
    void FinishHandOff();
    // Runs fn on the main thread later, without waiting, in order with the hand-offs. Calls not
    // yet taken when this object goes are dropped.
    void Queue(std::function<void()> fn);

private:
    class TPort;
    struct TPortDelete {
        void operator()(TPort* port) const;
    };
    void Run();
    void WaitForPort(std::unique_lock<std::mutex>& lock, int handedAtMost);

    std::unique_ptr<TPort, TPortDelete> fPort; // on the main thread: where the calls arrive

    std::thread fThread;
    std::atomic<bool> fTerminated{false};
    std::atomic<bool> fCancelled{false};
    std::atomic<bool> fFinished{false};
};
