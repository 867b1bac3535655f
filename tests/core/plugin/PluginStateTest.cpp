/*
 * Checks how a plugin's state is saved and restored as a chunk of an 8-byte header, XML text and a
 * closing zero byte. Tests build chunks by hand or with PluginState::write, pass them to
 * PluginState::read and look at the processor's parameters, its document and its stage member. A
 * refused chunk must change none of these and return a reason. An accepted one applies what it
 * contains, sets monitor to 0 and marks the member as restored. The member's flags show in its
 * record after a publish, so the order of read, publish and check matters.
 */
#include "core/plugin/PluginState.h"
#include "core/support/StageTestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

using namespace sennwick;
using namespace sennwick::stage;
using namespace sennwick::stage::testing;

namespace
{
// Builds a chunk from the magic, the text length with its low byte first, the text, and a zero
// byte that the length does not count. A caller can pass a false length to make header and text
// disagree; 0x80000000 is stored as 00 00 00 80.
std::vector<std::uint8_t> wrap (const std::string& xml, std::optional<std::uint32_t> lengthField = {})
{
    std::vector<std::uint8_t> bytes (8 + xml.size() + 1, 0);
    const auto put = [&bytes] (std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes[at + (std::size_t) k] = (std::uint8_t) (v >> (8 * k));
    };
    put (0, PluginState::magic);
    put (4, lengthField.value_or ((std::uint32_t) xml.size()));
    std::memcpy (bytes.data() + 8, xml.data(), xml.size());
    return bytes;
}

// The single space before the root matches what write produces, as the round trip test checks.
std::string withDeclaration (const std::string& root)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + root;
}

// Holds copies, so a later read cannot alter what was noted before it.
struct Snapshot
{
    std::array<float, params::kNumParameters> values {};
    StageDocument document;
    bool restored = false;
    std::uint32_t flags = 0;
};

class PluginStateTest : public ::testing::Test
{
protected:
    PluginStateTest() { proc.join (transport, clock); }

    // Publishes first, because the flags come from the member's record and would otherwise date
    // from an earlier publish. Taking a snapshot therefore writes a new record.
    Snapshot snapshot()
    {
        Snapshot s;
        proc.member->publish();
        s.flags = proc.member->readRecord().flags();
        for (int i = 0; i < params::kNumParameters; ++i)
            s.values[(std::size_t) i] = proc.plain (params::kParameterSpecs[(std::size_t) i].id);
        s.document = proc.doc;
        s.restored = proc.member->isRestored();
        return s;
    }

    // The values differ from those in the refused chunks, x 0.25 against 0.5 and the name against
    // Other, so a chunk that is half applied before its refusal shows up. Monitor is 3 because an
    // accepted read would set it to 0.
    void makeDistinct()
    {
        proc.setPlain ("x", 0.25f);
        proc.setPlain ("room", 3.0f);
        proc.setPlain ("monitor", 3.0f);
        proc.doc.name = "Keep me";
        proc.doc.lastStageSize = 4;
    }

    juce::String read (const std::vector<std::uint8_t>& bytes)
    {
        return PluginState::read (bytes.data(), (int) bytes.size(), proc, proc.member.get());
    }

    // Members are destroyed from last to first, so the processor goes before the transport and
    // clock it has joined, and JUCE stays initialised until the end.
    juce::ScopedJuceInitialiser_GUI juce;
    ManualClock clock;
    FakeTransport transport;
    TestProcessor proc;
};

const std::string goodParameters = "<PARAMETERS><PARAM id=\"x\" value=\"0.5\"/></PARAMETERS>";
} // namespace

TEST_F (PluginStateTest, RefusedChunksChangeNothingAndSayWhy)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        juce::String status;
    };
    const auto root = [] (const std::string& attributes) {
        return withDeclaration ("<SENNWICK " + attributes + ">" + goodParameters + "<DOCUMENT name=\"Other\"/></SENNWICK>");
    };

    auto eightBytes = wrap ("");
    // Leaves the bare header, without even the closing zero.
    eightBytes.resize (8);
    auto wrongMagic = wrap (root ("stateVersion=\"1\" documentVersion=\"1\""));
    wrongMagic[0] = 'W';
    std::string deep;
    for (int i = 0; i < 300000; ++i) // under the size bound, deep enough to exhaust a recursive parser's stack
        deep += "<a>";
    // The padding alone is as long as the limit, so the markup around it takes the total over.
    std::string huge = withDeclaration ("<SENNWICK stateVersion=\"1\" documentVersion=\"1\" pad=\"") + std::string (PluginState::maxXmlBytes, 'p') + "\"/>";

    // Faults in the header, the length or the XML share one text, while a foreign root and bad
    // versions have their own. The truncated case stops after 70 bytes, inside the name
    // documentVersion, and its length field matches the cut, so the refusal has to come from
    // parsing. In the last two messages the state's version stands before the document's.
    const std::vector<Case> cases {
        { "exactly 8 bytes", eightBytes, PluginState::unreadableText },
        { "length 0", { 'V', 'C', '2', '!', 0, 0, 0, 0, '<', 'a', '/', '>' }, PluginState::unreadableText },
        { "wrong magic", wrongMagic, PluginState::unreadableText },
        { "length above 2^31 - 1", wrap (root ("stateVersion=\"1\" documentVersion=\"1\""), 0x80000000u), PluginState::unreadableText },
        { "not XML", wrap ("this is not xml at all"), PluginState::unreadableText },
        { "truncated XML", wrap (root ("stateVersion=\"1\" documentVersion=\"1\"").substr (0, 70)), PluginState::unreadableText },
        { "nesting too deep", wrap (withDeclaration ("<SENNWICK stateVersion=\"1\" documentVersion=\"1\">" + deep)), PluginState::unreadableText },
        { "document type", wrap ("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"&a;\">]><SENNWICK stateVersion=\"1\" documentVersion=\"1\">&a;</SENNWICK>"), PluginState::unreadableText },
        { "over the size bound", wrap (huge), PluginState::unreadableText },
        { "foreign root", wrap (withDeclaration ("<OtherPlugin stateVersion=\"1\" documentVersion=\"1\"/>")), "foreign state root <OtherPlugin>" },
        { "no document version", wrap (root ("stateVersion=\"1\"")), "state without a version" },
        { "version 0", wrap (root ("stateVersion=\"0\" documentVersion=\"1\"")), "state without a version" },
        { "negative version", wrap (root ("stateVersion=\"1\" documentVersion=\"-3\"")), "state without a version" },
        { "newer state", wrap (root ("stateVersion=\"2\" documentVersion=\"1\"")), "state from a newer version (2/1)" },
        { "newer document", wrap (root ("stateVersion=\"1\" documentVersion=\"7\"")), "state from a newer version (1/7)" },
    };

    makeDistinct();
    // Taken once for the whole list, so even small changes that add up over several refusals would
    // be noticed.
    const auto before = snapshot();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ (read (c.bytes), c.status);
        // The limit catches a reader that spends its time on the self-referring entity or the
        // 300000 nested tags before it refuses.
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (500));

        const auto after = snapshot();
        EXPECT_EQ (after.values, before.values); // "monitor" is not reset either
        EXPECT_TRUE (after.document == before.document);
        EXPECT_FALSE (after.restored);
        EXPECT_EQ (after.flags & MemberRecord::Flag::restored, 0u);
    }
}

TEST_F (PluginStateTest, RoundTripKeepsEverythingButMonitor)
{
    makeDistinct();
    proc.setPlain ("size", 123.4f);
    proc.setPlain ("tailMode", 1.0f);
    proc.doc.roleConfirmed = true;
    proc.doc.role = "bass";
    proc.doc.scenes[2] = { true, 0.5f, 0.6f, 40.0f, 10.0f, true };
    juce::MemoryBlock saved;
    PluginState::write (saved, proc, proc.member.get());

    const auto* bytes = static_cast<const std::uint8_t*> (saved.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // Nine bytes of the chunk are not text: eight of header and the closing zero. The conversion
    // to a string below gets no length and stops at that zero.
    EXPECT_EQ ((std::size_t) (bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24), saved.getSize() - 9);
    EXPECT_EQ (bytes[saved.getSize() - 1], 0);
    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <SENNWICK stateVersion=\"1\" documentVersion=\"1\">"));
    EXPECT_FALSE (text.contains ("\"monitor\""));
    EXPECT_FALSE (text.containsChar ('\n'));

    ManualClock otherClock;
    FakeTransport otherTransport;
    TestProcessor other;
    other.join (otherTransport, otherClock);
    // Monitor starts at 5, so the 0 checked below has to come from the read. The gestures are
    // cleared afterwards, so that this change is not counted among those the read makes.
    other.setPlain ("monitor", 5.0f);
    other.gestures.clear();

    EXPECT_EQ (PluginState::read (saved.getData(), (int) saved.getSize(), other, other.member.get()), "");
    for (const auto& spec : params::kParameterSpecs)
    {
        SCOPED_TRACE (spec.id);
        // Parameters not kept in the state may differ between the two processors; monitor is one
        // of them and is checked on its own below.
        if (spec.keptInState != 0)
        {
            EXPECT_FLOAT_EQ (other.plain (spec.id), proc.plain (spec.id));
        }
    }
    EXPECT_EQ (other.plain ("monitor"), 0.0f);
    EXPECT_GE (other.gestures.of ("monitor").values, 1);
    EXPECT_TRUE (other.doc == proc.doc);
    EXPECT_TRUE (other.member->isRestored());

    // The flag in the record lasts for restoreHoldMillis on the member's clock: it is set in a
    // publish right after the read and gone once exactly that time has passed.
    other.member->publish();
    EXPECT_NE (other.member->readRecord().flags() & MemberRecord::Flag::restored, 0u);
    otherClock.advance (StageMember::restoreHoldMillis);
    other.member->publish();
    EXPECT_EQ (other.member->readRecord().flags() & MemberRecord::Flag::restored, 0u);
}

TEST_F (PluginStateTest, ATickDuringTheRestoreDoesNotSpreadRestoredValues)
{
    // A publish that runs while the tree is being replaced (a tick on another thread) sees the
    // restore already noted, so the restored room is not announced as an outside change.
    struct PublishOnChange final : juce::AudioProcessorListener
    {
        explicit PublishOnChange (StageMember& m) : member (m) {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { member.publish(); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        StageMember& member;
    } publisher (*proc.member);

    clock.advance (5000);
    proc.member->publish();
    // The listener publishes from inside read whenever a parameter changes, which stands in for
    // the tick. It is a local object, so it must be removed before it goes out of scope while the
    // processor lives on.
    proc.addListener (&publisher);
    const auto xml = withDeclaration ("<SENNWICK stateVersion=\"1\" documentVersion=\"1\"><PARAMETERS>"
                                      "<PARAM id=\"room\" value=\"4\"/></PARAMETERS></SENNWICK>");
    EXPECT_EQ (read (wrap (xml)), "");
    proc.removeListener (&publisher);

    EXPECT_EQ (proc.plain ("room"), 4.0f);
    // The test calls no publish after the read, so these flags belong to the latest record made
    // while it ran.
    EXPECT_FALSE (proc.member->readRecord().hasFlag (MemberRecord::Flag::globalsChangedOutside));
    EXPECT_TRUE (proc.member->readRecord().hasFlag (MemberRecord::Flag::restored));
}

TEST_F (PluginStateTest, LowerCaseRootAndChildrenAreAccepted)
{
    const auto xml = withDeclaration ("<sennwick stateVersion=\"1\" documentVersion=\"1\"><parameters><PARAM id=\"x\" value=\"0.5\"/>"
                                      "<PARAM id=\"carve\" value=\"9\"/><PARAM id=\"tailMode\" value=\"2\"/></parameters>"
                                      "<document name=\"Lower\" nameSource=\"user\"/></sennwick>");
    // Starting at 1 shows that the saved 2 was turned into 0 and not merely ignored.
    proc.setPlain ("tailMode", 1.0f);
    EXPECT_EQ (read (wrap (xml)), "");
    EXPECT_FLOAT_EQ (proc.plain ("x"), 0.5f);
    EXPECT_EQ (proc.plain ("tailMode"), 0.0f);
    EXPECT_EQ (proc.doc.name, "Lower");
}

TEST_F (PluginStateTest, StateWithoutParametersRestoresTheDocumentOnly)
{
    makeDistinct();
    // With no PARAMETERS child, x and room keep their values, yet monitor still goes from 3 to 0:
    // its reset does not depend on saved parameters.
    const auto xml = withDeclaration ("<SENNWICK stateVersion=\"1\" documentVersion=\"1\"><DOCUMENT name=\"Only doc\" lastStageSize=\"3\"/></SENNWICK>");
    EXPECT_EQ (read (wrap (xml)), "");
    EXPECT_FLOAT_EQ (proc.plain ("x"), 0.25f);
    EXPECT_EQ (proc.plain ("room"), 3.0f);
    EXPECT_EQ (proc.plain ("monitor"), 0.0f);
    EXPECT_EQ (proc.doc.name, "Only doc");
    EXPECT_EQ (proc.doc.lastStageSize, 3);
    EXPECT_TRUE (proc.member->isRestored());
}

TEST_F (PluginStateTest, NumbersThatAreNotFiniteStayInRange)
{
    // 1e300 is finite as a double but above the largest float, about 3.4e38, so it needs limiting
    // just as the values spelled inf and nan do.
    const auto xml = withDeclaration ("<SENNWICK stateVersion=\"1\" documentVersion=\"1\"><PARAMETERS>"
                                      "<PARAM id=\"x\" value=\"nan\"/><PARAM id=\"size\" value=\"inf\"/><PARAM id=\"z\" value=\"1e300\"/>"
                                      "<PARAM id=\"tailMode\" value=\"nan\"/></PARAMETERS></SENNWICK>");
    EXPECT_EQ (read (wrap (xml)), "");
    for (const auto& spec : params::kParameterSpecs)
    {
        const auto v = proc.plain (spec.id);
        EXPECT_TRUE (std::isfinite (v)) << spec.id;
        EXPECT_GE (v, spec.min) << spec.id;
        EXPECT_LE (v, spec.max) << spec.id;
    }
    EXPECT_EQ (proc.plain ("tailMode"), 0.0f);
}

TEST_F (PluginStateTest, TailModeOutsideItsSavedChoicesIsWrittenAsZero)
{
    // The round trip test saves and restores 1 unchanged, whereas 3 has no saved form of its own.
    proc.setPlain ("tailMode", 3.0f);
    juce::MemoryBlock saved;
    PluginState::write (saved, proc, proc.member.get());
    const auto text = juce::String::fromUTF8 ((const char*) saved.getData() + 8);
    EXPECT_TRUE (text.contains ("<PARAM id=\"tailMode\" value=\"0\"/>")) << text;
}

TEST_F (PluginStateTest, SavedStageSizeFollowsWhatTheMemberSaw)
{
    const auto savedText = [this] {
        juce::MemoryBlock saved;
        PluginState::write (saved, proc, proc.member.get());
        return juce::String::fromUTF8 ((const char*) saved.getData() + 8);
    };

    // A member that has met no one passes on the 5 from the document, so saving a project opened
    // alone does not lose it. Once it has seen others, its own count decides: 3 is written as 3,
    // and a return to 1 leaves the attribute out.
    proc.doc.lastStageSize = 5;
    EXPECT_TRUE (savedText().contains ("lastStageSize=\"5\"")); // alone since created: passes it on

    proc.member->notePeerEvents (seenBy (3));
    proc.member->publish();
    EXPECT_TRUE (savedText().contains ("lastStageSize=\"3\""));

    proc.member->notePeerEvents (seenBy (1));
    proc.member->publish();
    EXPECT_FALSE (savedText().contains ("lastStageSize"));
}

TEST_F (PluginStateTest, FuzzedChunksNeverCrashAndRefusalsChangeNothing)
{
    makeDistinct();
    juce::MemoryBlock saved;
    PluginState::write (saved, proc, proc.member.get());
    const std::vector<std::uint8_t> valid ((const std::uint8_t*) saved.getData(), (const std::uint8_t*) saved.getData() + saved.getSize());

    // The fixed seed gives the same sequence of chunks in each run, though a slow machine may
    // reach the deadline after fewer of them.
    juce::Random random (0x5eed);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (3);
    int refused = 0, accepted = 0;
    for (int iteration = 0; iteration < 20000 && std::chrono::steady_clock::now() < deadline; ++iteration)
    {
        auto bytes = valid;
        switch (random.nextInt (5))
        {
            case 0: // bit flips
                for (int k = random.nextInt (8) + 1; --k >= 0;)
                    bytes[(std::size_t) random.nextInt ((int) bytes.size())] ^= (std::uint8_t) (1 << random.nextInt (8));
                break;
            case 1: // truncation
                // The new size lies between 0 and one less than the old, so at least the closing
                // zero is lost and an empty chunk is possible.
                bytes.resize ((std::size_t) random.nextInt ((int) bytes.size()));
                break;
            case 2: // random bytes after a good header
                for (std::size_t k = 8; k < bytes.size(); ++k)
                    bytes[k] = (std::uint8_t) random.nextInt (256);
                break;
            case 3: // a wrong length field
            {
                const auto length = (std::uint32_t) random.nextInt();
                std::memcpy (bytes.data() + 4, &length, 4);
                break;
            }
            default: // bytes spliced from elsewhere in the chunk
            {
                const auto from = (std::size_t) random.nextInt ((int) bytes.size());
                const auto to = (std::size_t) random.nextInt ((int) bytes.size());
                // The count is cut to what remains behind both positions: in 500 bytes, with from
                // at 490 and to at 100, a draw of 40 becomes 10. The two ranges may overlap, which
                // memmove allows and memcpy does not.
                const auto n = std::min ({ (std::size_t) random.nextInt (64), bytes.size() - from, bytes.size() - to });
                std::memmove (bytes.data() + to, bytes.data() + from, n);
                break;
            }
        }

        // Taken anew for each chunk, because an accepted one before it may have changed the
        // values.
        const auto before = snapshot();
        const auto status = read (bytes);
        // An empty status means the chunk was accepted. Damage can leave readable XML with other
        // numbers in it, so the values are tested for being finite and not compared with the saved
        // ones.
        if (status.isEmpty())
        {
            ++accepted;
            for (const auto& spec : params::kParameterSpecs)
                ASSERT_TRUE (std::isfinite (proc.plain (spec.id))) << spec.id;
            continue;
        }
        ++refused;
        const auto after = snapshot();
        ASSERT_EQ (after.values, before.values) << status;
        ASSERT_TRUE (after.document == before.document) << status;
    }
    // Both outcomes must occur; a reader that refused everything, or accepted everything, would
    // leave one half of the loop untested.
    EXPECT_GT (refused, 0);
    EXPECT_GT (accepted, 0);
}
