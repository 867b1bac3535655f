// Peers layer: command throughput through one slot's mailbox, in one process and between two,
// and the cost of one hub tick with many local members.
#include "core/peers/PeerHub.h"
#include "platform/Clock.h"
#include "platform/SharedMemory.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using namespace sennwick::peers;
using sennwick::stage::MemberRecord;
using sennwick::stage::Uuid;

namespace
{
// Measures three costs of the command table: sending and draining in one process, sending to a
// second process, and one hub tick over many members. Identities and records are built from a
// small number n, so a sender can address a slot by uuid without being told who claimed it. For
// the two-process run the program starts itself again with --drainer; that child claims uuid 1 and
// empties its mailbox while the parent sends, until a command of type 9 ends it. The hub run
// drives tick() on the benchmark's own thread.
class HeapTable : public TableBus
{
public:
    // The 64-bit elements give the table 8-byte alignment, and the header is written before bind()
    // attaches the bus to the memory.
    HeapTable() : memory (layout::tableBytes (layout::kSlotCount) / 8, 0)
    {
        auto* base = reinterpret_cast<std::uint8_t*> (memory.data());
        initTableHeader (base, layout::kSlotCount, ownProcessId());
        bind (base, base + layout::kHeaderSize, layout::kSlotCount, false);
    }

private:
    std::vector<std::uint64_t> memory;
};

// The low 16 bits of n go into the first two bytes, so ids differ for n from 0 to 65535: 300 gives
// 44 and 1. The fixed last byte keeps uuidOf (0) from being all zero.
Uuid uuidOf (int n)
{
    Uuid u;
    u.bytes[0] = static_cast<std::uint8_t> (n);
    u.bytes[1] = static_cast<std::uint8_t> (n >> 8);
    u.bytes[15] = 0x5b;
    return u;
}

MemberRecord recordFor (int n)
{
    MemberRecord r;
    r.setUuid (uuidOf (n));
    r.setProcessId (sennwick::platform::currentProcessId());
    r.setMemberId (0x2000u + static_cast<std::uint64_t> (n));
    r.setStartTime (1000 + static_cast<std::uint64_t> (n));
    r.setZ (0.5f);
    r.setWidth (100.0f);
    r.setAir (100.0f);
    r.setGlobal (1, 100.0f);
    r.setLevel (-120.0f);
    r.seal();
    return r;
}

// Taken from the record itself, so the two arguments of claim() agree.
MemberIdentity identityFor (const MemberRecord& r)
{
    MemberIdentity id;
    id.uuid = r.uuid();
    id.processId = r.processId();
    id.memberId = r.memberId();
    id.memberStartTime = r.startTime();
    return id;
}

// The process id keeps simultaneous runs apart. A child would compute another name, so it is
// handed the parent's.
std::string benchSegment() { return "Local\\orvn.bench." + std::to_string (sennwick::platform::currentProcessId()); }

void BM_SendDrainInProcess (benchmark::State& state)
{
    HeapTable table;
    const auto r = recordFor (1);
    const auto h = table.claim (identityFor (r), r);
    StallWatch watch;
    const auto command = Command::make (1, 5, 0.5f);
    std::int64_t moved = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 32; ++i)
            benchmark::DoNotOptimize (table.send (r.uuid(), command));
        // Counts what was drained, not what was attempted, so a refused send does not raise the
        // rate.
        moved += table.drain (h, watch, [] (const Command& c) { benchmark::DoNotOptimize (c); });
    }
    state.SetItemsProcessed (moved);
}
BENCHMARK (BM_SendDrainInProcess);

/** The other process: claims uuid 1 in the bench mapping and drains it until told to stop. */
int runDrainer (const std::string& segment)
{
    WinSegment bus;
    SegmentOptions o;
    o.waitMillis = 2000;
    if (! bus.open (segment, o))
        return 2;
    const auto r = recordFor (1);
    const auto h = bus.claim (identityFor (r), r);
    StallWatch watch;
    bool quit = false;
    while (! quit)
    {
        bus.heartbeat (h, sennwick::platform::monotonicMillis());
        // The flag latches, so commands behind the type 9 in the same pass cannot clear it. The
        // thread yields only after an empty pass.
        if (bus.drain (h, watch, [&] (const Command& c) { quit = quit || c.type() == 9; }) == 0)
            std::this_thread::yield();
    }
    bus.release (h);
    return 0;
}

void BM_SendAcrossProcesses (benchmark::State& state)
{
    const auto segment = benchSegment();
    const auto objectName = sharedMemoryName (segment);
    sennwick::platform::SharedMemory::unlinkName (objectName.c_str());
    WinSegment bus;
    SegmentOptions o;
    if (! bus.open (segment, o))
    {
        state.SkipWithError ("mapping did not open");
        return;
    }
    juce::ChildProcess child;
    // Stream flags 0 leave the child's output uncaptured, so no pipe has to be read.
    child.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(), "--drainer", segment }, 0);
    const auto target = uuidOf (1);
    const auto command = Command::make (1, 5, 0.5f);
    // Until the child has claimed uuid 1 there is no slot to send to. The send that ends this wait
    // is not counted.
    while (bus.send (target, command) == PostResult::notFound)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    std::int64_t delivered = 0;
    for (auto _ : state)
    {
        // Retry until the other side has made room: the rate is what actually crosses.
        while (bus.send (target, command) != PostResult::delivered)
            std::this_thread::yield();
        ++delivered;
    }
    state.SetItemsProcessed (delivered);
    // Retried because a full mailbox would refuse the stop command and leave the child draining.
    while (bus.send (target, Command::make (9, 0, 0.0f)) != PostResult::delivered)
        std::this_thread::yield();
    child.waitForProcessToFinish (5000);
    bus.close();
    sennwick::platform::SharedMemory::unlinkName (objectName.c_str());
}
// Wall time, because the child's work and the waiting for room are missing from this thread's CPU
// time.
BENCHMARK (BM_SendAcrossProcesses)->UseRealTime();

/** A member with a new audio frame on every tick (the worst case: one FFT per member). */
class BenchMember : public HubMember
{
public:
    // Each member gets its own sine: n = 3 advances 0.2 radians a sample, about 31 samples a
    // cycle.
    explicit BenchMember (int n) : record (recordFor (n))
    {
        for (int i = 0; i < BandSpectrum::kFrameSize; ++i)
            frame[static_cast<std::size_t> (i)] = static_cast<float> (0.3 * std::sin (0.05 * i * (n + 1)));
    }
    // Merges the latest bands into a copy; the stored record stays as constructed.
    MemberRecord readRecord() override
    {
        std::lock_guard<std::mutex> l (lock);
        auto r = record;
        for (int b = 0; b < BandSpectrum::kBands; ++b)
            r.setBandLevel (b, bands[static_cast<std::size_t> (b)]);
        return r;
    }
    void analyse (BandSpectrum& spectrum) override
    {
        std::memcpy (spectrum.analysisBuffer(), frame.data(), sizeof (frame));
        float out[BandSpectrum::kBands];
        // Computed outside the lock, which then covers only the copy of the result.
        spectrum.compute (spectrum.analysisBuffer(), 48000.0, out);
        std::lock_guard<std::mutex> l (lock);
        std::memcpy (bands.data(), out, sizeof (out));
    }
    // Constant full room, and queueCommand() accepts everything, so no member holds the hub back.
    int inboxRoom() override { return kInboxCapacity; }
    bool queueCommand (const Command&) override { return true; }
    void notePeerEvents (const PeerFindings& f) override
    {
        std::lock_guard<std::mutex> l (lock);
        seen = f.membersSeen;
    }

private:
    std::mutex lock;
    MemberRecord record;
    std::array<float, BandSpectrum::kFrameSize> frame {};
    std::array<float, BandSpectrum::kBands> bands {};
    int seen = 1;
};

void BM_HubTick (benchmark::State& state)
{
    const auto segment = benchSegment() + ".hub";
    const auto objectName = sharedMemoryName (segment);
    sennwick::platform::SharedMemory::unlinkName (objectName.c_str());
    {
        HubOptions o;
        o.segment = segment;
        // No worker thread, so the ticks are those of the timed loop.
        o.runWorker = false;
        PeerHub hub (o);
        std::vector<std::unique_ptr<BenchMember>> members;
        for (int i = 0; i < state.range (0); ++i)
        {
            // Held by pointer, so the references given to the hub stay valid when the vector
            // grows.
            members.push_back (std::make_unique<BenchMember> (i));
            hub.addMember (*members.back());
        }
        for (auto _ : state)
            hub.tick();
        int overflow = 0, registry = 0, mapping = 0;
        hub.snapshotCounts (overflow, registry, mapping);
        state.counters["registry"] = registry;
        state.counters["mapping"] = mapping;
        // The members are destroyed before the hub, being declared after it, so they are removed
        // from it first.
        for (auto& m : members)
            hub.removeMember (*m);
    }
    sennwick::platform::SharedMemory::unlinkName (objectName.c_str());
}
BENCHMARK (BM_HubTick)->Arg (64)->Arg (256)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    // Checked before the benchmark library sees the arguments, so the child runs no benchmarks.
    if (argc >= 3 && std::string (argv[1]) == "--drainer")
        return runDrainer (argv[2]);
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
