// Tests with two real processes: the test binary runs itself again with "--peer-child" and a
// role, and the two meet in a shared mapping of their own.
#include "PeerTestSupport.h"

#include "core/peers/HostProcess.h"
#include "core/peers/PeerHub.h"
#include "core/peers/WinSegment.h"
#include "platform/SharedMemory.h"
#include "support/RunAllTests.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace peertest;
namespace fs = std::filesystem;

namespace
{
// The numbers from which both processes build the same uuids and records, so each can find and
// address the other without exchanging anything first.
constexpr int kChildUuid = 200;
constexpr int kParentUuid = 100;
// The command type that ends childEcho. Other types are answered or ignored, depending on its
// role.
constexpr std::uint16_t kQuit = 9;

// waitMillis limits how long open waits for another process to initialise a table it finds blank.
SegmentOptions quickOptions (std::uint64_t waitMillis = 2000)
{
    SegmentOptions o;
    o.waitMillis = waitMillis;
    return o;
}

// Polls every 2 ms until the condition holds. The condition is tested before the deadline, so it
// runs at least once, and it may do work of its own, such as draining a mailbox.
template <typename Condition>
bool waitFor (Condition condition, int millis = 10000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (millis);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The child side.

/** Claims kChildUuid and keeps its heartbeat fresh; answers every command by sending argument
    + 1000 back to kParentUuid, until a quit command or 20 s. */
int childEcho (const std::string& segment, std::int64_t startOffset, bool answer)
{
    WinSegment bus;
    if (! bus.open (segment, quickOptions()))
        return 2;
    const auto record = recordFor (kChildUuid);
    // startOffset falsifies the start time published with this process id. With 0 the identity is
    // true; with 12345 the pid looks as if it had been taken over from another process.
    const auto h = bus.claim (identityFor (record, bus.ownProcessStartTime() + static_cast<std::uint64_t> (startOffset)), record);
    if (! h.valid())
        return 3;
    // Lives outside the loop because it carries what it saw of a stuck cell from one drain to the
    // next.
    StallWatch watch;
    bool quit = false;
    // Ends a child whose parent died or failed before it could send the quit command.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (! quit && std::chrono::steady_clock::now() < until)
    {
        // Refreshed on each pass, about every 5 ms, so the slot does not look abandoned to the
        // parent while this loop runs.
        bus.heartbeat (h, sennwick::platform::monotonicMillis());
        // The quit flag is looked at only at the head of the loop, so the current drain finishes
        // before the child leaves.
        bus.drain (h, watch, [&] (const Command& c) {
            if (c.type() == kQuit)
                quit = true;
            else if (answer)
                bus.send (uuidOf (kParentUuid), Command::make (1, c.argument() + 1000, 0.0f));
        });
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    // Released before exiting, so the parent finds the slot free without having to evict it.
    bus.release (h);
    // Each failing step has its own exit code: 2 for open, 3 for claim, 4 for running out of time.
    return quit ? 0 : 4;
}

/** Takes a mailbox position of kParentUuid's slot, marks its cell busy, and dies there. */
int childStall (const std::string& segment)
{
    WinSegment bus;
    if (! bus.open (segment, quickOptions()))
        return 2;
    using namespace sennwick::peers::layout;
    // The table is searched by hand because an ordinary send would complete its cell, and this one
    // has to stay half written.
    for (std::uint32_t i = 0; i < bus.slotCount(); ++i)
    {
        auto* slot = bus.view() + kHeaderSize + std::size_t (i) * kSlotSize;
        std::uint8_t uuid[16];
        loadWords (slot + kSlotUuid, uuid, 16);
        if (std::memcmp (uuid, uuidOf (kParentUuid).bytes.data(), 16) != 0)
            continue;
        auto p = sharedWord (slot, kSlotEnqueue).load();
        // Moving the counter on by one reserves position p for this process. One attempt is
        // enough, as the parent sends nothing until this child has ended; losing the exchange
        // counts as a failure.
        if (! sharedWord (slot, kSlotEnqueue).compare_exchange_strong (p, p + 1))
            return 5;
        // Positions keep counting up while the cells form a ring, so the remainder picks the cell.
        auto* cell = slot + kSlotCells + (p % kMailboxCells) * kCellSize;
        // Written before the busy mark, so whoever sees the cell busy can also tell which process
        // holds it.
        sharedWord (cell, kCellWriterPid).store (bus.ownProcessId());
        sharedWord (cell, kCellSequence).store (p | kBusyBit);
        // Leaves without running destructors, so nothing in this process gets the chance to
        // complete the cell.
        std::_Exit (0); // a sender that died mid-write
    }
    return 6;
}

// Each process starts the next name in the list with the names after it and passes that child's
// exit code up. The last one finds its host and writes it to leaf.host, so a single wait in the
// test covers the whole chain.
int childChain (int argc, char** argv)
{
    // argv: exe --peer-child chain <dir> <next names...>
    const fs::path dir = argv[3];
    const auto self = fs::read_symlink ("/proc/self/exe").filename().string();
    // Named after the executable that is running, so the test can look up the pid of any link by
    // its name.
    std::ofstream (dir / (self + ".pid")) << sennwick::platform::currentProcessId();
    if (argc > 4)
    {
        juce::StringArray args { (dir / argv[4]).string(), "--peer-child", "chain", dir.string() };
        for (int i = 5; i < argc; ++i)
            args.add (argv[i]);
        juce::ChildProcess next;
        // The wait also keeps this process alive while the last one climbs its parents; a parent
        // that had gone would break the chain.
        if (! next.start (args, 0) || ! next.waitForProcessToFinish (20000))
            return 7;
        return static_cast<int> (next.getExitCode());
    }
    // Reached with no names left, when all the other processes of the chain stand above this one.
    const auto host = resolveHostProcess (sennwick::platform::currentProcessId());
    std::ofstream (dir / "leaf.host") << host.processId << " " << host.startTime;
    return 0;
}

/** A member that is never destroyed: it is still listed when the process ends. */
class ListedMember : public HubMember
{
public:
    // Uses the child's uuid so that seenChild in the parent can look for this member.
    MemberRecord readRecord() override { return recordFor (kChildUuid); }
    void analyse (BandSpectrum&) override {}
    int inboxRoom() override { return kInboxCapacity; }
    bool queueCommand (const Command&) override { return true; }
    void notePeerEvents (const PeerFindings&) override {}
};

/** Ends the process (through exit, with its static destructors) while a hub made before the
    registry still lists a member and runs its worker. */
int childExitWhileListed (const std::string& segment)
{
    // Static, so it is destroyed during exit and not when this function returns.
    static PeerHub hub (HubOptions { segment, quickOptions(), true });
    // Deliberately never deleted, so the member cannot take itself off the hub before the process
    // ends.
    hub.addMember (*new ListedMember());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    // Three ticks show that the worker is really running before the exit begins.
    while (hub.tickCount() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return hub.tickCount() >= 3 ? 0 : 8;
}

// Chooses the child's part from argv[2]. argv[3] is the segment name, except for chain, where it
// is a directory. An unknown role gives 99, so a misspelt one cannot pass for success.
int runChild (int argc, char** argv)
{
    const std::string role = argv[2];
    const std::string segment = argc > 3 ? argv[3] : "";
    if (role == "echo")
        return childEcho (segment, 0, true);
    if (role == "sleep")
        return childEcho (segment, argc > 4 ? std::atoll (argv[4]) : 0, false);
    // The only role that leaves on success without returning through here.
    if (role == "stall")
        return childStall (segment);
    if (role == "chain")
        return childChain (argc, argv);
    if (role == "exit")
        return childExitWhileListed (segment);
    if (role == "blank" || role == "refused")
    {
        WinSegment bus;
        // The blank role waits just 100 ms, as nobody will initialise that table; the refused role
        // should be turned away by the header.
        const bool ok = bus.open (segment, quickOptions (role == "blank" ? 100 : 2000));
        const auto& s = bus.status();
        // Success means this process waited, wrote the header itself and did not create the
        // mapping. Otherwise the header code is added to 10, so the exit code shows what open
        // found.
        if (role == "blank")
            return ok && s.initialisedAfterWaiting && ! s.created ? 0 : 10 + static_cast<int> (s.header);
        return ! ok && s.header == HeaderCode::otherLayout && std::string (s.step) == "header" && s.error == 13 ? 0 : 20;
    }
    return 99;
}

// ---------------------------------------------------------------------------------------------
// The parent side.

struct Child
{
    juce::ChildProcess process;

    bool start (juce::StringArray args)
    {
        // Both inserts go to the front, so the path put in last ends up first: exe, --peer-child,
        // role and then the role's own arguments.
        args.insert (0, "--peer-child");
        args.insert (0, juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());
        return process.start (args, 0);
    }
    int exitCode (int waitMillis = 20000)
    {
        // -1 stands for a child still running at the deadline, a value none of the roles returns.
        if (! process.waitForProcessToFinish (waitMillis))
            return -1;
        return static_cast<int> (process.getExitCode());
    }
    // A failed ASSERT leaves the test early, and this keeps the child from running on after it.
    ~Child()
    {
        if (process.isRunning())
            process.kill();
    }
};

struct CrossProcess : ::testing::Test
{
    void SetUp() override
    {
        static int counter = 0;
        // The pid keeps test binaries running side by side apart, and the counter does the same
        // for the tests within one.
        segment = "Local\\orvn.test.xp." + std::to_string (sennwick::platform::currentProcessId()) + "." + std::to_string (++counter);
        // A name can outlive the process that made it, so a leftover under a reused pid is removed
        // before the test as well as after it.
        unlink();
    }
    void TearDown() override { unlink(); }
    void unlink() { sennwick::platform::SharedMemory::unlinkName (sharedMemoryName (segment).c_str()); }

    /** The child's visit, once its record has appeared. */
    static bool seenChild (TableBus& bus, MemberVisit* out = nullptr)
    {
        bool found = false;
        bus.forEachMember ([&] (const MemberVisit& v) {
            if (v.record.uuid() == uuidOf (kChildUuid))
            {
                found = true;
                // Copied so that the caller can still compare slot index and generation after the
                // slot has changed hands.
                if (out)
                    *out = v;
            }
        }, true, false);
        return found;
    }

    std::string segment;
};
} // namespace

TEST (SegmentName, FromTheLayoutNumbers)
{
    EXPECT_EQ (segmentName(), "Local\\orvn.stg.v2.ea0673bd");
    // The part after the backslash is kept behind a leading slash, and the user id is appended, so
    // different users get different tables.
    EXPECT_EQ (sharedMemoryName (segmentName()), "/orvn.stg.v2.ea0673bd.u" + std::to_string (sennwick::platform::SharedMemory::userId()));
    // A further slash, nothing after the prefix and a byte outside ASCII each make the name
    // unusable, which shows as an empty result.
    EXPECT_EQ (sharedMemoryName ("Local\\a/b"), "");
    EXPECT_EQ (sharedMemoryName ("Local\\"), "");
    EXPECT_EQ (sharedMemoryName ("Local\\\xff"), "");
}

TEST_F (CrossProcess, CreateOpenAttachAndCommandsBothWays)
{
    WinSegment bus;
    ASSERT_TRUE (bus.open (segment, quickOptions()));
    EXPECT_TRUE (bus.status().created);
    EXPECT_EQ (bus.viewSize(), 1'265'664u);
    // Counts the opens of the table: 1 for this process, and 2 once the child has joined below.
    EXPECT_EQ (layout::sharedWord (bus.view(), layout::kHeaderAttach).load(), 1u);
    const auto mine = recordFor (kParentUuid);
    const auto h = bus.claim (identityFor (mine, bus.ownProcessStartTime()), mine);
    ASSERT_TRUE (h.valid());

    Child child;
    ASSERT_TRUE (child.start ({ "echo", segment }));
    // Starting the process is not enough: until its record is in the table, the child has no
    // mailbox to send to.
    ASSERT_TRUE (waitFor ([&] { return seenChild (bus); }));
    EXPECT_EQ (layout::sharedWord (bus.view(), layout::kHeaderAttach).load(), 2u);

    for (int i = 0; i < 3; ++i)
        ASSERT_EQ (bus.send (uuidOf (kChildUuid), Command::make (1, i, 0.0f)), PostResult::delivered);
    std::vector<int> replies;
    StallWatch watch;
    // Replies may arrive over several polls, so each drain appends to the same list.
    ASSERT_TRUE (waitFor ([&] {
        bus.drain (h, watch, [&] (const Command& c) { replies.push_back (c.argument()); });
        return replies.size() >= 3;
    }));
    // The arguments 0, 1 and 2 come back raised by 1000 and in the order sent, so both directions
    // keep their order.
    EXPECT_EQ (replies, (std::vector<int> { 1000, 1001, 1002 }));
    ASSERT_EQ (bus.send (uuidOf (kChildUuid), Command::make (kQuit, 0, 0.0f)), PostResult::delivered);
    // 0 means the child saw the quit command; running into its own time limit would give 4.
    EXPECT_EQ (child.exitCode(), 0);
    EXPECT_FALSE (seenChild (bus)); // it released its slot
}

TEST_F (CrossProcess, AKilledOwnerIsEvictedOnceItsAgePassesTheLimitAndItsSlotReused)
{
    WinSegment bus;
    ASSERT_TRUE (bus.open (segment, quickOptions()));
    Child child;
    ASSERT_TRUE (child.start ({ "sleep", segment, "0" }));
    MemberVisit visit;
    ASSERT_TRUE (waitFor ([&] { return seenChild (bus, &visit); }));
    // A killed process never reaches its release, so its slot stays claimed with a heartbeat that
    // no longer moves.
    ASSERT_TRUE (child.process.kill());
    // Called for the wait alone. The process has to be gone before anyone asks whether its pid is
    // alive.
    child.exitCode();

    // The fake clock starts at the real time because the child stamped its heartbeats with the
    // real one; their age is therefore small at first.
    fakeNow = sennwick::platform::monotonicMillis();
    bus.setClock (&fakeClock);
    EXPECT_EQ (countMembers (bus, false, true), 1); // fresh: nobody asks yet
    EXPECT_EQ (bus.counters().evictions.load(), 0u);
    // 600 ms puts the heartbeat past the age limit, after which the owner's process is checked and
    // found dead.
    fakeNow += 600;
    EXPECT_EQ (countMembers (bus, true, true), 0);
    EXPECT_EQ (bus.counters().evictions.load(), 1u);
    // The eviction is counted twice: in this bus's own counters and in the table header shared by
    // all processes.
    EXPECT_EQ (layout::sharedWord (bus.view(), layout::kHeaderEvictions).load(), 1u);
    const auto mine = recordFor (kParentUuid);
    const auto h = bus.claim (identityFor (mine, bus.ownProcessStartTime()), mine);
    // The new claim lands in the freed slot, and the generation one higher tells its owner from
    // the evicted one.
    EXPECT_EQ (h.index, static_cast<std::int32_t> (visit.slotIndex));
    EXPECT_EQ (h.generation, visit.generation + 1);
}

TEST_F (CrossProcess, ALivePidWithAnotherStartTimeIsEvictedAsReused)
{
    WinSegment bus;
    ASSERT_TRUE (bus.open (segment, quickOptions()));
    Child child;
    // The child publishes its true pid with a start time shifted by 12345, as if the pid had
    // belonged to an earlier process.
    ASSERT_TRUE (child.start ({ "sleep", segment, "12345" }));
    ASSERT_TRUE (waitFor ([&] { return seenChild (bus); }));
    // The child goes on beating with the real clock, so a clock 600 ms ahead makes even its newest
    // heartbeat look too old.
    fakeNow = sennwick::platform::monotonicMillis() + 600;
    bus.setClock (&fakeClock);
    EXPECT_EQ (countMembers (bus, true, false), 0); // judged dead, but left alone
    EXPECT_EQ (bus.counters().evictions.load(), 0u);
    EXPECT_EQ (countMembers (bus, true, true), 0);
    EXPECT_EQ (bus.counters().evictions.load(), 1u);
    // Just the slot is taken away; the process that held it runs on.
    EXPECT_TRUE (child.process.isRunning());
}

TEST_F (CrossProcess, ABlankTableIsInitialisedAfterTheWait)
{
    sennwick::platform::SharedMemory blank;
    // Creates the mapping but writes no header, like a process that stopped between creating a
    // table and initialising it.
    ASSERT_TRUE (blank.open (sharedMemoryName (segment).c_str(), 1'265'664u, 0));
    ASSERT_TRUE (blank.created());
    Child child;
    ASSERT_TRUE (child.start ({ "blank", segment }));
    EXPECT_EQ (child.exitCode(), 0);
    auto* view = static_cast<std::uint8_t*> (blank.data());
    EXPECT_EQ (layout::sharedWord (view, layout::kHeaderMagic).load(), layout::kMagic);
    // Only the child opened this as a table, so the count is 1. It stays there after the child has
    // ended, so closing does not lower it.
    EXPECT_EQ (layout::sharedWord (view, layout::kHeaderAttach).load(), 1u);
}

TEST_F (CrossProcess, ATableOfAnotherLayoutIsRefusedAndLeftUntouched)
{
    sennwick::platform::SharedMemory other;
    ASSERT_TRUE (other.open (sharedMemoryName (segment).c_str(), 1'265'664u, 0));
    auto* view = static_cast<std::uint8_t*> (other.data());
    // A complete header comes first and then a different slot size, so the refusal rests on that
    // one field.
    initTableHeader (view, 256, 1);
    const std::uint32_t slotSize = 4927;
    std::memcpy (view + layout::kHeaderSlotSize, &slotSize, 4);
    // A mark beyond the header, which would be lost if the child initialised the table anew.
    view[layout::kHeaderSize + 100] = 0x5a;
    const std::vector<std::uint8_t> before (view, view + 8192);

    Child child;
    ASSERT_TRUE (child.start ({ "refused", segment }));
    EXPECT_EQ (child.exitCode(), 0);
    // Not even the attach count may change in a table that is refused.
    EXPECT_EQ (std::vector<std::uint8_t> (view, view + 8192), before);

    WinSegment bus; // the same answer in this process
    EXPECT_FALSE (bus.open (segment, quickOptions()));
    EXPECT_EQ (bus.status().header, HeaderCode::otherLayout);
    EXPECT_FALSE (bus.isOpen());
}

TEST_F (CrossProcess, AStalledCellOfADeadSenderIsSkippedAndCounted)
{
    WinSegment bus;
    ASSERT_TRUE (bus.open (segment, quickOptions()));
    // With the clock replaced before the first drain, the stall lasts exactly as long as the test
    // says.
    fakeNow = sennwick::platform::monotonicMillis();
    bus.setClock (&fakeClock);
    const auto mine = recordFor (kParentUuid);
    const auto h = bus.claim (identityFor (mine, bus.ownProcessStartTime()), mine);
    Child child;
    ASSERT_TRUE (child.start ({ "stall", segment }));
    // The child must have ended here, so that the pid in the busy cell belongs to a dead process.
    ASSERT_EQ (child.exitCode(), 0);
    // This command takes the position after the stalled one, so it counts as delivered although
    // the reader cannot reach it yet.
    ASSERT_EQ (bus.send (mine.uuid(), Command::make (1, 77, 0.0f)), PostResult::delivered);

    std::vector<int> got;
    StallWatch watch;
    const auto drain = [&] { bus.drain (h, watch, [&] (const Command& c) { got.push_back (c.argument()); }); };
    // The drain stops at the busy cell and hands out nothing, because a sender might still be
    // writing there. The watch notes the stall.
    drain();
    EXPECT_TRUE (got.empty());
    // Long enough for the next drain, with the same watch, to give up on the cell. It skips that
    // one and goes on to 77.
    fakeNow += 250;
    drain();
    EXPECT_EQ (got, std::vector<int> { 77 });
    EXPECT_EQ (bus.counters().stalledCells.load(), 1u);
}

TEST_F (CrossProcess, AProcessEndingWithMembersListedExitsCleanly)
{
    // The hub is destroyed at exit after the registry it was given; the registry must outlive it.
    for (int round = 0; round < 5; ++round)
    {
        Child child;
        ASSERT_TRUE (child.start ({ "exit", segment }));
        EXPECT_EQ (child.exitCode(), 0) << round;
    }
    WinSegment bus;
    ASSERT_TRUE (bus.open (segment, quickOptions()));
    EXPECT_FALSE (seenChild (bus)); // the hub released the member's slot on its way out
}

TEST (HostGrouping, BridgeNamedCopiesAreGroupedUnderTheirHost)
{
    const auto dir = fs::temp_directory_path() / ("sennwick-bridges-" + std::to_string (sennwick::platform::currentProcessId()));
    fs::remove_all (dir);
    fs::create_directories (dir);
    const fs::path exe = fs::read_symlink ("/proc/self/exe");
    // Four names that count as bridges and one, daw-one, that stands for an ordinary host.
    for (const char* name : { "vstbridge", "jbridge", "ilbridge", "REAPER_HOST64.EXE", "daw-one" })
    {
        std::error_code ec;
        // A hard link and not a symbolic one, because /proc/self/exe resolves symbolic links and
        // would show the original name. Where linking fails, as it does across file systems, a
        // copy serves as well.
        fs::create_hard_link (exe, dir / name, ec);
        if (ec)
            fs::copy_file (exe, dir / name, fs::copy_options::overwrite_existing);
    }
    const auto pidOf = [&] (const std::string& name) {
        // Stays 0 if the process never wrote its file.
        std::uint32_t pid = 0;
        std::ifstream (dir / (name + ".pid")) >> pid;
        return pid;
    };
    const auto run = [&] (std::vector<std::string> chain) {
        // Removed first, so that a failed run gives zeros and not the host of the run before.
        fs::remove (dir / "leaf.host");
        juce::StringArray args { (dir / chain[0]).string(), "--peer-child", "chain", dir.string() };
        for (std::size_t i = 1; i < chain.size(); ++i)
            args.add (chain[i]);
        juce::ChildProcess first;
        EXPECT_TRUE (first.start (args, 0));
        // Longer than the 20 s each link waits for the next, so a timeout further down can still
        // come up as an exit code.
        EXPECT_TRUE (first.waitForProcessToFinish (30000));
        EXPECT_EQ (first.getExitCode(), 0u);
        std::pair<std::uint32_t, std::uint64_t> host {};
        std::ifstream (dir / "leaf.host") >> host.first >> host.second;
        return host;
    };
    const auto self = sennwick::platform::currentProcessId();

    EXPECT_FALSE (isBridgeHostName ("test_core_peers_CrossProcessTest"));
    EXPECT_TRUE (isBridgeHostName ("REAPER_HOST64.EXE"));
    // This binary's name is not a bridge name, so the process is its own host and the climb ends
    // at once.
    EXPECT_EQ (resolveHostProcess (self).processId, self);

    // One bridge, and three bridges stacked: both under this process.
    EXPECT_EQ (run ({ "vstbridge" }).first, self);
    // From ilbridge the climb goes over jbridge and vstbridge to this process, which is exactly
    // three steps.
    const auto stacked = run ({ "vstbridge", "jbridge", "ilbridge" });
    EXPECT_EQ (stacked.first, self);
    EXPECT_EQ (stacked.second, sennwick::platform::processStartTime (self));

    // Four bridges: after three steps up the third parent is taken whatever its name.
    const auto tall = run ({ "vstbridge", "jbridge", "ilbridge", "REAPER_HOST64.EXE" });
    // Read before the next run, which starts another vstbridge and overwrites its pid file.
    EXPECT_EQ (tall.first, pidOf ("vstbridge"));

    // A bridge of another host belongs to that host, not to this one.
    const auto otherHost = run ({ "daw-one", "vstbridge" });
    EXPECT_EQ (otherHost.first, pidOf ("daw-one"));
    EXPECT_NE (otherHost.first, self);
    fs::remove_all (dir);
}

int main (int argc, char** argv)
{
    // Must come before the test runner sees the arguments, or each child would run the whole suite
    // and start children of its own.
    if (argc >= 3 && std::string (argv[1]) == "--peer-child")
        return runChild (argc, argv);
    return sennwick::test::runAllTests (argc, argv);
}
