/*
 * Runs jobs on pools of zero to three workers and checks which row bands the jobs are called with.
 * A job is a plain function with a context pointer: BandLog collects bands under a mutex, while
 * the counting job adds to one atomic for each row. Results are read straight after run() without
 * a lock, so run() has to return after its last band is done. Thread starters that throw imitate a
 * system out of threads.
 */
#include "ui/stage/picture/BandPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

using sennwick::ui::BandPool;

namespace
{
// Records every band a job was called with, from whichever thread ran it.
struct BandLog
{
    std::mutex mutex;
    std::vector<std::pair<int, int>> bands;

    // The context pointer carries the log. Bands can arrive from several threads at once, so the
    // append needs the lock.
    static void job (void* context, int first, int end)
    {
        auto* log = static_cast<BandLog*> (context);
        const std::lock_guard lock (log->mutex);
        log->bands.emplace_back (first, end);
    }

    // Bands can be logged in any order, so the tests compare a sorted copy. It takes no lock and
    // must be called after run() has returned.
    std::vector<std::pair<int, int>> sorted()
    {
        auto copy = bands;
        std::sort (copy.begin(), copy.end());
        return copy;
    }
};

// Makes a starter that throws from call number failingCall onwards. The counter is shared, because
// a copied std::function would otherwise go on with a count of its own.
BandPool::ThreadStarter failingFrom (int failingCall, std::shared_ptr<int> calls)
{
    return [failingCall, calls] (std::function<void()> body) {
        if (++*calls >= failingCall)
            throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
        return std::thread (std::move (body));
    };
}
} // namespace

TEST (BandPool, PartitionsRowsIntoBandsThatDifferByAtMostOneRow)
{
    struct Case
    {
        int workers, rows;
        std::size_t bands;
        std::pair<int, int> first, last;
    };
    // With 3 workers, 1000 rows give 16 bands of 62 or 63 rows: 15 * 1000 / 16 rounds down to 937,
    // where the last band starts. Ten rows are too few for 16 bands and give ten of one row.
    // Without workers all rows form one band.
    const Case cases[] = {
        { 3, 10, 10, { 0, 1 }, { 9, 10 } },     { 3, 1000, 16, { 0, 62 }, { 937, 1000 } },
        { 3, 1, 1, { 0, 1 }, { 0, 1 } },        { 0, 1, 1, { 0, 1 }, { 0, 1 } },
        { 0, 1000, 1, { 0, 1000 }, { 0, 1000 } }, { 1, 5, 5, { 0, 1 }, { 4, 5 } },
    };
    for (const auto& c : cases)
    {
        BandPool pool (c.workers);
        ASSERT_EQ (pool.workerCount(), c.workers);
        BandLog log;
        pool.run (c.rows, &BandLog::job, &log);
        const auto bands = log.sorted();
        ASSERT_EQ (bands.size(), c.bands) << c.workers << " workers, " << c.rows << " rows";
        EXPECT_EQ (bands.front(), c.first);
        EXPECT_EQ (bands.back(), c.last);
        for (std::size_t i = 1; i < bands.size(); ++i)
            EXPECT_EQ (bands[i].first, bands[i - 1].second) << "bands are contiguous";
    }
}

TEST (BandPool, EmptyOrNegativeRowCountsCallNothing)
{
    BandPool pool (3);
    BandLog log;
    pool.run (0, &BandLog::job, &log);
    pool.run (-4, &BandLog::job, &log);
    EXPECT_TRUE (log.bands.empty());
}

TEST (BandPool, EveryRowIsComputedExactlyOnceOverManyJobs)
{
    BandPool pool (3);
    ASSERT_EQ (pool.workerCount(), 3);
    constexpr int kRows = 777;
    struct Counts
    {
        std::vector<std::atomic<int>> rows = std::vector<std::atomic<int>> (kRows);
        static void job (void* context, int first, int end)
        {
            auto* counts = static_cast<Counts*> (context);
            for (int r = first; r < end; ++r)
                counts->rows[(std::size_t) r].fetch_add (1);
        }
    } counts;
    constexpr int kJobs = 200;
    for (int j = 0; j < kJobs; ++j)
        pool.run (kRows, &Counts::job, &counts);
    for (int r = 0; r < kRows; ++r)
        ASSERT_EQ (counts.rows[(std::size_t) r].load(), kJobs) << "row " << r;
}

TEST (BandPool, WorkersThatCannotStartLeaveAPoolWithFewerOrNone)
{
    // Only the third start fails: the two started workers are stopped, two are started again.
    auto once = std::make_shared<int> (0);
    BandPool::ThreadStarter failsOnce = [once] (std::function<void()> body) {
        // Calls 4 and 5 succeed again, so the second attempt with two workers gets through.
        if (++*once == 3)
            throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
        return std::thread (std::move (body));
    };
    BandPool fewer (3, failsOnce);
    EXPECT_EQ (fewer.workerCount(), 2);

    BandPool none (3, failingFrom (1, std::make_shared<int> (0)));
    EXPECT_EQ (none.workerCount(), 0);

    BandLog fewerLog, noneLog;
    fewer.run (100, &BandLog::job, &fewerLog);
    none.run (100, &BandLog::job, &noneLog);
    // Three workers split 1000 rows into 16 bands, two split 100 rows into 12: four for each
    // worker and four more.
    EXPECT_EQ (fewerLog.sorted().size(), 12u);
    EXPECT_EQ (noneLog.sorted(), (std::vector<std::pair<int, int>> { { 0, 100 } }));
}
