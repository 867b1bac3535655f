// StageMember's handling of peer commands: parameters, gestures, scenes, document fields.
// StageMember is one class in four files, one for each duty its tick drives (the tick, publishing
// and the hub's side in StageMember.cpp; commands in StageMemberCommands.cpp; the stage-wide
// settings in StageMemberSettingsSync.cpp; placement in StageMemberPlacement.cpp): together they
// come to over a thousand lines.
#include "core/member/StageMember.h"
#include "core/params/ParameterTable.h"
#include "core/stage/TrackRoles.h"
#include "core/stage/Utf8Text.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace sennwick::stage
{
namespace
{
// Carries out the commands peers send to this instance. applyCommand switches on the type, reads a
// key, index or packed bits from the integer argument and a number or raw bits from the float
// value, then publishes once. Edits of a parameter first drop its running glide, so that the
// newest command wins. Scenes and text live in the document and are reached through
// host.withDocument; text arrives in pieces, which textBuffers holds between calls.
enum CommandType : std::uint16_t
{
    setParameterType = 1,
    beginTouchType = 2,
    endTouchType = 3,
    countType = 4,
    holdType = 5,
    groupType = 6,
    storeSceneType = 7,
    recallSceneType = 8,
    roleType = 9,
    textType = 11,
    colourType = 12,
    monitorType = 13,
};

constexpr std::array<std::string_view, 4> sceneIds { "x", "z", "width", "aim" };
constexpr float maxGlideSeconds = 30.0f;
constexpr int maxTextCharacters = 31;
} // namespace

// A command with an unknown type, a key no parameter has or an index out of range changes nothing,
// but the record is still published at the end.
void StageMember::applyCommand (const peers::Command& command)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const auto argument = command.argument();
    const auto key = (std::uint32_t) argument;

    switch (command.type())
    {
        case setParameterType:
            if (auto* p = parameterForKey (key))
            {
                const auto now = clock.monotonicMillis();
                bool touched = false;
                // An open touch is refreshed, so a stream of values keeps its gesture from going
                // idle. The flag then tells setParameter not to wrap the value in a begin and end
                // of its own.
                for (auto& t : touches)
                {
                    if (t.parameter == p)
                    {
                        t.lastTouched = now;
                        touched = true;
                    }
                }
                removeGlide (*p);
                setParameter (*p, command.value(), touched);
            }
            break;

        case beginTouchType:
            if (auto* p = parameterForKey (key))
                beginTouch (*p);
            break;

        case endTouchType:
            if (auto* p = parameterForKey (key))
                endTouch (*p);
            break;

        case groupType:
            host.withDocument ([&] (StageDocument& document)
            {
                // The value's bit pattern is the upper half of the 64-bit group id and the
                // argument the lower half. The unsigned cast stops a negative argument from
                // filling the upper half: upper bits 1 with argument -1 give 0x00000001ffffffff.
                document.group = ((std::uint64_t) std::bit_cast<std::uint32_t> (command.value()) << 32) | (std::uint32_t) argument;
                if (document.group == 0)
                    document.groupName = {};
            });
            break;

        case storeSceneType:
            storeScene (argument);
            break;

        case recallSceneType:
            recallScene (argument, command.value());
            break;

        case roleType:
            // As unsigned, a negative index becomes huge, so one comparison rejects both ends of
            // the range.
            if ((std::uint32_t) argument < (std::uint32_t) kNumRoles)
            {
                host.withDocument ([&] (StageDocument& document)
                {
                    document.role = kRoles[(std::size_t) argument].id;
                    document.roleConfirmed = command.value() >= 0.5f;
                });
            }
            break;

        case textType:
            applyTextChunk (command);
            break;

        case colourType:
            host.withDocument ([&] (StageDocument& document) { document.colour = (std::uint32_t) argument; });
            break;

        case monitorType:
            // The key is unsigned, so everything above 7, an argument of -1 included, ends at 7.
            if (auto* p = parameterById ("monitor"))
                p->setValueNotifyingHost (p->convertTo0to1 ((float) std::min<std::uint32_t> (key, 7)));
            break;

        case countType:
        case holdType:
        default:
            break;
    }

    publish();
}

void StageMember::storeScene (int slot)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (slot < 0 || slot >= StageDocument::numScenes)
        return;

    // A parameter that does not exist is stored as 0.
    const auto value = [this] (std::string_view parameterId) { return parameterById (parameterId) != nullptr ? plainValue (parameterId) : 0.0f; };

    host.withDocument ([&] (StageDocument& document)
    {
        auto& scene = document.scenes[(std::size_t) slot];
        scene.present = true;
        scene.x = value ("x");
        scene.z = value ("z");
        scene.width = value ("width");
        scene.aim = value ("aim");
        scene.levelLock = value ("levelLock") >= 0.5f;
    });
}

void StageMember::recallScene (int slot, float seconds)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (slot < 0 || slot >= StageDocument::numScenes)
        return;

    // The lambda returns a copy, so the parameters below are set after the document access has
    // ended.
    const auto scene = host.withDocument ([slot] (const StageDocument& document) { return document.scenes[(std::size_t) slot]; });
    if (! scene.present)
        return;

    // A glide time that is not a number would otherwise run the glide for ever or never.
    const auto clamped = std::isfinite (seconds) ? juce::jlimit (0.0f, maxGlideSeconds, seconds) : 0.0f;
    // 2.5 s become 2500 ms; 0.0004 s round to 0, which sets the values at once.
    const auto duration = (std::uint64_t) std::lround ((double) clamped * 1000.0);
    const auto now = clock.monotonicMillis();
    // The order must match sceneIds, since the loop pairs the two by index.
    const std::array<float, 4> stored { scene.x, scene.z, scene.width, scene.aim };

    for (std::size_t i = 0; i < sceneIds.size(); ++i)
    {
        auto* p = parameterById (sceneIds[i]);
        if (p == nullptr)
            continue;
        const auto target = p->convertTo0to1 (stored[i]);
        // Two glides of one parameter would pull it towards different targets. The new one starts
        // from the value the old one had reached.
        removeGlide (*p);
        if (duration != 0)
        {
            beginTouch (*p);
            glides.push_back ({ p, p->getValue(), target, now, duration });
        }
        else
        {
            setParameter (*p, target, false);
        }
    }

    if (auto* p = parameterById ("levelLock"))
        setParameter (*p, scene.levelLock ? 1.0f : 0.0f, false);
}

void StageMember::applyTextChunk (const peers::Command& command)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const auto argument = (std::uint32_t) command.argument();
    // The top four bits name the field, the next four the chunk, and the low 24 hold three text
    // bytes. 0x12414243 is field 1, chunk 2, bytes 0x41, 0x42, 0x43; the value's four bytes
    // follow, lowest first.
    const auto field = argument >> 28;
    const auto chunk = (argument >> 24) & 0x0fu;
    if (field > 1 || chunk > 4)
        return;

    auto& buffer = textBuffers[field];
    // Chunk 0 starts a new text. Without the clearing, the tail of a longer earlier text would
    // show behind a shorter one.
    if (chunk == 0)
        buffer.fill (0);

    const auto valueBits = std::bit_cast<std::uint32_t> (command.value());
    const std::array<std::uint8_t, 7> bytes {
        (std::uint8_t) (argument >> 16), (std::uint8_t) (argument >> 8), (std::uint8_t) argument,
        (std::uint8_t) valueBits, (std::uint8_t) (valueBits >> 8), (std::uint8_t) (valueBits >> 16),
        (std::uint8_t) (valueBits >> 24),
    };
    // Chunk 4, the last one allowed, fills bytes 28 to 34. Byte 35 stays free for the terminator,
    // so the search below finds a zero and the length is at most 35.
    std::memcpy (buffer.data() + chunk * 7, bytes.data(), bytes.size());
    buffer[textBufferSize - 1] = 0;

    const auto length = (std::size_t) std::distance (buffer.begin(), std::find (buffer.begin(), buffer.end(), (std::uint8_t) 0));
    const auto text = utf8::decodeValidated (buffer.data(), length).substring (0, maxTextCharacters);

    // No chunk is marked as the last, so the document takes the text gathered so far after each
    // one.
    host.withDocument ([&] (StageDocument& document)
    {
        if (field == 0)
        {
            document.name = text;
            document.nameSource = NameSource::user;
        }
        else
        {
            document.groupName = text;
        }
    });
}
} // namespace sennwick::stage
