#include "engine/CoherenceTableCache.h"

#include "engine/EngineClamps.h"
#include "engine/FilterDesign.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

namespace sennwick::engine
{
namespace
{
using Table = std::array<float, CoherenceTableCache::tableSize>;

struct Entry
{
    double sampleRate;
    // Each table is its own allocation: growing the list moves the entries, never a table
    // that an engine already points into.
    std::unique_ptr<const Table> table;
};

struct Cache
{
    // Held only while a table is looked up, built and appended inside an engine's prepare;
    // several engines may prepare at once on different threads. The audio thread never
    // takes it.
    std::mutex lock;
    std::vector<Entry> entries;
};

Cache& cache()
{
    // Destroyed at process exit, freeing every table and then the list.
    static Cache instance;
    return instance;
}
} // namespace

void CoherenceTableCache::buildTable (double fs, float* t) noexcept
{
    t[0] = 1.0f;
    const double top = std::min (0.45 * fs, 20000.0);
    const double norm = std::log (top / 20.0);

    for (int i = 1; i < tableSize; ++i)
    {
        const double w = 2.0 * std::numbers::pi * double (i) / fs;
        const double c = (cosineIntegral (top * w) - cosineIntegral (20.0 * w)) / norm;
        t[i] = float (clampValue (c, 0.0, 1.0));
    }
}

const float* CoherenceTableCache::tableFor (double sampleRate)
{
    auto& c = cache();
    const std::lock_guard<std::mutex> guard (c.lock);

    for (const auto& e : c.entries)
        if (e.sampleRate == sampleRate)
            return e.table->data();

    auto table = std::make_unique<Table>();
    buildTable (sampleRate, table->data());
    const float* data = table->data();
    c.entries.push_back ({ sampleRate, std::move (table) });
    return data;
}

int CoherenceTableCache::tableCount()
{
    auto& c = cache();
    const std::lock_guard<std::mutex> guard (c.lock);
    return int (c.entries.size());
}

} // namespace sennwick::engine
