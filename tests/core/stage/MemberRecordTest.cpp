/*
 * Builds member records from a stage document, publish inputs and a parameter reader, and checks
 * both the values and the 512 bytes that hold them. Values go in through the builder or the
 * setters and are read back through the getters or straight from fixed offsets. A built record is
 * not valid until seal has filled in its version, size and check. Stamps, offsets and sizes are
 * written out as literals, so a changed layout fails even where setters and getters still agree
 * with each other.
 */
#include "core/stage/MemberRecord.h"
#include "core/params/ParameterTable.h"
#include "core/stage/TrackRoles.h"
#include <gtest/gtest.h>
#include <map>

using namespace sennwick::stage;

namespace
{
/** Parameters at their defaults, with overrides. */
struct Parameters
{
    std::map<std::string, float> values;

    Parameters()
    {
        for (const auto& spec : sennwick::params::kParameterSpecs)
            values[spec.id] = spec.defaultValue;
    }

    // The returned function points back to this object, which must outlive it, and sees later
    // changes to values. Parameters().reader() works as a call argument because the temporary
    // lives until the whole expression ends.
    ParameterReader reader() const
    {
        return [this] (std::string_view id) {
            // The map is keyed by std::string and has no transparent comparison, so the view is
            // copied for the lookup. An unknown id reads as 0 instead of failing.
            const auto it = values.find (std::string (id));
            return it == values.end() ? 0.0f : it->second;
        };
    }
};

std::array<float, 6> stageWideDefaults()
{
    std::array<float, 6> v {};
    // The order matters: stampOf gets bare values without names, so each must stand in its agreed
    // place. Every id must exist in the table, since the lookup result is dereferenced directly.
    const char* ids[] = { "room", "size", "bright", "amount", "seat", "array" };
    for (size_t i = 0; i < 6; ++i)
        v[i] = sennwick::params::findParameterSpec (ids[i])->defaultValue;
    return v;
}
} // namespace

TEST (MemberRecord, StampIntegersRoundHalvesAwayFromZero)
{
    struct Case
    {
        float v;
        std::int32_t expected;
    };
    // The value is multiplied by 1000 and rounded: -12.3456 becomes -12345.6 and then -12346,
    // 0.0004 becomes 0.4 and then 0, and the halves 0.5 and -0.5 go to 1 and -1.
    const Case cases[] = {
        { 0.0f, 0 }, { 100.0f, 100000 }, { 20.0f, 20000 }, { 30.0f, 30000 }, { 1.0f, 1000 },
        { -12.3456f, -12346 }, { 0.0004f, 0 }, { -0.0005f, -1 }, { 0.0005f, 1 }, { -100.0f, -100000 },
        { 140.0f, 140000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MemberRecord::stampInteger (c.v), c.expected) << c.v;
}

TEST (MemberRecord, GlobalsStampOfDefaultsAndRoomOne)
{
    auto values = stageWideDefaults();
    EXPECT_EQ (values, (std::array<float, 6> { 0.0f, 100.0f, 0.0f, 20.0f, 30.0f, 0.0f }));
    EXPECT_EQ (MemberRecord::stampOf (values), 0x750e2ea7u);
    // Only room changes, and the stamp must differ.
    values[0] = 1.0f;
    EXPECT_EQ (MemberRecord::stampOf (values), 0x33fcbab2u);

    // The first number is written in decimal and the stamp in lower-case hex without leading
    // zeros, so 0x0000abcd becomes "abcd".
    EXPECT_EQ (globalsStampText (1, 0x750e2ea7u), "1:750e2ea7");
    EXPECT_EQ (globalsStampText (12, 0x0000abcdu), "12:abcd");
    EXPECT_EQ (globalsStampText (0, 0xffffffffu), "0:ffffffff");
}

TEST (MemberRecord, FreshRecordPublishesDefaults)
{
    StageDocument doc;
    doc.role = "kick";
    const Parameters params;
    PublishInputs in;
    in.processId = 4242;
    in.memberId = 0x1122334455667788ull;
    in.startTime = 1700000000123ull;
    in.hostFormat = 1;
    in.hostName = "Host";
    auto r = buildPublishedRecord (doc, in, params.reader());

    // With no levels given, the overall level stands at the floor of -120 while the bands read 0.
    EXPECT_EQ (r.level(), -120.0f);
    for (int b = 0; b < MemberRecord::kNumBands; ++b)
        EXPECT_EQ (r.bandLevel (b), 0.0f);
    EXPECT_EQ (r.membersSeen(), 1);
    EXPECT_EQ (r.publishCount(), 1u);
    // 0x08 is set without any input asking for it. A confirmed role would add 0x20.
    EXPECT_EQ (r.flags(), 0x08u);
    EXPECT_EQ (r.uuid(), doc.uuid);
    EXPECT_TRUE (r.clonedFrom().isNil());
    EXPECT_TRUE (r.stageId().isNil());
    EXPECT_EQ (r.processId(), 4242u);
    EXPECT_EQ (r.memberId(), 0x1122334455667788ull);
    EXPECT_EQ (r.startTime(), 1700000000123ull);
    EXPECT_EQ (r.hostFormat(), 1);
    // The test gives the document no colour, yet an opaque one is published.
    EXPECT_EQ (r.colour(), 0xffff6b5eu);
    EXPECT_EQ (r.roleIndex(), 2);
    EXPECT_EQ (r.x(), 0.0f);
    EXPECT_EQ (r.z(), 0.1f);
    // Percentages stay as in the parameter table: the record carries 100, not the 1.0 the engine
    // works with.
    EXPECT_EQ (r.width(), 100.0f);
    EXPECT_EQ (r.aim(), 0.0f);
    EXPECT_EQ (r.air(), 100.0f);
    EXPECT_EQ (r.erTrim(), 0.0f);
    EXPECT_EQ (r.tailTrim(), 0.0f);
    // The first six slots hold the stage-wide parameters in the order used for the stamp, which is
    // why the stamp below equals the one computed from those six values alone.
    const float globals[] = { 0, 100, 0, 20, 30, 0, 0, 0 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (r.global (i), globals[i]) << i;
    EXPECT_EQ (r.globalsStamp(), 0x750e2ea7u);
    EXPECT_EQ (r.globalsRevision(), 0u);
    EXPECT_EQ (r.hostName(), "Host");
    EXPECT_TRUE (r.trackName().isEmpty());
    EXPECT_EQ (r.group(), 0u);
    // Fields of the hub and the seal stay zero until the hub writes the record.
    EXPECT_EQ (r.publishTime(), 0u);
    EXPECT_EQ (r.hostProcessId(), 0u);
    EXPECT_EQ (r.version(), 0u);
    EXPECT_EQ (r.check(), 0u);
    EXPECT_FALSE (r.isValid());

    // Sealing raises the version from 0 to 2 and writes the size. The check covers both, so it has
    // to be computed last.
    r.seal();
    EXPECT_EQ (r.version(), 2u);
    EXPECT_EQ (r.sizeField(), 512u);
    EXPECT_TRUE (r.isValid());
}

TEST (MemberRecord, FlagsAndRoleIndex)
{
    StageDocument doc;
    doc.role = "Drums"; // not a role: index 0, published like "other"
    doc.roleConfirmed = true;
    Parameters params;
    params.values["bypass"] = 0.5f;
    params.values["monitor"] = 0.5f; // rounds to 1
    PublishInputs in;
    in.reidentified = in.standalone = in.stereoInput = in.globalsChangedOutside = in.restored = true;

    auto r = buildPublishedRecord (doc, in, params.reader());
    // Nine bits: 0x08, which needs no input, 0x20 for the confirmed role, and seven from the two
    // parameters and the five inputs set above.
    EXPECT_EQ (r.flags(), 0x01u | 0x08u | 0x20u | 0x40u | 0x80u | 0x100u | 0x400u | 0x800u | 0x1000u);
    EXPECT_EQ (r.roleIndex(), 0);
    EXPECT_EQ (r.colour(), publishedColour (noColour, "other", doc.uuid));

    params.values["bypass"] = 0.49f;
    params.values["monitor"] = 0.49f;
    // Default inputs drop their five bits, and 0.49 lies below one half for both parameters, so
    // only 0x08 and 0x20 remain.
    r = buildPublishedRecord (doc, {}, params.reader());
    EXPECT_EQ (r.flags(), 0x08u | 0x20u);

    // A missing parameter reads as 0; the builder survives an empty reader too.
    r = buildPublishedRecord (doc, {}, {});
    // The default of z is 0.1, so this also shows that the builder does not fall back on the table
    // when the reader is empty.
    EXPECT_EQ (r.z(), 0.0f);
    EXPECT_EQ (r.flags(), 0x08u | 0x20u);
}

TEST (MemberRecord, FieldsSitAtTheirOffsetsLittleEndian)
{
    MemberRecord r;
    r.setProcessId (0x01020304u);
    r.setMemberId (0x0102030405060708ull);
    r.setX (1.0f);                 // 0x3f800000
    r.setRoleIndex (17);
    r.setGlobal (7, -2.0f);        // 0xc0000000
    // Writes the last band with zero bytes only. A value landing elsewhere cannot show here, but
    // the setter must leave no non-zero byte behind.
    r.setBandLevel (39, 0.0f);
    r.setHostProcessStartTime (0xa1a2a3a4a5a6a7a8ull);
    r.setGlobalsRevision (0xdeadbeefu);
    r.setHostName ("H");
    r.setTrackName ("T");
    r.setGroupName ("G");
    r.setAir (-0.0f);              // 0x80000000

    const auto& b = r.bytes();
    // The low byte comes first: of 0x01020304, byte 56 holds 04 and byte 59 holds 01. Checking
    // both ends of a field pins its offset and its byte order.
    EXPECT_EQ (b[56], 0x04); EXPECT_EQ (b[59], 0x01);
    EXPECT_EQ (b[64], 0x08); EXPECT_EQ (b[71], 0x01);
    EXPECT_EQ (b[106], 0x80); EXPECT_EQ (b[107], 0x3f);
    EXPECT_EQ (b[100], 17);
    // The globals start at 424 with four bytes each, so slot 7 begins 28 bytes in and its top byte
    // is 455, just before the group name at 456.
    EXPECT_EQ (b[424 + 28 + 3], 0xc0);
    EXPECT_EQ (b[416], 0xa8); EXPECT_EQ (b[423], 0xa1);
    EXPECT_EQ (b[408], 0xef); EXPECT_EQ (b[411], 0xde);
    EXPECT_EQ (b[164], 'H');
    EXPECT_EQ (b[196], 'T');
    EXPECT_EQ (b[456], 'G');
    // The sign of -0.0 is its only set bit, so a setter that turned it into plain zero would fail
    // here.
    EXPECT_EQ (b[491], 0x80);

    // Everything else untouched.
    int nonZero = 0;
    for (auto v : b)
        nonZero += v != 0;
    // One term per field, 32 in all. x has two non-zero bytes (3f 80), global 7 and air have one
    // each, the three names one letter each, and the band level none.
    EXPECT_EQ (nonZero, 4 + 8 + 2 + 1 + 1 + 8 + 4 + 3 + 1);

    const auto copy = MemberRecord::fromBytes (b.data());
    EXPECT_EQ (copy, r);
    EXPECT_EQ (copy.memberId(), 0x0102030405060708ull);
    EXPECT_EQ (copy.global (7), -2.0f);
}

TEST (MemberRecord, SealRejectsAnySingleChangedByte)
{
    StageDocument doc;
    doc.name = "Lead Vox";
    PublishInputs in;
    in.hostName = "Host";
    auto r = buildPublishedRecord (doc, in, Parameters().reader());
    r.seal();
    ASSERT_TRUE (r.isValid());

    // Recomputes the check independently of computeCheck, over 63 words of 8 bytes. The last 8
    // bytes hold the check itself and are left out.
    EXPECT_EQ (r.check(), [&] {
        // The check is the word-wise hash of bytes 0 .. 503, folded.
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (size_t i = 0; i < 504; i += 8)
        {
            std::uint64_t w = 0;
            // Going from byte 7 down to byte 0 builds a little-endian word whatever the byte order
            // of the machine.
            for (int k = 7; k >= 0; --k)
                w = (w << 8) | r.bytes()[i + (size_t) k];
            h = (h ^ w) * 0x100000001b3ull;
        }
        return h ^ (h >> 29);
    }());

    for (size_t i = 0; i < MemberRecord::kSize; ++i)
    {
        // Flips the lowest bit, the highest bit and all bits of each byte in turn. The loop
        // includes the size and the stored check, so damage there is refused too.
        for (const std::uint8_t flip : { 0x01, 0x80, 0xff })
        {
            auto damaged = r;
            damaged.data()[i] ^= flip;
            EXPECT_FALSE (damaged.isValid()) << "byte " << i << " ^ " << (int) flip;
        }
    }

    auto wrongSize = r;
    // Little-endian 01 02 is 0x0201, or 513.
    wrongSize.data()[4] = 0x01; // size 513
    wrongSize.data()[5] = 0x02;
    wrongSize.data()[504] = 0;
    EXPECT_FALSE (wrongSize.isValid());
    // Even with a matching check, a size other than 512 is refused.
    const auto check = wrongSize.computeCheck();
    // Stores the new check low byte first, as the record does. The size is then the only thing
    // left to refuse.
    for (size_t k = 0; k < 8; ++k)
        wrongSize.data()[504 + k] = (std::uint8_t) (check >> (8 * k));
    EXPECT_FALSE (wrongSize.isValid());
}

TEST (MemberRecord, LevelsNeverBelowTheFloor)
{
    StageDocument doc;
    PublishInputs in;
    in.level = -300.0f;
    // A NaN compares false with everything, so a simple "below the floor" test would let it
    // through. It has to end up at the floor as well.
    in.bandLevels.fill (std::numeric_limits<float>::quiet_NaN());
    in.bandLevels[3] = -6.5f;
    const auto r = buildPublishedRecord (doc, in, {});
    EXPECT_EQ (r.level(), -120.0f);
    EXPECT_EQ (r.bandLevel (0), -120.0f);
    EXPECT_EQ (r.bandLevel (3), -6.5f);
    // There are 40 bands, 0 to 39. An index outside them reads as 0 rather than as bytes of a
    // neighbouring field.
    EXPECT_EQ (r.bandLevel (40), 0.0f);
    EXPECT_EQ (r.bandLevel (-1), 0.0f);
}

TEST (MemberRecord, NamesAreCutAtCharacterBoundaries)
{
    struct Case
    {
        const char* text;     // UTF-8
        const char* expected; // UTF-8 as read back
    };
    const auto s = [] (int n, char c) { return std::string ((size_t) n, c); };
    const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    const std::string thirty = forty.substr (0, 30);
    // 30 ASCII bytes then a 2-byte character: 32 bytes, the character does not fit.
    const std::string e30 = s (30, 'a') + "\xc3\xa9";
    // 29 ASCII bytes then a 2-byte character: exactly 31 bytes, it fits.
    const std::string e29 = s (29, 'a') + "\xc3\xa9";
    // 28 + a 4-byte character (32 bytes) then more: the 4-byte character is dropped whole.
    const std::string g28 = s (28, 'a') + "\xf0\x9f\x8e\xb8" + "x";
    // 10 three-byte characters = 30 bytes, plus one more: 33 bytes.
    std::string cjk;
    for (int i = 0; i < 11; ++i)
        cjk += "\xe9\x9f\xb3";

    MemberRecord r;
    const std::pair<std::string, std::string> trackCases[] = {
        { forty, forty.substr (0, 31) },
        { e30, s (30, 'a') },
        { e29, e29 },
        { g28, s (28, 'a') },
        { cjk, cjk.substr (0, 30) },
        { "", "" },
    };
    // The same record is reused, so each name must also clear what a longer one left behind. The
    // empty name at the end shows this most plainly.
    for (const auto& [in, out] : trackCases)
    {
        r.setTrackName (juce::String::fromUTF8 (in.c_str()));
        EXPECT_EQ (r.trackName().toStdString(), out) << in;
        EXPECT_EQ (r.bytes()[196 + 31], 0); // always terminated inside the field
        r.setHostName (juce::String::fromUTF8 (in.c_str()));
        EXPECT_EQ (r.hostName().toStdString(), out) << in;
    }

    // The group field is 24 bytes wide, which leaves 23 for text: 22 letters and a two-byte
    // character make 24 and lose the character, while 21 and the same character make 23 and fit.
    const std::pair<std::string, std::string> groupCases[] = {
        { thirty, thirty.substr (0, 23) },
        { s (22, 'g') + "\xc3\xa9", s (22, 'g') },
        { s (21, 'g') + "\xc3\xa9", s (21, 'g') + "\xc3\xa9" },
    };
    for (const auto& [in, out] : groupCases)
    {
        r.setGroupName (juce::String::fromUTF8 (in.c_str()));
        EXPECT_EQ (r.groupName().toStdString(), out) << in;
        EXPECT_EQ (r.bytes()[456 + 23], 0);
    }
}

TEST (MemberRecord, ForeignTextFieldsAreReadWithinTheirWidthAndValidated)
{
    // Bytes are written through data() here, past the setters, because the setters would already
    // cut and terminate the text.
    MemberRecord r;
    // A peer that fills the whole field with no zero byte: read stops at the field's end.
    for (size_t i = 0; i < 32; ++i)
        r.data()[164 + i] = 'h';
    r.data()[196] = 't'; // the next field starts right after
    EXPECT_EQ (r.hostName(), juce::String (std::string (32, 'h')));

    // A peer that cut a character in half at its byte limit: the half is dropped.
    const char cut[] = "Gtr \xc3";
    std::memset (r.data() + 196, 0, 32);
    // The 0xc3 opens a two-byte character whose second byte is absent. The literal's own
    // terminator is not copied; the zero comes from the memset.
    std::memcpy (r.data() + 196, cut, sizeof (cut) - 1);
    EXPECT_EQ (r.trackName(), "Gtr ");

    // Ill-formed bytes inside the text become U+FFFD.
    const char bad[] = "a\xff" "b\xc0\xaf" "c\xed\xa0\x80" "d";
    std::memset (r.data() + 456, 0, 24);
    std::memcpy (r.data() + 456, bad, sizeof (bad) - 1);
    // Each bad byte gets its own replacement: one for ff, two for c0 af, three for ed a0 80. The
    // literals are split because a following b, c or d would be read as part of the hex escape.
    EXPECT_EQ (r.groupName(), juce::String::fromUTF8 ("a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd" "c\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" "d"));
}
