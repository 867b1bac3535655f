/*
 * Creates the player's processors and gives a session's stems their stage positions. Placement
 * first collects role, name and width from each stem's processor, hands them all to the plot in
 * one call, then writes the results back through setPlainParameter, so hosts and listeners are
 * notified as for any other change.
 */
#include "standalone/StemPlacement.h"

#include "core/member/StageMember.h"
#include "core/stage/PlotPlacement.h"
#include "core/stage/PlotPresets.h"
#include "standalone/StemParameters.h"
#include "ui/editor/SennwickAudioProcessorEditor.h"

namespace sennwick::standalone
{
std::unique_ptr<SennwickAudioProcessor> makeStandaloneProcessor()
{
    // The player embeds the first stem's editor as the stage of all stems.
    ui::installProcessorEditor();
    // The AudioProcessor constructor reads this type, so it is set before construction and reset
    // after it; otherwise later processors would count as standalone too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<SennwickAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

void placeStems (StemSession& session)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const auto plots = stage::loadPlotPresets();
    // Past this check begin() is a real plot, so the fallback below can be dereferenced.
    if (plots.empty())
        return;
    auto plot = std::find_if (plots.begin(), plots.end(), [] (const stage::Plot& p) { return stage::isDefaultPlot (p.id); });
    if (plot == plots.end())
        plot = plots.begin();

    const auto& stems = session.getStems();
    // Each member's uuid carries its stem's index, so a placement finds its stem again.
    std::vector<stage::PlotMember> members;
    for (size_t i = 0; i < stems.size(); ++i)
    {
        auto& processor = *stems[i]->processor;
        stage::PlotMember member;
        // High byte first: stem 300 stores 1 and 44, read back below as 1 * 256 + 44.
        member.uuid.bytes[14] = (std::uint8_t) ((i >> 8) & 0xff);
        member.uuid.bytes[15] = (std::uint8_t) (i & 0xff);
        member.role = processor.withDocument ([] (const stage::StageDocument& d) { return d.role; });
        member.name = stems[i]->name;
        if (auto* width = processor.parameters().getRawParameterValue ("width"))
            member.width = width->load();
        member.level = -120.0f;
        members.push_back (member);
    }

    for (const auto& placement : stage::placeByPlot (*plot, std::move (members)))
    {
        const auto index = ((size_t) placement.uuid.bytes[14] << 8) | placement.uuid.bytes[15];
        if (index >= stems.size())
            continue;
        auto& processor = *stems[index]->processor;
        setPlainParameter (processor, "x", placement.x);
        setPlainParameter (processor, "z", placement.z);
        setPlainParameter (processor, "width", placement.width);
        // Without trims, the stem's erTrim and tailTrim keep their current values.
        if (placement.hasTrims)
        {
            setPlainParameter (processor, "erTrim", placement.erTrim);
            setPlainParameter (processor, "tailTrim", placement.tailTrim);
        }
    }
}
} // namespace sennwick::standalone
