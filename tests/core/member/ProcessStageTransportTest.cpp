// The process's stage transport on the real peers hub: the members share what it read of one
// snapshot while that snapshot stands, and see a change once the hub has taken a newer one.
#include "core/support/LiveStage.h"
#include "core/support/StageTestHost.h"

#include "core/peers/PeerHub.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace sennwick;
using namespace sennwick::stage;
using namespace sennwick::stage::testing;
using namespace std::chrono_literals;
using sennwick::testsupport::pumpUntil;

namespace
{
/** The aim the member's record shows in the records; none when the member is not in them. */
std::optional<float> aimIn (const StageRecords& records, const StageMember& member)
{
    for (const auto& r : records.all())
        if (r.processId() == member.processId() && r.memberId() == member.memberId())
            return r.aim();
    return std::nullopt;
}
} // namespace

TEST (ProcessStageTransport, MembersShareEachSnapshotAndSeeTheNextOne)
{
    TestProcessor a, b;
    a.member = std::make_unique<StageMember> (a, false);
    b.member = std::make_unique<StageMember> (b, false);
    auto& transport = processStageTransport();
    auto& hub = peers::PeerHub::instance();

    ASSERT_TRUE (pumpUntil ([&] {
        const auto records = transport.stageRecords();
        return aimIn (*records, *a.member).has_value() && aimIn (*records, *b.member).has_value();
    }, 5s)) << "the two members never both showed in the stage's records";

    // While a snapshot stands, every call hands out the same records. The hub's worker may
    // take a new snapshot at any time: try until a pair of calls falls within one.
    bool sameSnapshot = false;
    for (int attempt = 0; attempt < 100 && ! sameSnapshot; ++attempt)
    {
        const auto generation = hub.snapshotGeneration();
        const auto first = transport.stageRecords();
        const auto second = transport.stageRecords();
        if (hub.snapshotGeneration() != generation)
            continue;
        sameSnapshot = true;
        EXPECT_EQ (first.get(), second.get());
    }
    EXPECT_TRUE (sameSnapshot) << "the hub took a new snapshot between every pair of calls";

    // A change of one member reaches the records once the hub has published it; records
    // handed out before keep what they showed.
    const auto before = transport.stageRecords();
    const auto aimBefore = aimIn (*before, *a.member);
    ASSERT_TRUE (aimBefore.has_value());
    a.setPlain ("aim", 25.0f);
    const auto aimAfter = a.plain ("aim");
    ASSERT_NE (aimAfter, *aimBefore);
    EXPECT_TRUE (pumpUntil ([&] { return aimIn (*transport.stageRecords(), *a.member) == aimAfter; }, 3s))
        << "the stage's records never showed the new aim";
    EXPECT_EQ (aimIn (*before, *a.member), aimBefore);
    EXPECT_EQ (aimIn (*transport.stageRecords(), *b.member), b.plain ("aim"));
}
