#pragma once
#include "ui/editor/HeaderLayout.h"
#include "ui/editor/MenuRequest.h"
#include "ui/editor/StageViewLink.h"
#include "ui/kit/ImageSets.h"

#include "core/model/StageModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace sennwick::ui
{
/** The strip across the top of the editor: the room (previous, menu, next), whether the tracks
    agree on the stage-wide settings and SYNC, the listener seat, the array, scenes A to D,
    plots, undo and redo, the STAGE / PLAN switch and the more menu. Every edit goes through the
    stage model, so it reaches every source and is one undo step.

    Drawn from the header art at the display's physical resolution into a composite image that
    only redraws the control whose look changed; the texts are set over it on every paint.

    Message thread only. */
class HeaderBar : public juce::Component, public juce::TooltipClient
{
public:
    /** Zone state flags, as a zone was last drawn. */
    enum ZoneFlag { lit = 1, hovered = 2, pressed = 4, disabled = 8 };

    HeaderBar (stage::StageModel& model, StageViewLink& view);
    ~HeaderBar() override;

    /** Takes the model's and the view's values; repaints when one of them changed. Called on
        every display frame and after every action. */
    void refresh();

    /** Shows a menu; by default as a juce::PopupMenu, tests install their own. */
    std::function<void (MenuRequest)> presentMenu;

    /** The tooltip for a point in bar pixels (getTooltip asks it for the pointer). */
    juce::String tooltipAt (juce::Point<float> point) const;

    /** The flags zone i would be drawn with now. */
    int zoneState (int zone) const;

    // What the bar shows, as of the last refresh.
    int getShownRoom() const noexcept { return shownRoom; }
    int getShownArray() const noexcept { return shownArray; }
    float getShownSeat() const noexcept { return shownSeat; }
    bool getSettingsAgree() const noexcept { return settingsAgree; }
    int getPressedZone() const noexcept { return pressedZone; }
    int getLastRecalledScene() const noexcept { return lastRecalledScene; }
    bool isPlotMenuOpen() const noexcept { return plotMenuOpen; }
    bool isSeatDragging() const noexcept { return seatDragging; }
    const header::Layout& getLayout() const noexcept { return layout; }

    /** The texts the bar sets over the art: the room name, the count or SYNC label, the seat
        value and the array name. */
    juce::String roomText() const;
    juce::String countText() const;
    juce::String seatText() const;
    juce::String arrayText() const;

    // juce::Component
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // juce::TooltipClient
    juce::String getTooltip() override;

private:
    /** The control under a point: SYNC while the settings differ and it holds the point, else
        the zone (-1 for none). */
    int controlAt (juce::Point<float> point) const;
    void runZone (int zone, const juce::ModifierKeys& mods);
    void resync();

    void showRoomMenu();
    void showArrayMenu();
    void showPlotMenu();
    void showMoreMenu();
    void openMenu (int zone, std::vector<MenuRequest::Item> items, std::function<void (int)> onResult);

    void rebuildImages (float displayScale);
    void drawZone (int zone, int state);
    void drawSeat (float key);
    juce::Rectangle<int> imageRegion (juce::Rectangle<float> units, float grow) const;
    void restoreFromBase (juce::Rectangle<int> region);

    stage::StageModel& model;
    StageViewLink& view;
    header::Layout layout;

    int shownRoom = -1;
    int shownArray = -1;
    int shownCount = -1;
    float shownSeat = -1.0f;
    bool canUndo = false;
    bool canRedo = false;
    bool settingsAgree = true;
    int shownViewKind = viewKind::stage;

    int hoverZone = -1;
    int pressedZone = -1;
    bool seatDragging = false;
    bool plotMenuOpen = false;
    int lastRecalledScene = -1;

    juce::Image baseImage;
    juce::Image compositeImage;
    const art::HeaderArt* artSet = nullptr;
    float pixelsPerUnit = 0.0f;
    float cachedDisplayScale = 0.0f;
    float seatKey = -2.0f;
    int imageWidth = 0, imageHeight = 0;
    std::array<int, header::kNumZones> zoneStates {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};
} // namespace sennwick::ui
