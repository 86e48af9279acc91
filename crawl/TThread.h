#pragma once
// A body run once on a thread of its own, a stop flag, and a hand-off to the main thread.
//
// Lifetime: Start() gives the running thread a shared reference to the object, dropped when the
// body returns, so the object releases itself when its run has ended while the creator's
// shared_ptr stays valid for as long as the creator keeps it. Nobody joins the thread; at program
// end ShutdownAll() cancels and waits for the threads still running, so the process never exits
// under a live worker.
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// Thrown out of Synchronize() when the thread was cancelled (program end) before the main thread
// took the call: the body should leave at once.
class EThreadCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "thread cancelled"; }
};

class TThread : public std::enable_shared_from_this<TThread> {
public:
    TThread();
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts Execute() on a new thread. Call once, on a TThread owned by a shared_ptr.
    void Start();
    // The stop request; any thread, any time, also after the run has ended.
    void Terminate() { fTerminated.store(true); }
    bool Terminated() const { return fTerminated.load(); }
    // True once Execute() has returned.
    bool Finished() const { return fFinished.load(); }

    // Stronger than Terminate: also breaks a pending Synchronize() and calls OnCancel() so a
    // blocking operation can give up. Used when the program ends.
    void Cancel();
    bool Cancelled() const { return fCancelled.load(); }

    // Cancels every running TThread and waits until their bodies have returned (program end).
    static void ShutdownAll();
    // Number of TThread bodies still running (tests).
    static int RunningCount();

protected:
    virtual void Execute() = 0;
    // Called (from any thread) by Cancel(); abort what blocks the body here.
    virtual void OnCancel() {}

    // Runs fn on the main thread (the QCoreApplication's) and blocks until it has returned; an
    // exception thrown by fn is rethrown here. Throws EThreadCancelled when cancelled before the
    // main thread took the call. Called from the main thread itself, it runs fn directly.
    void Synchronize(const std::function<void()>& fn);
    // Runs fn on the main thread later, without waiting; fn is dropped at program end.
    void Queue(std::function<void()> fn);

private:
    static void Run(std::shared_ptr<TThread> self);

    std::atomic<bool> fTerminated{false};
    std::atomic<bool> fCancelled{false};
    std::atomic<bool> fFinished{false};
    std::atomic<bool> fStarted{false};
};
