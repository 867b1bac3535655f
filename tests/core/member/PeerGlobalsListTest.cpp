/*
 * Checks that the list finds a peer by process id and member id together: while it grows, when a
 * peer is listed twice, and after it is cleared and filled again. The revision given to entryOf
 * tags an entry, so a test can tell which push it came from.
 */
#include "core/member/PeerGlobalsList.h"

#include <gtest/gtest.h>

using namespace sennwick::stage;

namespace
{
PeerGlobalsEntry entryOf (std::uint32_t processId, std::uint64_t memberId, std::uint32_t revision = 0)
{
    return { processId, memberId, revision, revision, 0 };
}
} // namespace

TEST (PeerGlobalsList, FindsEveryPeerThroughTheGrowthOfItsIndex)
{
    PeerGlobalsList list;
    EXPECT_EQ (list.find (1, 1), nullptr);
    // Peers of two processes whose member ids differ only in their high bits.
    for (std::uint64_t i = 0; i < 300; ++i)
        list.push_back (entryOf (7 + (std::uint32_t) (i % 2), i << 40, (std::uint32_t) i));
    ASSERT_EQ (list.size(), 300u);
    for (std::uint64_t i = 0; i < 300; ++i)
    {
        const auto* e = list.find (7 + (std::uint32_t) (i % 2), i << 40);
        ASSERT_NE (e, nullptr) << i;
        // Comparing addresses demands the very entry pushed at i: for i = 3 that is process 8,
        // member 3 << 40.
        EXPECT_EQ (e, &list[(std::size_t) i]);
    }
    EXPECT_EQ (list.find (9, 0), nullptr);
    EXPECT_EQ (list.find (8, 0), nullptr); // member 0 is process 7's
}

TEST (PeerGlobalsList, APeerListedTwiceIsFoundAtItsFirstEntry)
{
    PeerGlobalsList list;
    list.push_back (entryOf (1, 10, 3));
    list.push_back (entryOf (2, 20, 4));
    list.push_back (entryOf (1, 10, 5));
    const auto* e = list.find (1, 10);
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e, &list[0]);
    EXPECT_EQ (e->lastRevision, 3u);
}

TEST (PeerGlobalsList, AClearedListForgetsItsPeers)
{
    PeerGlobalsList list;
    for (std::uint64_t i = 0; i < 100; ++i)
        list.push_back (entryOf (1, i));
    list.clear();
    EXPECT_EQ (list.size(), 0u);
    for (std::uint64_t i = 0; i < 100; ++i)
        EXPECT_EQ (list.find (1, i), nullptr) << i;

    // Listed again in another order, each is found at its new entry.
    for (std::uint64_t i = 0; i < 10; ++i)
        list.push_back (entryOf (1, 9 - i, (std::uint32_t) i));
    // Member 9 now carries revision 0, where the first filling had it at position 9; a position
    // left over from before the clear would show here.
    for (std::uint64_t i = 0; i < 10; ++i)
    {
        const auto* e = list.find (1, 9 - i);
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (e->lastRevision, (std::uint32_t) i);
    }
    // Member 10 belonged to the first filling alone.
    EXPECT_EQ (list.find (1, 10), nullptr);
}
