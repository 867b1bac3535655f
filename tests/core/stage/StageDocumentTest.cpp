/*
 * Checks how a StageDocument is created, read from XML and written back. The read tests build a
 * DOCUMENT element, from text or directly, pass it to readXml with version 1 and look at the
 * fields; only a wrong tag or version makes the read fail, and a bad value falls back or is
 * clamped. The write tests compare the exact text, so attribute order and the omission of empty
 * fields are part of the format. The last tests join both directions, first with random valid
 * documents and then with junk.
 */
#include "core/stage/StageDocument.h"
#include <gtest/gtest.h>
#include <cmath>
#include <random>

using namespace sennwick::stage;

namespace
{
// Gives null when the text is not well-formed XML. The tests that dereference the result directly
// pass text known to parse.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return juce::parseXML (text);
}

// Reads a document that is expected to be accepted. Failures are recorded with EXPECT, since
// ASSERT cannot leave a function that returns a value, and the text is printed to identify the
// table row.
StageDocument readFrom (const juce::String& xml)
{
    StageDocument d;
    auto e = parse (xml);
    EXPECT_NE (e, nullptr) << xml;
    // Without this guard, malformed text would dereference null instead of reporting a failure.
    if (e != nullptr)
    {
        EXPECT_TRUE (d.readXml (*e, 1)) << xml;
    }
    return d;
}

// Fills the 16 bytes with an arithmetic series that wraps at 256: first 0xa0 and step 1 give a0,
// a1 and so on to af.
Uuid bytesUuid (std::uint8_t first, std::uint8_t step)
{
    Uuid u;
    for (size_t i = 0; i < 16; ++i)
        u.bytes[i] = (std::uint8_t) (first + step * i);
    return u;
}
} // namespace

TEST (StageDocument, FreshDocumentHasTheDefaults)
{
    const StageDocument a, b;
    EXPECT_FALSE (a.uuid.isNil());
    // The uuid is drawn for each instance, so two fresh documents are never equal as a whole.
    // Tests that compare documents have to align the uuid first.
    EXPECT_NE (a.uuid, b.uuid);
    EXPECT_TRUE (a.clonedFrom.isNil());
    EXPECT_TRUE (a.stageId.isNil());
    EXPECT_EQ (a.role, "other");
    EXPECT_FALSE (a.roleConfirmed);
    EXPECT_TRUE (a.name.isEmpty());
    EXPECT_EQ (a.nameSource, NameSource::none);
    EXPECT_EQ (a.colour, 0xff8a8f98u);
    EXPECT_EQ (a.group, 0u);
    for (const auto& s : a.scenes)
        EXPECT_EQ (s, Scene {});
    // A scene attribute that is missing or unreadable takes these same defaults, as ReadScenes
    // shows.
    EXPECT_EQ (Scene {}.z, 0.1f);
    EXPECT_EQ (Scene {}.width, 100.0f);
    EXPECT_EQ (a.lastStageSize, 0);
    EXPECT_TRUE (a.globalsStamp.isEmpty());
}

TEST (StageDocument, MarkClonedKeepsTheOldIdentity)
{
    StageDocument d;
    // Copied before the call, because markCloned replaces the uuid.
    const auto old = d.uuid;
    d.markCloned();
    EXPECT_EQ (d.clonedFrom, old);
    EXPECT_NE (d.uuid, old);
    EXPECT_FALSE (d.uuid.isNil());
}

TEST (StageDocument, UuidTextAndParse)
{
    const Uuid u { { 0x01, 0x12, 0x23, 0x34, 0x45, 0x56, 0x67, 0x78, 0x89, 0x9a, 0xab, 0xbc, 0xcd, 0xde, 0xef, 0xf0 } };
    EXPECT_EQ (u.toString(), "0112233445566778899aabbccddeeff0");

    // No byte of it is zero, so a returned fallback cannot be mistaken for nil or for zero-filled
    // missing bytes.
    const auto fallback = bytesUuid (0xa0, 1);
    struct Case
    {
        const char* text;
        Uuid expected;
    };
    // Characters that are not hex digits are skipped and the rest is read in pairs. Exactly 32
    // zeros is the one spelling of nil; other text that yields nothing but zeros, or no digits at
    // all, gives the fallback. So 31 or 33 zeros, or braces around 32, do not count as nil, while
    // "gg01" still yields a first byte of 01.
    const Case cases[] = {
        { "", fallback },
        { "0112233445566778899aabbccddeeff0", u },
        { "01-12-23-34-45-56-67-78-89-9A-AB-BC-CD-DE-EF-F0", u },                // separators skipped, any case
        { "0112233445566778899aabbccddeeff0ffff", u },                           // bytes beyond 16 ignored
        { "01", Uuid { { 0x01 } } },                                               // missing bytes zero
        { "00000000000000000000000000000000", Uuid::nil() },
        { "0000000000000000000000000000000", fallback },  // 31 zeros
        { "000000000000000000000000000000000", fallback }, // 33 zeros
        { "{00000000000000000000000000000000}", fallback },
        { "zzzz", fallback },
        { "gg01", Uuid { { 0x01 } } }, // g is no hex digit (unlike a loose hex reader)
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseUuid (c.text, fallback), c.expected) << c.text;
}

TEST (StageDocument, NameSourceTexts)
{
    EXPECT_EQ (parseNameSource ("host"), NameSource::host);
    EXPECT_EQ (parseNameSource ("user"), NameSource::user);
    // The match is case-sensitive, and unknown text becomes none.
    EXPECT_EQ (parseNameSource ("Host"), NameSource::none);
    EXPECT_EQ (parseNameSource (""), NameSource::none);
    EXPECT_EQ (nameSourceText (NameSource::host), "host");
    EXPECT_EQ (nameSourceText (NameSource::user), "user");
    EXPECT_EQ (nameSourceText (NameSource::none), "none");
    // A value outside the enumerators is still written as text that can be read back.
    EXPECT_EQ (nameSourceText (static_cast<NameSource> (7)), "none");
}

TEST (StageDocument, WrongTagOrVersionLeavesTheDocument)
{
    StageDocument d;
    d.name = "Keep";
    // The copy includes the uuid, so the comparison below also catches a refused read that had
    // already drawn a new one.
    const auto before = d;

    auto wrongTag = parse ("<DOC uuid=\"0112233445566778899aabbccddeeff0\"/>");
    EXPECT_FALSE (d.readXml (*wrongTag, 1));
    auto good = parse ("<DOCUMENT name=\"Other\"/>");
    // The element itself is fine here, so the refusal comes from the version alone, once below and
    // once above 1.
    EXPECT_FALSE (d.readXml (*good, 0));
    EXPECT_FALSE (d.readXml (*good, 2));
    EXPECT_EQ (d, before);
}

TEST (StageDocument, EmptyElementReadsAsDefaultsWithFreshUuid)
{
    StageDocument d;
    // These fields are moved off their defaults so that anything the read fails to reset shows up
    // in the comparison.
    d.name = "Old";
    d.colour = 0xff123456u;
    d.group = 5;
    d.scenes[1].present = true;
    d.lastStageSize = 7;
    const auto oldUuid = d.uuid;

    auto e = parse ("<DOCUMENT/>");
    ASSERT_TRUE (d.readXml (*e, 1));

    StageDocument expected;
    // expected was created with a random uuid of its own. Taking over the one just read leaves the
    // other fields to be compared.
    expected.uuid = d.uuid;
    EXPECT_EQ (d, expected);
    EXPECT_NE (d.uuid, oldUuid);
    EXPECT_FALSE (d.uuid.isNil());
}

// A nil or unreadable uuid is replaced by a fresh one, while clonedFrom and stageId may stay nil.
// An unknown role becomes "other" and loses its confirmation, but a missing role keeps the flag.
// The flag is read as a leading integer: " -7xyz" gives -7, which counts as true, and "yes" gives
// 0.
TEST (StageDocument, ReadTable)
{
    // Each row: the attributes of a DOCUMENT element and what must come out of them.
    struct Case
    {
        // Goes into the tag verbatim, so special characters must already be escaped, as in "Lead
        // &amp; Vox".
        const char* attributes;
        std::function<void (const StageDocument&)> check;
    };
    // A colour needs "#" and exactly six hex digits, or the default stays. A group needs exactly
    // 16 hex digits, and groupName is dropped whenever the group comes out as 0. lastStageSize
    // takes the leading integer and clamps it to 0..4096, so "  12 sources" gives 12 and a number
    // too long for an int gives 4096.
    const Case cases[] = {
        { "uuid=\"00000000000000000000000000000000\"", [] (auto& d) { EXPECT_FALSE (d.uuid.isNil()); } },
        { "uuid=\"0112233445566778899aabbccddeeff0\"", [] (auto& d) { EXPECT_EQ (d.uuid.toString(), "0112233445566778899aabbccddeeff0"); } },
        { "clonedFrom=\"00000000000000000000000000000000\"", [] (auto& d) { EXPECT_TRUE (d.clonedFrom.isNil()); } },
        { "clonedFrom=\"xyz\"", [] (auto& d) { EXPECT_TRUE (d.clonedFrom.isNil()); } },
        { "stageId=\"ff\"", [] (auto& d) { EXPECT_EQ (d.stageId, Uuid { { 0xff } }); } },
        { "role=\"Vocal\" roleConfirmed=\"1\"", [] (auto& d) { EXPECT_EQ (d.role, "other"); EXPECT_FALSE (d.roleConfirmed); } },
        { "role=\"vocal\" roleConfirmed=\"1\"", [] (auto& d) { EXPECT_EQ (d.role, "vocal"); EXPECT_TRUE (d.roleConfirmed); } },
        { "role=\"bass\" roleConfirmed=\" -7xyz\"", [] (auto& d) { EXPECT_TRUE (d.roleConfirmed); } },
        { "role=\"bass\" roleConfirmed=\"yes\"", [] (auto& d) { EXPECT_FALSE (d.roleConfirmed); } },
        { "role=\"bass\" roleConfirmed=\"0\"", [] (auto& d) { EXPECT_FALSE (d.roleConfirmed); } },
        { "roleConfirmed=\"1\"", [] (auto& d) { EXPECT_EQ (d.role, "other"); EXPECT_TRUE (d.roleConfirmed); } },
        { "name=\"Lead &amp; Vox\" nameSource=\"user\"", [] (auto& d) { EXPECT_EQ (d.name, "Lead & Vox"); EXPECT_EQ (d.nameSource, NameSource::user); } },
        { "nameSource=\"USER\"", [] (auto& d) { EXPECT_EQ (d.nameSource, NameSource::none); } },
        { "colour=\"#12ab34\"", [] (auto& d) { EXPECT_EQ (d.colour, 0xff12ab34u); } },
        { "colour=\"#12ab3\"", [] (auto& d) { EXPECT_EQ (d.colour, 0xff8a8f98u); } },
        { "colour=\"#12ab345\"", [] (auto& d) { EXPECT_EQ (d.colour, 0xff8a8f98u); } },
        { "colour=\"12ab345\"", [] (auto& d) { EXPECT_EQ (d.colour, 0xff8a8f98u); } },
        { "colour=\"#12zz34\"", [] (auto& d) { EXPECT_EQ (d.colour, 0xff8a8f98u); } },
        { "group=\"00000000000000ff\" groupName=\"Drums\"", [] (auto& d) { EXPECT_EQ (d.group, 255u); EXPECT_EQ (d.groupName, "Drums"); } },
        { "group=\"FFFFFFFFFFFFFFFF\"", [] (auto& d) { EXPECT_EQ (d.group, ~0ull); EXPECT_TRUE (d.groupName.isEmpty()); } },
        { "group=\"ff\" groupName=\"Drums\"", [] (auto& d) { EXPECT_EQ (d.group, 0u); EXPECT_TRUE (d.groupName.isEmpty()); } },
        { "group=\"0000000000000000\" groupName=\"Drums\"", [] (auto& d) { EXPECT_EQ (d.group, 0u); EXPECT_TRUE (d.groupName.isEmpty()); } },
        { "group=\"00000000000000fg\"", [] (auto& d) { EXPECT_EQ (d.group, 0u); } },
        { "globalsStamp=\"3:750e2ea7\"", [] (auto& d) { EXPECT_EQ (d.globalsStamp, "3:750e2ea7"); } },
        { "lastStageSize=\"-3\"", [] (auto& d) { EXPECT_EQ (d.lastStageSize, 0); } },
        { "lastStageSize=\"9999\"", [] (auto& d) { EXPECT_EQ (d.lastStageSize, 4096); } },
        { "lastStageSize=\"  12 sources\"", [] (auto& d) { EXPECT_EQ (d.lastStageSize, 12); } },
        { "lastStageSize=\"99999999999999999999999999\"", [] (auto& d) { EXPECT_EQ (d.lastStageSize, 4096); } },
        { "lastStageSize=\"x12\"", [] (auto& d) { EXPECT_EQ (d.lastStageSize, 0); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        c.check (readFrom (juce::String ("<DOCUMENT ") + c.attributes + "/>"));
    }
}

TEST (StageDocument, ReadScenes)
{
    // Slot letters A to D map to scenes 0 to 3, and E and lower-case a are ignored. B appears
    // twice, so the later x of 0.4 replaces 0.3. The OTHER element is skipped for its tag, and the
    // second SCENES is not read, so 0.7 never arrives.
    const auto d = readFrom ("<DOCUMENT><SCENES>"
                             "<SCENE slot=\"E\" x=\"0.5\"/>"
                             "<SCENE slot=\"A\" x=\"5\"/>"
                             "<SCENE slot=\"C\" x=\"-0.25\" z=\"0.5\" width=\"40\" aim=\"12.5\" levelLock=\"1\"/>"
                             "<SCENE slot=\"D\" x=\"-9\" z=\"-1\" width=\"250\" aim=\"-3\" levelLock=\"0\"/>"
                             "<SCENE slot=\"B\" x=\"0.3\"/>"
                             "<SCENE slot=\"B\" x=\"0.4\"/>"
                             "<OTHER slot=\"B\" x=\"0.9\"/>"
                             "<SCENE slot=\"a\" x=\"0.9\"/>"
                             "</SCENES><SCENES><SCENE slot=\"B\" x=\"0.7\"/></SCENES></DOCUMENT>");

    // The values are present, x, z, width, aim and levelLock, in that order. For A, x 5 is clamped
    // to 1 and the rest are defaults.
    const Scene a { true, 1.0f, 0.1f, 100.0f, 0.0f, false };
    const Scene b { true, 0.4f, 0.1f, 100.0f, 0.0f, false };
    const Scene c { true, -0.25f, 0.5f, 40.0f, 12.5f, true };
    // Each number for D was out of range: x -9 ends at -1, z -1 at 0, width 250 at 100 and aim -3
    // at 0.
    const Scene dd { true, -1.0f, 0.0f, 100.0f, 0.0f, false };
    EXPECT_EQ (d.scenes[0], a);
    EXPECT_EQ (d.scenes[1], b);
    EXPECT_EQ (d.scenes[2], c);
    EXPECT_EQ (d.scenes[3], dd);

    const auto none = readFrom ("<DOCUMENT><SCENES><SCENE slot=\"E\"/></SCENES></DOCUMENT>");
    for (const auto& s : none.scenes)
        EXPECT_FALSE (s.present);
}

TEST (StageDocument, WritesAFreshDocumentExactly)
{
    const StageDocument d;
    // One line without a header leaves no layout in the text, so it can be compared exactly.
    const auto text = d.writeXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    // Nil ids, a false roleConfirmed, an empty name, group 0, an empty stamp and size 0 are left
    // out. The SCENES element is written even with no scene in it.
    EXPECT_EQ (text, "<DOCUMENT uuid=\"" + d.uuid.toString()
                         + "\" role=\"other\" nameSource=\"none\" colour=\"#8A8F98\"><SCENES/></DOCUMENT>");
}

TEST (StageDocument, WritesEveryFieldInOrder)
{
    StageDocument d;
    d.uuid = bytesUuid (1, 1);
    d.clonedFrom = bytesUuid (2, 1);
    d.stageId = bytesUuid (3, 1);
    d.role = "kick";
    d.roleConfirmed = true;
    d.name = "Kick In";
    d.nameSource = NameSource::host;
    // The alpha of 0x80 has no place in the text, which carries only the six digits 12AB34.
    d.colour = 0x8012ab34u;
    // groupName is left empty on purpose: with a non-zero group it is written even so, unlike an
    // empty name.
    d.group = 255;
    d.globalsStamp = "2:33fcbab2";
    d.lastStageSize = 12;
    // Scene 2 is filled before scene 0, yet the text lists A before C, because the output follows
    // the slot order.
    d.scenes[2] = { true, 0.5f, 0.25f, 40.0f, 10.0f, true };
    d.scenes[0] = { true, -1.0f, 0.1f, 100.0f, 0.0f, false };

    const auto text = d.writeXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    EXPECT_EQ (text, "<DOCUMENT uuid=\"0102030405060708090a0b0c0d0e0f10\" clonedFrom=\"02030405060708090a0b0c0d0e0f1011\""
                     " stageId=\"030405060708090a0b0c0d0e0f101112\" role=\"kick\" roleConfirmed=\"1\" name=\"Kick In\""
                     " nameSource=\"host\" colour=\"#12AB34\" group=\"00000000000000ff\" groupName=\"\""
                     " globalsStamp=\"2:33fcbab2\" lastStageSize=\"12\"><SCENES>"
                     "<SCENE slot=\"A\" x=\"-1\" z=\"0.1\" width=\"100\" aim=\"0\" levelLock=\"0\"/>"
                     "<SCENE slot=\"C\" x=\"0.5\" z=\"0.25\" width=\"40\" aim=\"10\" levelLock=\"1\"/>"
                     "</SCENES></DOCUMENT>");
}

TEST (StageDocument, WriteThenReadGivesAnEqualDocument)
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const char* roles[] = { "vocal", "808", "other", "overheads" };

    // The fields change with different remainders of round, so that set and empty fields meet in
    // many combinations.
    for (int round = 0; round < 50; ++round)
    {
        StageDocument d;
        d.clonedFrom = round % 2 ? Uuid::random() : Uuid::nil();
        d.stageId = round % 3 ? Uuid::random() : Uuid::nil();
        d.role = roles[round % 4];
        d.roleConfirmed = round % 5 == 0;
        d.name = round % 4 ? juce::String::fromUTF8 ("Gtr \xc3\xa9 \"<&>\" ") + juce::String (round) : juce::String();
        // This needs the enumerators to be 0, 1 and 2. Another value would be written as "none"
        // and would not compare equal afterwards.
        d.nameSource = static_cast<NameSource> (round % 3);
        // The shift leaves 24 random bits for red, green and blue. Alpha must be 0xff, since a
        // read colour comes back opaque.
        d.colour = 0xff000000u | (std::uint32_t) rng() >> 8;
        d.group = round % 2 ? ((std::uint64_t) rng() << 32 | rng()) : 0;
        // Tied to the group rather than to round, because a name without a group is dropped on
        // reading and the documents would differ.
        d.groupName = d.group != 0 ? juce::String ("Group ") + juce::String (round) : juce::String();
        // Runs from 0 to 600, well below the limit of 4096, so clamping cannot alter it.
        d.lastStageSize = round % 7 * 100;
        d.globalsStamp = round % 2 ? juce::String (round) + ":abc" : juce::String();
        // Floats come back as their number text reads, so start from values that text keeps.
        const auto asText = [] (float v) { return juce::String (v).getFloatValue(); };
        // About half of the scenes stay absent and must come back as defaults. The others get
        // numbers inside the allowed ranges, for example unit * 2 - 1 for x, so that the clamps
        // leave them alone.
        for (auto& s : d.scenes)
            if (rng() % 2)
                s = { true, asText (unit (rng) * 2 - 1), asText (unit (rng)), asText (unit (rng) * 100),
                      asText (unit (rng) * 100), rng() % 2 == 1 };

        StageDocument back;
        auto e = d.writeXml();
        // Through text, as a saved state would go.
        auto reparsed = parse (e->toString());
        ASSERT_TRUE (back.readXml (*reparsed, 1));
        // Equality covers the uuid too, so the one that back was created with must have been
        // replaced.
        EXPECT_EQ (back, d) << e->toString();
    }
}

TEST (StageDocument, AlphaComesBackOpaque)
{
    StageDocument d;
    d.colour = 0x2012ab34u;
    StageDocument back;
    // The element is handed over directly, without a detour through text.
    ASSERT_TRUE (back.readXml (*d.writeXml(), 1));
    EXPECT_EQ (back.colour, 0xff12ab34u);
}

TEST (StageDocument, HostileInputNeverCrashesAndStaysInRange)
{
    // Mixes non-numbers, overflow, underflow, lone signs, broken UTF-8 and half-readable numbers.
    // Each value is tried on each attribute, whatever type that attribute has.
    const char* values[] = { "", "nan", "NaN", "-nan", "inf", "-inf", "1e999", "-1e999", "1e-999",
                             "99999999999999999999999999999999999999", "-", "+", " ", "0x10", "#", "##ffffff",
                             "\xc3\x28", "\xef\xbf\xbd", "&#0;", "1,5", "1.5.5", "--1", "\t\n 3" };
    const char* attributes[] = { "uuid", "clonedFrom", "stageId", "role", "roleConfirmed", "name", "nameSource",
                                 "colour", "group", "groupName", "globalsStamp", "lastStageSize" };
    // The slot has to stay first, because the random rounds below skip index 0.
    const char* sceneAttributes[] = { "slot", "x", "z", "width", "aim", "levelLock" };

    for (const auto* v : values)
    {
        for (const auto* a : attributes)
        {
            juce::XmlElement e ("DOCUMENT");
            // Set on the element directly, so the value reaches readXml without an XML parser
            // refusing or decoding it first. "&#0;" stays four plain characters.
            e.setAttribute (a, juce::String::fromUTF8 (v));
            StageDocument d;
            // A bad attribute value must not make the read fail.
            EXPECT_TRUE (d.readXml (e, 1));
            EXPECT_GE (d.lastStageSize, 0);
            EXPECT_LE (d.lastStageSize, 4096);
        }
        for (const auto* a : sceneAttributes)
        {
            juce::XmlElement e ("DOCUMENT");
            auto* scene = e.createNewChildElement ("SCENES")->createNewChildElement ("SCENE");
            // A valid slot makes the reader keep the scene, so that the value under test is used.
            // When the attribute is slot itself, the next line overwrites this one.
            scene->setAttribute ("slot", "B");
            scene->setAttribute (a, juce::String::fromUTF8 (v));
            StageDocument d;
            ASSERT_TRUE (d.readXml (e, 1));
            for (const auto& s : d.scenes)
            {
                // NaN fails both comparisons, so this form also catches a NaN that slipped
                // through. A test that x is not above 1 and not below -1 would let it pass.
                EXPECT_TRUE (s.x >= -1.0f && s.x <= 1.0f) << a << "=" << v;
                EXPECT_TRUE (s.z >= 0.0f && s.z <= 1.0f) << a << "=" << v;
                EXPECT_TRUE (s.width >= 0.0f && s.width <= 100.0f) << a << "=" << v;
                EXPECT_TRUE (s.aim >= 0.0f && s.aim <= 100.0f) << a << "=" << v;
            }
        }
    }

    // Infinities clamp to the nearer end, NaN takes the missing value.
    const auto d = readFrom ("<DOCUMENT><SCENES><SCENE slot=\"A\" x=\"-inf\" z=\"nan\" width=\"1e999\" aim=\"inf\"/></SCENES></DOCUMENT>");
    // The inner parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ (d.scenes[0], (Scene { true, -1.0f, 0.1f, 100.0f, 100.0f, false }));

    // Random attributes and children, deeply nested junk included.
    std::mt19937 rng (11);
    // The seed is fixed here as well. These rounds ask only that reading succeeds, and that
    // whatever was read can be written and read again.
    for (int round = 0; round < 300; ++round)
    {
        juce::XmlElement e ("DOCUMENT");
        for (int k = 0; k < 8; ++k)
        {
            juce::String junk;
            // Up to 39 characters with codes 1 to 0x2ff. The 1 keeps out code 0, which would end
            // the string.
            for (int n = (int) (rng() % 40); --n >= 0;)
                junk += (juce::juce_wchar) (1 + rng() % 0x2ff);
            // The same attribute may be drawn more than once, and the later junk then replaces the
            // earlier.
            e.setAttribute (attributes[rng() % std::size (attributes)], junk);
        }
        auto* scenes = e.createNewChildElement ("SCENES");
        for (int k = 0; k < 6; ++k)
        {
            // About one child in five gets a tag that the reader has to skip.
            auto* s = scenes->createNewChildElement (rng() % 5 ? "SCENE" : "X");
            // Letters run from A to F, so E and F cover slots that do not exist.
            s->setAttribute ("slot", juce::String::charToString ((juce::juce_wchar) ('A' + rng() % 6)));
            // The cast makes about half of the numbers negative, and the factor 1e30 pushes about
            // half of them far beyond any range. The 1 + skips slot, which was set above.
            s->setAttribute (sceneAttributes[1 + rng() % 5], juce::String ((double) (int) rng() * 1e-3 * (rng() % 2 ? 1e30 : 1)));
            s->createNewChildElement ("SCENES")->createNewChildElement ("SCENE");
        }
        StageDocument d;
        ASSERT_TRUE (d.readXml (e, 1));
        StageDocument again;
        // Only acceptance is asserted here; equality is left to the test with valid random
        // documents.
        ASSERT_TRUE (again.readXml (*d.writeXml(), 1));
    }
}
