#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace tavik4::ui
{
/** The UI kit's slider: juce::Slider's look with its own hand feel. The fine modifier slows
    the pointer down while dragging; the fine and reset modifiers follow the host's conventions;
    wheel and arrow keys move the value in whole steps, and a burst of steps forms one host
    gesture that ends a while after the last step; a drag can snap to a grid or a detent.

    Message thread only. */
class FeelSlider : public juce::Slider, private juce::Timer
{
public:
    /** How the slider responds to the hand. */
    struct Feel
    {
        int stepMode = 0;               ///< 0 proportional, 1 linear, 2 ratio
        double coarseStep = 0.05;       ///< step without the fine modifier
        double fineStep = 0.01;         ///< step with Shift held
        double stepOrigin = 0.0;        ///< origin of linear steps; base of ratio steps
        double fineDragFactor = 0.1;    ///< pointer speed while dragging with the fine modifier
        double snapStep = 0.0;          ///< value grid a drag snaps to (0: off)
        double snapTolerance = 0.15;    ///< how near a grid point a dragged value snaps to it
        double detentValue = 0.0;       ///< value that captures a drag near it
        double detentRadius = 0.0;      ///< capture radius of the detent (0: off)
        bool resetOnDoubleClick = true; ///< double-click and reset click set resetValue
        double resetValue = 0.0;        ///< value set by a double-click or reset click
    };

    /** The fine and reset modifiers of a drag. */
    struct Modifiers
    {
        juce::ModifierKeys::Flags fine;
        juce::ModifierKeys::Flags reset;
    };

    /** The modifiers for a host: Ctrl and Alt in Pro Tools, Shift and Ctrl elsewhere. */
    static Modifiers modifiersFor (bool hostIsProTools) noexcept;

    /** The modifiers of this process, decided once from the host. */
    static Modifiers dragModifiers();

    /** What the slider takes from its surroundings; tests replace these. */
    struct Context
    {
        std::function<std::uint32_t()> now;      ///< millisecond counter; default juce::Time::getMillisecondCounter
        std::function<Modifiers()> modifiers;    ///< default dragModifiers()
        std::uint32_t stepGestureTimeoutMs = 400;
        int stepTimerIntervalMs = 60;
    };

    FeelSlider();
    explicit FeelSlider (Context context);
    ~FeelSlider() override;

    /** Copies the feel into the slider. Call after construction, before the slider is used. */
    void setFeel (const Feel& newFeel);
    const Feel& getFeel() const noexcept { return feel; }

    /** Moves the value by a signed number of steps, inside one host gesture that stays open
        until no step has come for the step gesture time-out. */
    void stepBy (int steps, bool fine);

    /** True while a burst of wheel or key steps holds a host gesture open. */
    bool isStepGestureOpen() const noexcept { return stepGesture != nullptr; }

    /** x rounded to the next whole number in direction dir; a value on a whole number (within
        0.001) moves one whole step on. */
    static double roundStep (double x, int dir) noexcept;

    // juce::Component
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // juce::Slider
    void startedDragging() override;
    double snapValue (double attemptedValue, DragMode dragMode) override;

protected:
    // juce::Timer: closes the step gesture once steps have stopped coming.
    void timerCallback() override;

private:
    bool beginInteraction (bool closeStepGesture);
    void endStepGesture();
    bool isPlainLeftPress (const juce::MouseEvent&) const noexcept;
    double stepOnce (double value, double step, int dir);

    Context context;
    Modifiers modifiers;
    Feel feel;

    float wheelResidual = 0.0f;
    std::int64_t lastWheelTime = 0;
    juce::Point<float> dragPosition;
    juce::Point<float> lastMousePosition;
    bool fine = false;
    std::unique_ptr<juce::Slider::ScopedDragNotification> stepGesture;
    bool suppressGestureEnd = false;
    bool busy = false;
    bool inHandler = false;
    std::uint32_t lastStepTime = 0;
    std::int64_t lastWheelEventTime = 0;
    bool hasWheelEventTime = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeelSlider)
};
} // namespace tavik4::ui
