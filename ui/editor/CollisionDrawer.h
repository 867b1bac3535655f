#pragma once
#include "core/model/StageModel.h"
#include "ui/editor/CollisionDrawerLayout.h"
#include "ui/stage/view/CollisionLink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace sennwick::ui
{
/** One listed pair of the collision drawer. */
struct CollisionEntry
{
    stage::MaskingPair pair;
    std::optional<stage::MoveSuggestion> suggestion; ///< only worked out while the drawer is open
    juce::String firstName, secondName;
    juce::Colour firstColour, secondColour;
};

/** The chip at the bottom left of the editor that counts the pairs of tracks masking each
    other where they stand; opened, it lists up to four of them with the band where they
    collide, how strongly, and a move that clears it (APPLY). While open it hands the stage
    view a link per listed pair.

    The frame refresh calls refresh; its work runs on every sixth call. Mouse events are
    forwarded to pointerMoved / pointerPressed / pointerReleased, which a test can call
    directly. Message thread only. */
class CollisionDrawer final : public juce::Component, public juce::TooltipClient
{
public:
    /** Receives the links to draw (empty when the drawer folds). */
    using LinkTarget = std::function<void (std::vector<CollisionLink>)>;

    CollisionDrawer (stage::StageModel& model, LinkTarget links);
    ~CollisionDrawer() override;

    /** Called after the drawer opened or folded; the editor lays itself out again. */
    std::function<void()> onToggle;

    /** Works on every sixth call (the first after a reset always): lists the pairs, works out
        their moves while open, hands the links over. Returns true when it asked for a repaint. */
    bool refresh();

    /** Opens or folds; nothing when unchanged. */
    void setOpen (bool shouldBeOpen);

    bool isOpen() const noexcept { return open; }
    const std::vector<CollisionEntry>& getRows() const noexcept { return rows; }
    int getPairCount() const noexcept { return pairCount; }
    int getHover() const noexcept { return hover; }

    /** The drawer's geometry at its current size and its parent's scale. */
    CollisionDrawerGeometry geometry() const;

    /** The pointer's way through the drawer, in component coordinates. A control acts only
        when the press and the release both land on it. */
    void pointerMoved (juce::Point<float> position);
    void pointerPressed (juce::Point<float> position);
    void pointerReleased (juce::Point<float> position);
    void pointerLeft();

    juce::String tooltipAt (juce::Point<float> position) const;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    juce::String getTooltip() override;

private:
    std::vector<bool> rowsWithSuggestion() const;
    juce::Rectangle<int> targetArea (int target) const;
    void setHover (int newHover);
    void updatePicture (float pixelScale);
    void paintTexts (juce::Graphics& g) const;

    stage::StageModel& model;
    LinkTarget links;
    std::vector<CollisionEntry> rows;
    int pairCount = 0;
    int refreshCount = 0;
    int hover = drawerTarget::nothing;
    bool open = false;

    // The control under the press and, for an APPLY, the move the row showed then.
    int pressed = drawerTarget::nothing;
    std::optional<stage::MoveSuggestion> pressedMove;

    juce::Image base, rowArt, rowArtPlain, picture;
    float baseScale = 0.0f;
    int baseWidth = 0, baseHeight = 0;
    bool baseOpen = false;
    juce::String pictureKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CollisionDrawer)
};

/** The text that tells whether two row lists look different on screen: names, score in 2 %
    steps, colours, and each row's suggested move. */
juce::String collisionRowsKey (const std::vector<CollisionEntry>& rows);
} // namespace sennwick::ui
