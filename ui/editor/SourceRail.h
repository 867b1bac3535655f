#pragma once
#include "ui/editor/DeckKey.h"
#include "ui/editor/RailKnob.h"
#include "ui/editor/RailKnobs.h"
#include "ui/editor/StageViewLink.h"
#include "ui/editor/ValueBox.h"
#include "ui/kit/ImageSets.h"
#include "ui/kit/KnobFrames.h"

#include "core/model/StageModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace sennwick::ui
{
/** One knob slot of the rail: the knob and the value box under it. */
struct RailUnit
{
    juce::String parameterId;
    juce::String label;
    RailKnob knob;
    controls::ValueBox box;
};

/** The card at the right of the editor that shows and edits the source the stage view has
    selected: its name, role and group, four readouts of where its engine puts it, six knobs
    with typed values, LEVEL LOCK, SOLO, ROOM ONLY and a close key. Every change goes through
    the stage model, so it edits a track of any instance and lands on the undo list (one step
    per knob gesture and per typed value).

    Drawn from the rail art into one composite at the display's physical resolution; only a
    knob, key or the jewel whose look changed is redrawn, the texts are set on every paint.

    Message thread only. */
class SourceRail : public juce::Component, public juce::TooltipClient
{
public:
    static constexpr float kDesignWidth = 392.0f;
    static constexpr float kDesignHeight = 696.0f;

    SourceRail (stage::StageModel& model, StageViewLink& view);
    ~SourceRail() override;

    /** Called by the Close key; the editor hides the rail. */
    std::function<void()> onClose;

    /** Shows another source (committing a knob drag in progress). */
    void setSource (const stage::Uuid& uuid);
    const stage::Uuid& getSource() const noexcept { return source; }

    /** Brings the controls and the texts up to date with the model; repaints when something
        shown changed. Called on every display frame while the rail is visible. */
    void refresh();

    /** The value text of knob k for a value. */
    static juce::String valueText (int knob, float value) { return railValueText (knob, value); }

    /** The tint of the glows for the shown track's colour. */
    juce::Colour tintColour() const;

    RailUnit& unit (int k) noexcept { return *units[(size_t) k]; }
    DeckKey& getLevelLockKey() noexcept { return levelLockKey; }
    DeckKey& getSoloKey() noexcept { return soloKey; }
    DeckKey& getRoomOnlyKey() noexcept { return roomOnlyKey; }
    DeckKey& getCloseKey() noexcept { return closeKey; }

    /** The art tier scales chosen at the last rebuild (0 before the first paint). */
    float keysArtScale() const noexcept { return keysArtTier != nullptr ? keysArtTier->scale : 0.0f; }
    float knobArtScale() const noexcept { return knobArtTier != nullptr ? knobArtTier->tier : 0.0f; }

    // juce::Component
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // juce::TooltipClient
    juce::String getTooltip() override { return {}; }

private:
    void setUpUnit (int k);
    bool typedValue (int k, const juce::String& text);
    const stage::Source* shownSource() const;
    float proportionOf (int k) const;
    float knobLook (int k) const;
    int keyLook (int i) const;

    void rebuildArt (float displayScale);
    void renderJewel();
    void renderKnob (int k, float look);
    void renderKey (int i, int look);
    void paintTexts (juce::Graphics& g);
    juce::Rectangle<int> compositeRegion (juce::Point<float> centre, float width, float height) const;

    stage::StageModel& model;
    StageViewLink& view;
    stage::Uuid source;
    std::array<std::unique_ptr<RailUnit>, kNumRailKnobs> units;
    DeckKey levelLockKey { "LEVEL LOCK" };
    DeckKey soloKey { "SOLO" };
    DeckKey roomOnlyKey { "ROOM ONLY" };
    DeckKey closeKey { "Close" };

    juce::String cachedName, cachedRole, cachedGroup;
    std::uint32_t cachedColour = 0;
    float distance = -1.0f, angle = -1.0f, directToRoom = -1.0f, firstReflection = -1.0f;
    float cachedLevelLock = -1.0f;
    bool stereoInput = true;

    // The art state.
    juce::Image background;
    juce::Image composite;
    const art::KeysArt* keysArtTier = nullptr;
    const art::KnobTier* knobArtTier = nullptr;
    float designScale = 0.0f;
    float physicalScale = 0.0f;
    int pixelWidth = 0, pixelHeight = 0;
    std::array<float, kNumRailKnobs> knobLooks {};
    std::array<int, 3> keyLooks { -1, -1, -1 };
    std::uint32_t jewelColour = 0;
    std::vector<float> arcAngles;
    // The tier's arcs, keys and jewel as neutral light, made at each rebuild.
    std::array<juce::Image, kNumRailKnobs> arcLight;
    std::array<juce::Image, 3> keyLight;
    juce::Image jewelLight;
    int arcSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceRail)
};
} // namespace sennwick::ui
