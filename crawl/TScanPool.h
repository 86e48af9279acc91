#pragma once
// Threads that scan pages (TPageScanner, one each) while the worker goes on with the table. Pages
// are added in table order and scanned in that order as threads come free; the worker takes each
// one back by its row when its turn comes.
//
// Memory is bounded by a budget over the pages it holds: those waiting for a scan and being
// scanned count their bodies, scanned ones what they hold until taken. A thread starts the next
// page only while the pages in scan stay within the budget, or when none is in scan (so a page
// larger than the budget is scanned alone, and the first page waiting, which is the one the
// worker needs next, always gets its turn). The worker adds a page only while the pool is below
// the budget, except the one it waits for.
#include "crawl/TPageScanner.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TScanPool {
public:
    // threads (at least one) each with a scanner from make; onScanned runs on a pool thread after
    // every scan (the worker is woken with it).
    TScanPool(int threads, qint64 budgetBytes, const std::function<std::unique_ptr<TPageScanner>()>& make,
              std::function<void()> onScanned);
    // Ends the scans in progress early and waits for every thread.
    ~TScanPool();
    TScanPool(const TScanPool&) = delete;
    TScanPool& operator=(const TScanPool&) = delete;

    // Whether the pages held stay below the budget.
    bool HasRoom() const;
    // Queues a page for a scan; pages come in table order.
    void Add(std::unique_ptr<TPageScan> page);
    // The page of row once scanned (its scan's failure rethrown here), else null.
    std::unique_ptr<TPageScan> Take(qsizetype row);
    // Counts finished scans: a worker notes it, looks at the pool, and waits only while it is
    // unchanged, so a scan finished in between is never slept through.
    quint64 Generation() const;
    // Waits up to maxWaitMs while Generation() is still generation.
    void WaitForScan(quint64 generation, int maxWaitMs);
    // Any thread: scans in progress and later ones leave out the links (a stop).
    void Stop();

    // For tests: the most bytes held at once, and the most pages in scan at once.
    qint64 PeakBytes() const;
    int PeakScanning() const;

private:
    struct TEntry {
        std::unique_ptr<TPageScan> Page;
        qint64 Bytes = 0;
        bool Done = false;
        std::exception_ptr Failure;
    };
    void Run(TPageScanner& scanner);

    const qint64 fBudget;
    std::function<void()> fOnScanned;
    mutable std::mutex fMutex;
    std::condition_variable fWork;    // threads: a page to scan, room, or the end
    std::condition_variable fScanned; // the worker: a scan finished
    std::map<qsizetype, TEntry> fEntries;
    std::deque<qsizetype> fQueue; // rows waiting for a scan, in order
    qint64 fHeld = 0;     // bytes of every entry
    qint64 fScanning = 0; // bytes of the pages in scan
    int fInScan = 0;
    qint64 fPeakHeld = 0;
    int fPeakInScan = 0;
    quint64 fGeneration = 0;
    bool fQuit = false;
    std::atomic<bool> fStopping{false};
    std::vector<std::unique_ptr<TPageScanner>> fScanners;
    std::vector<std::thread> fThreads;
};
