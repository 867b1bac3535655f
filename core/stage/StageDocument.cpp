/*
 * Converts a stage document to and from its XML element and manages its identity. writeXml leaves
 * out several values that are unset, and readXml gives missing ones their defaults, so the two
 * must change together. The small readers at the top turn attribute text into bounded values,
 * which lets damaged text cost one value rather than the whole document. Reading fills a separate
 * document and assigns it at the end.
 */
#include "core/stage/StageDocument.h"
#include <cmath>
#include <limits>

namespace sennwick::stage
{
namespace
{
// These tags and attribute names are the saved format: after a rename, readXml would no longer
// find the values in states stored earlier.
const juce::Identifier tagDocument ("DOCUMENT");
const juce::Identifier tagScenes ("SCENES");
const juce::Identifier tagScene ("SCENE");

const juce::Identifier attrUuid ("uuid");
const juce::Identifier attrClonedFrom ("clonedFrom");
const juce::Identifier attrStageId ("stageId");
const juce::Identifier attrRole ("role");
const juce::Identifier attrRoleConfirmed ("roleConfirmed");
const juce::Identifier attrName ("name");
const juce::Identifier attrNameSource ("nameSource");
const juce::Identifier attrColour ("colour");
const juce::Identifier attrGroup ("group");
const juce::Identifier attrGroupName ("groupName");
const juce::Identifier attrGlobalsStamp ("globalsStamp");
const juce::Identifier attrLastStageSize ("lastStageSize");
const juce::Identifier attrSlot ("slot");
const juce::Identifier attrX ("x");
const juce::Identifier attrZ ("z");
const juce::Identifier attrWidth ("width");
const juce::Identifier attrAim ("aim");
const juce::Identifier attrLevelLock ("levelLock");

// The index here is the index into scenes, while the letter is what gets stored; reordering the
// letters would move saved scenes to other slots.
constexpr const char* slotNames[StageDocument::numScenes] = { "A", "B", "C", "D" };

int hexValue (juce::juce_wchar c) noexcept
{
    if (c >= '0' && c <= '9') return static_cast<int> (c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int> (c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int> (c - 'A' + 10);
    return -1;
}

/** The value of a text made only of exactly `digits` hex digits; false for anything else. */
bool readExactHex (const juce::String& text, int digits, std::uint64_t& value)
{
    // The exact length also bounds the result: 16 digits at 4 bits each just fill the 64-bit
    // value. The output is written only on success, so a caller's initial value survives a
    // failure.
    if (text.length() != digits)
        return false;
    std::uint64_t v = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto d = hexValue (p.getAndAdvance());
        if (d < 0)
            return false;
        v = (v << 4) | static_cast<std::uint64_t> (d);
    }
    value = v;
    return true;
}

/** Optional white space, an optional sign and the decimal digits that follow; 0 when there are
    none. Saturates instead of overflowing, so a huge text still reads as "large". */
std::int64_t leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    // Below this limit, v * 10 + digit cannot overflow. Once v reaches it, each further digit
    // gives the limit again, and negating that is also within range.
    constexpr auto limit = std::numeric_limits<std::int64_t>::max() / 10 - 10;
    std::int64_t v = 0;
    while (*p >= '0' && *p <= '9')
    {
        const auto digit = static_cast<std::int64_t> (p.getAndAdvance() - '0');
        v = v < limit ? v * 10 + digit : limit;
    }
    return negative ? -v : v;
}

/** A decimal attribute read as JUCE reads numbers, clamped; missing or not a number gives
    the fallback, and infinities clamp to the nearer end. */
float readClamped (const juce::XmlElement& e, const juce::Identifier& name, float fallback, float lo, float hi)
{
    // Tested first because a missing attribute would otherwise read as empty text, that is 0: a
    // scene without a width would get 0 instead of 100.
    if (! e.hasAttribute (name.toString()))
        return fallback;
    const auto v = e.getStringAttribute (name).getDoubleValue();
    if (std::isnan (v))
        return fallback;
    return static_cast<float> (juce::jlimit (static_cast<double> (lo), static_cast<double> (hi), v));
}

bool readFlag (const juce::XmlElement& e, const juce::Identifier& name)
{
    // Decided by the leading integer, so "1" and "7" are true, while "0", "true" and a missing
    // attribute are false.
    return e.hasAttribute (name.toString()) && leadingInteger (e.getStringAttribute (name)) != 0;
}
} // namespace

NameSource parseNameSource (const juce::String& text)
{
    if (text == "host") return NameSource::host;
    if (text == "user") return NameSource::user;
    return NameSource::none;
}

juce::String nameSourceText (NameSource source)
{
    switch (source)
    {
        case NameSource::host: return "host";
        case NameSource::user: return "user";
        case NameSource::none: break;
    }
    // Also reached by a value outside the enumerators, so the result is text that parseNameSource
    // understands.
    return "none";
}

StageDocument::StageDocument() : uuid (Uuid::random()) {}

void StageDocument::markCloned()
{
    // The old identity must be copied before it is replaced. A second call overwrites clonedFrom,
    // which then holds only the latest predecessor.
    clonedFrom = uuid;
    uuid = Uuid::random();
}

std::unique_ptr<juce::XmlElement> StageDocument::writeXml() const
{
    auto e = std::make_unique<juce::XmlElement> (tagDocument);
    e->setAttribute (attrUuid, uuid.toString());
    if (! clonedFrom.isNil())
        e->setAttribute (attrClonedFrom, clonedFrom.toString());
    if (! stageId.isNil())
        e->setAttribute (attrStageId, stageId.toString());
    e->setAttribute (attrRole, role);
    if (roleConfirmed)
        e->setAttribute (attrRoleConfirmed, "1");
    if (name.isNotEmpty())
        e->setAttribute (attrName, name);
    e->setAttribute (attrNameSource, nameSourceText (nameSource));
    // The mask drops the alpha, which readXml sets back to ff, and the padding restores leading
    // zeros: 0xff0080ff gives "80ff" and then "#0080FF".
    e->setAttribute (attrColour, "#" + juce::String::toHexString (static_cast<int> (colour & 0xffffffu))
                                           .paddedLeft ('0', 6).toUpperCase());
    // The group name is saved only along with a group; a name held while group is 0 is not
    // written.
    if (group != 0)
    {
        // Padded because readXml accepts exactly 16 digits: group 255 is written as
        // "00000000000000ff".
        e->setAttribute (attrGroup, juce::String::toHexString (static_cast<juce::int64> (group)).paddedLeft ('0', 16));
        e->setAttribute (attrGroupName, groupName);
    }
    if (globalsStamp.isNotEmpty())
        e->setAttribute (attrGlobalsStamp, globalsStamp);
    if (lastStageSize > 0)
        e->setAttribute (attrLastStageSize, juce::String (lastStageSize));

    auto* scenesElement = e->createNewChildElement (tagScenes);
    for (int i = 0; i < numScenes; ++i)
    {
        const auto& s = scenes[(std::size_t) i];
        // An absent scene gets no element, and that absence is how readXml knows to leave its slot
        // not present.
        if (! s.present)
            continue;
        auto* se = scenesElement->createNewChildElement (tagScene);
        se->setAttribute (attrSlot, slotNames[i]);
        se->setAttribute (attrX, juce::String (s.x));
        se->setAttribute (attrZ, juce::String (s.z));
        se->setAttribute (attrWidth, juce::String (s.width));
        se->setAttribute (attrAim, juce::String (s.aim));
        se->setAttribute (attrLevelLock, s.levelLock ? "1" : "0");
    }
    return e;
}

bool StageDocument::readXml (const juce::XmlElement& element, int documentVersion)
{
    if (! element.hasTagName (tagDocument) || documentVersion != 1)
        return false;

    // Begins with all defaults and a fresh random uuid, so each step below only has to act on a
    // usable value.
    StageDocument d;

    const auto identity = uuidFromHexPairs (element.getStringAttribute (attrUuid));
    // Without a usable stored identity the random uuid stays, so a loaded document does not end up
    // with a nil one.
    if (! identity.isNil())
        d.uuid = identity;
    d.clonedFrom = parseUuid (element.getStringAttribute (attrClonedFrom), Uuid::nil());
    d.stageId = parseUuid (element.getStringAttribute (attrStageId), Uuid::nil());

    const auto roleText = element.getStringAttribute (attrRole, kRoles[kOtherRoleIndex].id);
    const bool knownRole = isKnownRole (roleText);
    d.role = knownRole ? roleText : juce::String (kRoles[kOtherRoleIndex].id);
    // A confirmation belongs to the stored role; when that role is unknown and replaced by the
    // default, the flag is dropped with it.
    d.roleConfirmed = knownRole && readFlag (element, attrRoleConfirmed);

    d.name = element.getStringAttribute (attrName);
    d.nameSource = parseNameSource (element.getStringAttribute (attrNameSource));

    // Only "#" and six hex digits: anything else would parse into a colour with a stray alpha.
    const auto colourText = element.getStringAttribute (attrColour);
    std::uint64_t rgb = 0;
    // On success the colour is made opaque: "#0080FF" gives 0xff0080ff. "0080FF" and "#08F" both
    // leave the default.
    if (colourText.startsWithChar ('#') && readExactHex (colourText.substring (1), 6, rgb) && colourText.length() == 7)
        d.colour = 0xff000000u | static_cast<std::uint32_t> (rgb);

    std::uint64_t groupValue = 0;
    // Zero means no group, so sixteen zeros are treated like a missing attribute and the group
    // name is ignored as well.
    if (readExactHex (element.getStringAttribute (attrGroup), 16, groupValue) && groupValue != 0)
    {
        d.group = groupValue;
        d.groupName = element.getStringAttribute (attrGroupName);
    }

    d.globalsStamp = element.getStringAttribute (attrGlobalsStamp);

    // Clamped as a 64-bit number before narrowing, so a huge text cannot wrap: "99999" gives 4096
    // and "-5" gives 0.
    if (element.hasAttribute (attrLastStageSize.toString()))
        d.lastStageSize = static_cast<std::int32_t> (
            juce::jlimit<std::int64_t> (0, maxStageSize, leadingInteger (element.getStringAttribute (attrLastStageSize))));

    if (const auto* scenesElement = element.getChildByName (tagScenes))
    {
        for (const auto* se : scenesElement->getChildWithTagNameIterator (tagScene.toString()))
        {
            const auto slotText = se->getStringAttribute (attrSlot);
            int slot = -1;
            for (int i = 0; i < numScenes; ++i)
                if (slotText == slotNames[i])
                    slot = i;
            // Slot letters must match exactly, so "a" or a missing slot skips the scene. When two
            // elements name the same slot, the later one wins.
            if (slot < 0)
                continue;

            // The fallbacks passed below repeat the member defaults of Scene; a change to one
            // needs the same change to the other.
            Scene s;
            s.present = true;
            s.x = readClamped (*se, attrX, 0.0f, -1.0f, 1.0f);
            s.z = readClamped (*se, attrZ, 0.1f, 0.0f, 1.0f);
            s.width = readClamped (*se, attrWidth, 100.0f, 0.0f, 100.0f);
            s.aim = readClamped (*se, attrAim, 0.0f, 0.0f, 100.0f);
            s.levelLock = readFlag (*se, attrLevelLock);
            d.scenes[(std::size_t) slot] = s;
        }
    }

    *this = d;
    return true;
}
} // namespace sennwick::stage
