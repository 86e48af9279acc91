/*
 * Runs page scans on a fixed set of threads under a byte budget. Add queues pages in row order,
 * each Run thread takes the front of the queue when the budget allows, and Take hands a finished
 * page back by row. fMutex guards every counter and map; only fStopping is read without it.
 * fGeneration counts finished scans and fScanned wakes anyone waiting in WaitForScan.
 */
#include "crawl/TScanPool.h"

#include <algorithm>
#include <chrono>

namespace {

// The least a page counts for: an empty body still costs its strings.
constexpr qint64 kMinPageBytes = 1024;

} // namespace

TScanPool::TScanPool(int threads, qint64 budgetBytes, const std::function<std::unique_ptr<TPageScanner>()>& make,
                     std::function<void()> onScanned)
    : fBudget(budgetBytes), fOnScanned(std::move(onScanned))
{
    // Fewer than one thread is raised to one, so a queued page always has a thread to scan it.
    threads = std::max(1, threads);
    // Every scanner is made before any thread starts, so fScanners never reallocates while a
    // thread reads from it.
    for (int i = 0; i < threads; ++i)
        fScanners.push_back(make());
    for (int i = 0; i < threads; ++i)
        fThreads.emplace_back([this, i] { Run(*fScanners[size_t(i)]); });
}

TScanPool::~TScanPool()
{
    {
        std::lock_guard lock(fMutex);
        // fQuit is set under the mutex so that a thread between checking its wait predicate and
        // sleeping cannot miss it.
        fQuit = true;
    }
    // fStopping makes the scans in progress end early; the threads then see fQuit on their next
    // wait and return.
    fStopping.store(true);
    fWork.notify_all();
    for (std::thread& thread : fThreads)
        thread.join();
}

bool TScanPool::HasRoom() const
{
    std::lock_guard lock(fMutex);
    return fHeld < fBudget;
}

void TScanPool::Add(std::unique_ptr<TPageScan> page)
{
    {
        std::lock_guard lock(fMutex);
        const qsizetype row = page->Row;
        TEntry& entry = fEntries[row];
        // A page counts at least kMinPageBytes: a 300-byte body is booked as 1024.
        entry.Bytes = std::max(kMinPageBytes, qint64(page->Answer.Body.size()));
        entry.Page = std::move(page);
        fQueue.push_back(row);
        fHeld += entry.Bytes;
        fPeakHeld = std::max(fPeakHeld, fHeld);
    }
    // One page was added, so one thread is enough to wake.
    fWork.notify_one();
}

std::unique_ptr<TPageScan> TScanPool::Take(qsizetype row)
{
    std::unique_ptr<TPageScan> page;
    std::exception_ptr failure;
    {
        std::lock_guard lock(fMutex);
        const auto it = fEntries.find(row);
        // An unknown row, or one still queued or in scan, gives null and leaves the pool as it
        // was.
        if (it == fEntries.end() || !it->second.Done)
            return nullptr;
        page = std::move(it->second.Page);
        failure = it->second.Failure;
        // The entry is dropped and its bytes freed even when its scan failed; the failure is
        // rethrown only after the lock is released.
        fHeld -= it->second.Bytes;
        fEntries.erase(it);
    }
    if (failure)
        std::rethrow_exception(failure);
    return page;
}

quint64 TScanPool::Generation() const
{
    std::lock_guard lock(fMutex);
    return fGeneration;
}

void TScanPool::WaitForScan(quint64 generation, int maxWaitMs)
{
    std::unique_lock lock(fMutex);
    // Returns on timeout, on a finished scan or at shutdown; the predicate covers spurious
    // wakeups.
    fScanned.wait_for(lock, std::chrono::milliseconds(maxWaitMs),
                      [&] { return fGeneration != generation || fQuit; });
}

void TScanPool::Stop()
{
    // Only the atomic flag is set, so this may be called from any thread without the mutex.
    fStopping.store(true);
}

qint64 TScanPool::PeakBytes() const
{
    std::lock_guard lock(fMutex);
    return fPeakHeld;
}

int TScanPool::PeakScanning() const
{
    std::lock_guard lock(fMutex);
    return fPeakInScan;
}

void TScanPool::Run(TPageScanner& scanner)
{
    const std::function<bool()> stopping = [this] { return fStopping.load(); };
    std::unique_lock lock(fMutex);
    for (;;) {
        // The first page waiting goes next: alone when it does not fit beside those in scan.
        fWork.wait(lock, [&] {
            // Only the front of the queue is considered, so a smaller page further back never
            // jumps ahead. With a budget of 10 MB and 8 MB in scan, a 3 MB front page waits until
            // the in-scan total drops or nothing is in scan.
            return fQuit
                || (!fQueue.empty()
                    && (fInScan == 0 || fScanning + fEntries[fQueue.front()].Bytes <= fBudget));
        });
        if (fQuit)
            return;
        const qsizetype row = fQueue.front();
        fQueue.pop_front();
        TEntry& entry = fEntries[row]; // map entries stay where they are until taken
        const qint64 bytes = entry.Bytes;
        fScanning += bytes;
        ++fInScan;
        fPeakInScan = std::max(fPeakInScan, fInScan);
        TPageScan& page = *entry.Page;
        // The scan runs without the lock; entry and page stay valid because Take erases only Done
        // entries.
        lock.unlock();

        std::exception_ptr failure;
        try {
            scanner.Scan(page, stopping);
        } catch (...) {
            failure = std::current_exception();
        }
        const qint64 held = std::max(kMinPageBytes, page.Bytes());

        lock.lock();
        fScanning -= bytes;
        --fInScan;
        entry.Failure = failure;
        entry.Done = true;
        // The booked bytes become what the page holds after its scan: 4096 before and 10000 after
        // adds 5904 to fHeld.
        fHeld += held - entry.Bytes;
        entry.Bytes = held;
        fPeakHeld = std::max(fPeakHeld, fHeld);
        ++fGeneration;
        lock.unlock();
        // Notifies after unlocking, so woken threads do not block at once on the mutex.
        fScanned.notify_all();
        fWork.notify_all(); // room for the next page, perhaps for more than one
        // The callback runs on this pool thread without the lock held.
        if (fOnScanned)
            fOnScanned();
        lock.lock();
    }
}
