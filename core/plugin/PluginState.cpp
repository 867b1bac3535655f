/*
 * Turns the parameters and the stage document into one framed XML block and restores them from it.
 * write() copies the parameter tree, drops what is not kept, adds the document and puts an
 * eight-byte header in front. read() works in two phases: frame, size, nesting, root tag and
 * versions are checked first, and only a block that passes reaches the member, the parameter tree
 * and the document, in that order. Restored parameters go through a cleaning step before they
 * replace the live tree.
 */
#include "core/plugin/PluginState.h"
#include "core/params/ParameterTable.h"
#include "core/member/StageMember.h"
#include "core/stage/Utf8Text.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace sennwick::stage
{
namespace
{
const juce::Identifier attrStateVersion ("stateVersion");
const juce::Identifier attrDocumentVersion ("documentVersion");
const juce::Identifier attrLastStageSize ("lastStageSize");
const juce::Identifier attrId ("id");
const juce::Identifier attrValue ("value");
constexpr const char* rootTag = "SENNWICK";
constexpr const char* parametersTag = "PARAMETERS";
constexpr const char* documentTag = "DOCUMENT";
constexpr std::array<const char*, 1> kRetiredParameterIds { "carve" };
constexpr std::size_t headerBytes = 8;

bool isRetired (const juce::String& parameterId)
{
    for (const auto* retired : kRetiredParameterIds)
        if (parameterId == retired)
            return true;
    return false;
}

bool isZeroOrOne (double v)
{
    // lround of a NaN or of a huge value is undefined; neither is 0 or 1.
    if (! std::isfinite (v) || std::abs (v) > 1.0e9)
        return false;
    const auto r = std::lround (v);
    return r == 0 || r == 1;
}

/** The leading integer of a text (optional blanks and sign, then digits), saturated; -1 when
    absent, 0 when the text starts with no number. */
int leadingInteger (const juce::XmlElement& element, const juce::Identifier& name)
{
    if (! element.hasAttribute (name.toString()))
        return -1;
    auto p = element.getStringAttribute (name).getCharPointer();
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');
    long long v = 0;
    while (*p >= '0' && *p <= '9')
    {
        // Clamping after each digit keeps v at or below INT_MAX, so the next multiplication by ten
        // still fits a long long however many digits follow.
        v = std::min<long long> (v * 10 + (p.getAndAdvance() - '0'), INT_MAX);
    }
    return (int) (negative ? -v : v);
}

const juce::XmlElement* childNamedIgnoringCase (const juce::XmlElement& parent, const char* name)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;
    return nullptr;
}

// Returns the index just after the terminator. Without a terminator it returns length, which ends
// the caller's scan.
std::size_t skipPast (const char* text, std::size_t length, std::size_t from, const char* terminator)
{
    const auto termLength = std::strlen (terminator);
    for (auto i = from; i + termLength <= length; ++i)
        if (std::memcmp (text + i, terminator, termLength) == 0)
            return i + termLength;
    return length;
}

bool startsWith (const char* text, std::size_t length, std::size_t at, const char* prefix)
{
    const auto n = std::strlen (prefix);
    return at + n <= length && std::memcmp (text + at, prefix, n) == 0;
}

/** The parameter element made safe to hand to the tree: retired ids dropped, tailMode kept to
    its two saved choices, and numbers that are not finite clamped to the row. */
juce::ValueTree cleanedParameters (const juce::XmlElement& element, const juce::Identifier& treeType)
{
    juce::ValueTree tree (treeType);
    // The contents are copied into a tree of the caller's type, so the element's own tag, which
    // may differ in case, does not reach the live tree.
    tree.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (element), nullptr);

    // Runs backwards because removing child i shifts only the children after it, which have
    // already been visited.
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild (i);
        const auto parameterId = child.getProperty (attrId).toString();
        if (isRetired (parameterId))
        {
            tree.removeChild (i, nullptr);
            continue;
        }
        if (! child.hasProperty (attrValue))
            continue;

        const auto v = child.getProperty (attrValue).toString().getDoubleValue();
        // An unusable choice becomes 0 and is not moved to the nearest end of the row: a saved 2
        // gives 0, and so does a NaN.
        if (parameterId == "tailMode" && ! isZeroOrOne (v))
        {
            child.setProperty (attrValue, 0, nullptr);
            continue;
        }
        if (const auto* spec = params::findParameterSpec (parameterId.toStdString()); spec != nullptr && ! std::isfinite (v))
            child.setProperty (attrValue, params::clampToRow (*spec, (float) v), nullptr);
    }
    return tree;
}
} // namespace

//==============================================================================
bool PluginState::isWithinBounds (const char* text, std::size_t length, int maxDepth)
{
    // An element holding two empty elements reaches depth 2 twice and passes a limit of 2. With a
    // limit of 1 it is refused at the first inner one, because a self-closing tag counts as open
    // until its end is reached.
    int depth = 0;
    std::size_t i = 0;
    while (i < length)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        // Comments and CDATA sections have to be recognised before the general declaration test
        // below, which would refuse them. They are skipped whole, so an angle bracket inside them
        // does not count as a tag.
        if (startsWith (text, length, i, "<!--"))
        {
            i = skipPast (text, length, i + 4, "-->");
            continue;
        }
        if (startsWith (text, length, i, "<![CDATA["))
        {
            i = skipPast (text, length, i + 9, "]]>");
            continue;
        }
        if (startsWith (text, length, i, "<!"))
            return false; // a document type declaration: never written by us
        if (startsWith (text, length, i, "<?"))
        {
            i = skipPast (text, length, i + 2, "?>");
            continue;
        }
        if (startsWith (text, length, i, "</"))
        {
            --depth;
            i = skipPast (text, length, i + 2, ">");
            continue;
        }

        if (++depth > maxDepth)
            return false;

        // To the end of the tag, stepping over quoted attribute values.
        char quote = 0;
        // Holds the character before the current one, so a slash directly before the closing
        // bracket marks an empty element. A slash at the end of a quoted value does not, since the
        // quote mark comes between.
        char previous = 0;
        for (++i; i < length; ++i)
        {
            const auto c = text[i];
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                if (previous == '/')
                    --depth;
                ++i;
                break;
            }
            previous = c;
        }
    }
    return true;
}

//==============================================================================
void PluginState::write (juce::MemoryBlock& dest, MemberHost& host, const StageMember* member)
{
    juce::XmlElement root (rootTag);
    root.setAttribute (attrStateVersion, juce::String (stateVersion));
    root.setAttribute (attrDocumentVersion, juce::String (documentVersion));

    if (auto xml = host.parameters().copyState().createXml())
    {
        // Walks the spec table and not the children, so removing a child cannot upset the
        // iteration. read() sets these same parameters to their defaults.
        for (const auto& spec : params::kParameterSpecs)
            if (spec.keptInState == 0)
                if (auto* child = xml->getChildByAttribute (attrId.toString(), spec.id))
                    xml->removeChildElement (child, true);

        for (auto* child : xml->getChildIterator())
            if (child->getStringAttribute (attrId) == "tailMode" && ! isZeroOrOne (child->getDoubleAttribute (attrValue, 0.0)))
                child->setAttribute (attrValue, "0");

        root.addChildElement (xml.release());
    }

    host.withDocument ([&] (const StageDocument& document)
    {
        auto doc = document.writeXml();
        // A membersSeen() of 3 records 3. A value of 1 with a mostMembersSeen() of 3 removes the
        // attribute. When both are 1, whatever writeXml() put there stays, which is also the path
        // for a null member.
        const auto seen = member != nullptr ? member->membersSeen() : 1;
        const auto most = member != nullptr ? member->mostMembersSeen() : 1;
        if (seen > 1)
            doc->setAttribute (attrLastStageSize, juce::String (seen));
        else if (most > 1)
            doc->removeAttribute (attrLastStageSize);
        root.addChildElement (doc.release());
    });

    const auto text = root.toString (juce::XmlElement::TextFormat().singleLine());
    const auto textBytes = text.getNumBytesAsUTF8();

    dest.reset();
    // Eight header bytes, the text and one zero byte: a text of 100 bytes makes a block of 109,
    // and the length stored below is 109 - 9 = 100.
    dest.setSize (headerBytes + textBytes + 1, true);
    auto* bytes = static_cast<std::uint8_t*> (dest.getData());
    const auto putU32 = [bytes] (std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes[at + (std::size_t) k] = (std::uint8_t) (v >> (8 * k));
    };
    putU32 (0, magic);
    std::memcpy (bytes + headerBytes, text.toRawUTF8(), textBytes);
    bytes[headerBytes + textBytes] = 0;
    putU32 (4, (std::uint32_t) (dest.getSize() - 9));
}

//==============================================================================
juce::String PluginState::read (const void* data, int sizeInBytes, MemberHost& host, StageMember* member)
{
    // 1. Unwrap and parse, changing nothing yet.
    if (data == nullptr || sizeInBytes <= (int) headerBytes)
        return unreadableText;

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    const auto getU32 = [bytes] (std::size_t at) {
        return (std::uint32_t) bytes[at] | ((std::uint32_t) bytes[at + 1] << 8) | ((std::uint32_t) bytes[at + 2] << 16)
               | ((std::uint32_t) bytes[at + 3] << 24);
    };
    // Read as signed, so a length of 2^31 or more turns negative and is refused along with zero.
    const auto declaredLength = (std::int32_t) getU32 (4);
    if (getU32 (0) != magic || declaredLength <= 0)
        return unreadableText;

    // The stated length is capped by the bytes really present, then cut at the first zero byte.
    // For a 109-byte block stating 100, the smaller of 100 and 101 is 100.
    auto length = std::min<std::size_t> ((std::size_t) declaredLength, (std::size_t) sizeInBytes - headerBytes);
    const auto* text = reinterpret_cast<const char*> (bytes + headerBytes);
    length = (std::size_t) std::distance (text, std::find (text, text + length, '\0'));
    if (length > maxXmlBytes || ! isWithinBounds (text, length, maxNestingDepth))
        return unreadableText;

    const auto xmlText = utf8::decodeValidated (bytes + headerBytes, length);
    auto root = juce::XmlDocument::parse (xmlText);
    if (root == nullptr)
        return unreadableText;

    if (! root->getTagName().equalsIgnoreCase (rootTag))
        return "foreign state root <" + root->getTagName() + ">";

    const auto sv = leadingInteger (*root, attrStateVersion);
    const auto dv = leadingInteger (*root, attrDocumentVersion);
    // An absent version (-1), one without digits (0) and a negative one all end here.
    if (sv < 1 || dv < 1)
        return withoutVersionText;
    if (sv > stateVersion || dv > documentVersion)
        return "state from a newer version (" + juce::String (sv) + "/" + juce::String (dv) + ")";

    auto& tree = host.parameters();
    const auto* parametersElement = childNamedIgnoringCase (*root, parametersTag);
    const auto* documentElement = childNamedIgnoringCase (*root, documentTag);

    // 2. Tell the member first, so no tick between here and the document spreads the
    //    restored values as a change of this instance's own.
    if (member != nullptr)
        member->noteStateRestored();

    if (parametersElement != nullptr)
        tree.replaceState (cleanedParameters (*parametersElement, tree.state.getType()));

    // These go to their defaults so that no value from before the restore lingers, even when the
    // block has no parameters element. Both calls use the normalised 0 to 1 scale.
    for (const auto& spec : params::kParameterSpecs)
        if (spec.keptInState == 0)
            if (auto* p = tree.getParameter (spec.id))
                p->setValueNotifyingHost (p->getDefaultValue());

    if (documentElement != nullptr)
    {
        // Copied because the parsed element is const and its tag may match only by ignoring case.
        // readXml() gets the standard tag and the version the block stated.
        juce::XmlElement element (*documentElement);
        element.setTagName (documentTag);
        host.withDocument ([&] (StageDocument& document) { document.readXml (element, dv); });
    }
    return {};
}
} // namespace sennwick::stage
