/*
 * Drives a feel slider with made-up mouse, wheel and key events and checks the value and the host
 * gestures that result. A test subclass fixes the size, the range and the starting value, and
 * hands the slider its modifiers and, where timing matters, a clock. Drags are compared with a
 * plain drag on a second slider, so no test needs the pixel-to-value mapping. The remaining tests
 * cover stepping, wheel residuals, gesture timing and snapping.
 */
#include "ui/kit/FeelSlider.h"

#include <gtest/gtest.h>

using tavik4::ui::FeelSlider;

namespace
{
/** A feel slider on a clock the test moves, with the host's modifiers chosen by the test. */
class TestSlider : public FeelSlider
{
public:
    // With no clock given the context keeps its own time source. A given clock must outlive the
    // slider, which reads it through the pointer.
    explicit TestSlider (bool proTools = false, std::uint32_t* clock = nullptr)
        : FeelSlider (makeContext (proTools, clock))
    {
        setSliderStyle (juce::Slider::LinearHorizontal);
        setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        setBounds (0, 0, 220, 24);
        setRange (0.0, 1.0);
        // Set silently, so the starting value reports no change.
        setValue (0.5, juce::dontSendNotification);
        setFeel (Feel {});
    }

    using FeelSlider::timerCallback;

private:
    // Static because it runs to build the base class argument, before the slider itself exists.
    static Context makeContext (bool proTools, std::uint32_t* clock)
    {
        Context c;
        c.modifiers = [proTools] { return FeelSlider::modifiersFor (proTools); };
        if (clock != nullptr)
            c.now = [clock] { return *clock; };
        return c;
    }
};

/** Counts the host gestures a slider reports. */
struct Gestures : juce::Slider::Listener
{
    int begun = 0, ended = 0, changes = 0;
    void sliderValueChanged (juce::Slider*) override { ++changes; }
    void sliderDragStarted (juce::Slider*) override { ++begun; }
    void sliderDragEnded (juce::Slider*) override { ++ended; }
};

// The point is halfway down the 24-pixel slider. The time stamp matters to the wheel tests, where
// it separates one event from a repeat.
juce::MouseEvent mouseAt (juce::Component& c, float x, juce::ModifierKeys mods, std::int64_t timeMs = 1000)
{
    const juce::Point<float> p (x, 12.0f);
    return { juce::Desktop::getInstance().getMainMouseSource(), p, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, juce::Time (timeMs), p, juce::Time (timeMs), 1, false };
}

const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
juce::ModifierKeys leftWith (int flags) { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | flags); }

// The smooth flag chooses between the two wheel behaviours tested below: whole notches or
// accumulated small movements.
juce::MouseWheelDetails wheel (float deltaY, bool smooth)
{
    juce::MouseWheelDetails w {};
    w.deltaX = 0.0f;
    w.deltaY = deltaY;
    w.isReversed = false;
    w.isSmooth = smooth;
    w.isInertial = false;
    return w;
}

class FeelSliderTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};

/** Presses at x0, drags to each x in turn with the given modifiers, and returns the value. */
double drag (FeelSlider& s, float x0, std::initializer_list<std::pair<float, juce::ModifierKeys>> moves)
{
    // The press is always a plain left click, so a modifier in the moves first arrives while the
    // drag is under way.
    s.mouseDown (mouseAt (s, x0, left));
    for (const auto& [x, mods] : moves)
        s.mouseDrag (mouseAt (s, x, mods));
    // Read before the release, so the result is the value that the last move gave.
    const auto value = s.getValue();
    // Releases where the pointer last was, or at the press point when there were no moves.
    s.mouseUp (mouseAt (s, moves.size() > 0 ? std::data (moves)[moves.size() - 1].first : x0, left));
    return value;
}
} // namespace

TEST_F (FeelSliderTest, ModifiersFollowTheHost)
{
    // Shift is normally fine and ctrl resets. In Pro Tools ctrl becomes the fine key, so reset
    // moves to alt.
    EXPECT_EQ (FeelSlider::modifiersFor (false).fine, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (FeelSlider::modifiersFor (false).reset, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (FeelSlider::modifiersFor (true).fine, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (FeelSlider::modifiersFor (true).reset, juce::ModifierKeys::altModifier);
}

TEST_F (FeelSliderTest, FineDragMovesAtATenthAndReleasingItDoesNotJump)
{
    TestSlider fine, plain;
    const auto shift = leftWith (juce::ModifierKeys::shiftModifier);

    const auto slowed = drag (fine, 60.0f, { { 160.0f, shift } });
    // 100 pixels at a tenth are 10, so the slowed drag to 160 must equal a plain drag to 70.
    const auto reference = drag (plain, 60.0f, { { 70.0f, left } });
    EXPECT_DOUBLE_EQ (slowed, reference);
    // A press with no moves gives the value at 60, so this rules out a fine drag that never moved.
    EXPECT_GT (slowed, drag (plain, 60.0f, {}));

    // Shift let go mid-drag: on at full speed from where the slowed pointer had got to.
    const auto resumed = drag (fine, 60.0f, { { 160.0f, shift }, { 180.0f, left } });
    // The last 20 pixels count in full from 70, which gives 90. A jump to the real pointer would
    // give the value at 180.
    EXPECT_DOUBLE_EQ (resumed, drag (plain, 60.0f, { { 70.0f, left }, { 90.0f, left } }));
}

TEST_F (FeelSliderTest, InProToolsTheFineModifierIsCtrl)
{
    TestSlider proTools (true), plain;
    const auto viaShift = drag (proTools, 60.0f, { { 160.0f, leftWith (juce::ModifierKeys::shiftModifier) } });
    // Shift means nothing special here, so the drag runs the full distance to 160.
    EXPECT_DOUBLE_EQ (viaShift, drag (plain, 60.0f, { { 160.0f, left } }));

    const auto viaCtrl = drag (proTools, 60.0f, { { 160.0f, leftWith (juce::ModifierKeys::ctrlModifier) } });
    EXPECT_DOUBLE_EQ (viaCtrl, drag (plain, 60.0f, { { 70.0f, left } }));
}

TEST_F (FeelSliderTest, ResetClickIsOneGestureAndShiftMakesItAFineDrag)
{
    TestSlider slider;
    FeelSlider::Feel feel;
    feel.resetValue = 0.25;
    slider.setFeel (feel);
    Gestures gestures;
    slider.addListener (&gestures);

    // Pressed far from the place of 0.25, so the value can only come from the reset and not from
    // the pointer.
    slider.mouseDown (mouseAt (slider, 200.0f, leftWith (juce::ModifierKeys::ctrlModifier)));
    slider.mouseUp (mouseAt (slider, 200.0f, left));
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.25);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);

    slider.mouseDown (mouseAt (slider, 60.0f, leftWith (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier)));
    // The reset left the value at 0.25, so any other value shows that shift overrode the reset and
    // the press acted as a drag.
    EXPECT_NE (slider.getValue(), 0.25);
    slider.mouseUp (mouseAt (slider, 60.0f, left));
    // The listener is declared after the slider and is destroyed first, so it has to be taken off
    // here.
    slider.removeListener (&gestures);
}

TEST_F (FeelSliderTest, StepTable)
{
    struct Case
    {
        // Selects the grid: 0 for proportions of the range, 1 for equal steps from the origin, 2
        // for powers of the step.
        int mode;
        double coarse, fine, origin, min, max, from;
        int steps;
        bool useFine;
        double expected;
    };
    // A step goes to the next grid line in its direction. Linear from 1.0 with origin 0.5 and step
    // 2 stands at 0.25 steps: up gives step 1, or 2.5, and down gives step 0, or 0.5. Ratio from 3
    // stands at log2 3 = 1.58, so up gives 2 squared, or 4. An origin of 0 acts as 1 in ratio
    // mode. A proportional step of 0 or a ratio of 1 leaves the value alone.
    const Case cases[] = {
        // proportional: on a step moves a whole step, between steps to the next grid point
        { 0, 0.05, 0.01, 0.0, 0.0, 1.0, 0.50, 1, false, 0.55 },
        { 0, 0.05, 0.01, 0.0, 0.0, 1.0, 0.52, 1, false, 0.55 },
        { 0, 0.05, 0.01, 0.0, 0.0, 1.0, 0.52, -1, false, 0.50 },
        { 0, 0.05, 0.01, 0.0, 0.0, 1.0, 0.50, 1, true, 0.51 },
        { 0, 0.05, 0.01, 0.0, 0.0, 1.0, 0.00, 3, false, 0.15 },
        { 0, 0.05, 0.01, 0.0, 0.0, 1.0, 0.98, 1, false, 1.00 },
        { 0, 0.0, 0.01, 0.0, 0.0, 1.0, 0.40, 1, false, 0.40 },
        // linear from an origin, clamped to the range
        { 1, 2.0, 0.5, 0.5, -10.0, 10.0, 0.5, 1, false, 2.5 },
        { 1, 2.0, 0.5, 0.5, -10.0, 10.0, 1.0, 1, false, 2.5 },
        { 1, 2.0, 0.5, 0.5, -10.0, 10.0, 1.0, -1, false, 0.5 },
        { 1, 2.0, 0.5, 0.5, -10.0, 10.0, 9.5, 1, false, 10.0 },
        { 1, 2.0, 0.5, 0.5, -10.0, 10.0, 1.0, -1, true, 0.5 },
        // ratio: powers of the step times the origin
        { 2, 2.0, 1.1, 1.0, 0.0, 100.0, 3.0, 1, false, 4.0 },
        { 2, 2.0, 1.1, 1.0, 0.0, 100.0, 4.0, 1, false, 8.0 },
        { 2, 2.0, 1.1, 1.0, 0.0, 100.0, 4.0, 2, false, 16.0 },
        { 2, 2.0, 1.1, 1.0, 0.0, 100.0, 64.0, 1, false, 100.0 },
        { 2, 2.0, 1.1, 1.0, 0.0, 100.0, 4.0, -1, false, 2.0 },
        { 2, 2.0, 1.1, 0.0, 0.0, 100.0, 0.0, 1, false, 1.0 / 524288.0 }, // from the 1e-6 floor: 2^-19
        { 2, 1.0, 1.1, 1.0, 0.0, 100.0, 5.0, 1, false, 5.0 },
    };

    for (const auto& c : cases)
    {
        // A new slider for each case, so no open gesture or value carries over.
        TestSlider slider;
        FeelSlider::Feel feel;
        feel.stepMode = c.mode;
        feel.coarseStep = c.coarse;
        feel.fineStep = c.fine;
        feel.stepOrigin = c.origin;
        slider.setFeel (feel);
        slider.setRange (c.min, c.max);
        slider.setValue (c.from, juce::dontSendNotification);
        slider.stepBy (c.steps, c.useFine);
        EXPECT_NEAR (slider.getValue(), c.expected, 1e-9) << "mode " << c.mode << " from " << c.from << " steps " << c.steps;
    }
}

TEST_F (FeelSliderTest, NotchedWheelStepsFormOneGestureThatEnds400msAfterTheLastStep)
{
    // Separate from the event time stamps: this clock decides when the gesture times out, while
    // the stamps tell wheel events apart.
    std::uint32_t clock = 10'000;
    TestSlider slider (false, &clock);
    slider.setValue (0.0, juce::dontSendNotification);
    Gestures gestures;
    slider.addListener (&gestures);

    for (int i = 0; i < 3; ++i)
    {
        clock += 30;
        // A notch counts as one step of 0.05, so three notches from 0 give 0.15.
        slider.mouseWheelMove (mouseAt (slider, 10.0f, {}, 5000 + i * 30), wheel (0.42f, false));
    }
    EXPECT_NEAR (slider.getValue(), 0.15, 1e-9);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_TRUE (slider.isStepGestureOpen());

    const auto lastStep = clock;
    clock = lastStep + 399;
    // Called by hand, so the timeout depends on the test's clock alone and not on a running
    // message loop.
    slider.timerCallback();
    EXPECT_TRUE (slider.isStepGestureOpen());
    EXPECT_EQ (gestures.ended, 0);

    // The limit is inclusive: open at 399 ms, closed at exactly 400.
    clock = lastStep + 400;
    slider.timerCallback();
    EXPECT_FALSE (slider.isStepGestureOpen());
    EXPECT_EQ (gestures.ended, 1);

    // A mouse press closes an open step gesture before its own drag begins: gestures never nest.
    slider.stepBy (1, false);
    EXPECT_EQ (gestures.begun, 2);
    slider.mouseDown (mouseAt (slider, 100.0f, left));
    // Both counts move on the one press: the step gesture ends as the second, and the drag begins
    // as the third.
    EXPECT_EQ (gestures.ended, 2);
    EXPECT_EQ (gestures.begun, 3);
    slider.mouseUp (mouseAt (slider, 100.0f, left));
    EXPECT_EQ (gestures.ended, 3);
    slider.removeListener (&gestures);
}

TEST_F (FeelSliderTest, SmoothWheelKeepsResidualsAndDropsThemOnReversalOrPause)
{
    TestSlider slider;
    slider.setValue (0.5, juce::dontSendNotification);
    std::int64_t t = 1000;
    // Each call moves the time stamp on, so no event is taken for a repeat, and returns the value
    // after it.
    auto scroll = [&] (float delta, std::int64_t gap = 10)
    {
        t += gap;
        slider.mouseWheelMove (mouseAt (slider, 10.0f, {}, t), wheel (delta, true));
        return slider.getValue();
    };

    EXPECT_NEAR (scroll (0.05f), 0.50, 1e-9);
    EXPECT_NEAR (scroll (0.05f), 0.55, 1e-9); // 0.1 makes one step of 0.06 and keeps 0.04
    EXPECT_NEAR (scroll (-0.04f), 0.55, 1e-9); // reversal drops the 0.04 instead of cancelling it
    // -0.04 twice makes -0.08, past one step of 0.06. Had the old 0.04 been cancelled against the
    // first, only -0.04 would stand here and nothing would move.
    EXPECT_NEAR (scroll (-0.04f), 0.50, 1e-9);

    EXPECT_NEAR (scroll (0.05f), 0.50, 1e-9);
    // Without the pause the two movements would add up to 0.1 and step already here.
    EXPECT_NEAR (scroll (0.05f, 600), 0.50, 1e-9); // more than 500 ms later the residual is gone
    EXPECT_NEAR (scroll (0.05f), 0.55, 1e-9);
}

TEST_F (FeelSliderTest, RepeatedWheelEventsWithOneTimeStampMoveOnce)
{
    TestSlider slider;
    slider.setValue (0.5, juce::dontSendNotification);
    // Three events with one stamp count as one notch: 0.55, not 0.65.
    for (int i = 0; i < 3; ++i)
        slider.mouseWheelMove (mouseAt (slider, 10.0f, {}, 4242), wheel (0.42f, false));
    EXPECT_NEAR (slider.getValue(), 0.55, 1e-9);

    // One millisecond later is enough to count as a new event, here a step back down.
    slider.mouseWheelMove (mouseAt (slider, 10.0f, {}, 4243), wheel (-0.42f, false));
    EXPECT_NEAR (slider.getValue(), 0.50, 1e-9);
}

TEST_F (FeelSliderTest, WheelAndKeysDoNothingWhenDisabledOrWithAButtonDown)
{
    TestSlider slider;
    // The left button is held in this event, so the wheel must not move the value.
    slider.mouseWheelMove (mouseAt (slider, 10.0f, left, 100), wheel (0.42f, false));
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);

    EXPECT_TRUE (slider.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_NEAR (slider.getValue(), 0.55, 1e-9);
    EXPECT_TRUE (slider.keyPressed (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0)));
    // Shift selects the fine step, so the left arrow takes off 0.01.
    EXPECT_NEAR (slider.getValue(), 0.54, 1e-9);
    // Returning false leaves the key unused, and JUCE can then offer it to other components.
    EXPECT_FALSE (slider.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (slider.keyPressed (juce::KeyPress ('a')));

    juce::Component parent;
    parent.addAndMakeVisible (slider);
    // Disables only the parent: a JUCE component counts as disabled when any of its parents is,
    // and stepping must respect that.
    parent.setEnabled (false);
    slider.stepBy (1, false);
    EXPECT_FALSE (slider.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_NEAR (slider.getValue(), 0.54, 1e-9);
    parent.removeChildComponent (&slider);
}

TEST_F (FeelSliderTest, SnapAndDetent)
{
    TestSlider slider;
    slider.setRange (0.0, 10.0);
    FeelSlider::Feel feel;
    feel.snapStep = 1.0;
    feel.snapTolerance = 0.15;
    slider.setFeel (feel);

    using DM = juce::Slider::DragMode;
    // 2.1 lies 0.1 from the grid point 2, within the tolerance of 0.15, while 2.3 lies 0.3 away
    // and stays free.
    EXPECT_DOUBLE_EQ (slider.snapValue (2.1, DM::absoluteDrag), 2.0);
    EXPECT_DOUBLE_EQ (slider.snapValue (2.3, DM::absoluteDrag), 2.3);
    EXPECT_DOUBLE_EQ (slider.snapValue (2.9, DM::velocityDrag), 3.0);
    // Values that do not come from a drag are left as they are.
    EXPECT_DOUBLE_EQ (slider.snapValue (2.1, DM::notDragging), 2.1);

    feel.detentValue = 5.5;
    feel.detentRadius = 0.3;
    slider.setFeel (feel);
    // 5.75 is 0.25 from the detent, inside its radius of 0.3. 5.9 is 0.4 away, so the grid takes
    // it to 6.
    EXPECT_DOUBLE_EQ (slider.snapValue (5.75, DM::absoluteDrag), 5.5);
    EXPECT_DOUBLE_EQ (slider.snapValue (5.9, DM::absoluteDrag), 6.0);

    // With the fine modifier held nothing snaps.
    slider.mouseDown (mouseAt (slider, 50.0f, leftWith (juce::ModifierKeys::shiftModifier)));
    // snapValue is not given the modifiers, so the slider has to remember them from the press
    // until the release.
    EXPECT_DOUBLE_EQ (slider.snapValue (2.1, DM::absoluteDrag), 2.1);
    slider.mouseUp (mouseAt (slider, 50.0f, left));
    EXPECT_DOUBLE_EQ (slider.snapValue (2.1, DM::absoluteDrag), 2.0);

    feel.snapStep = 0.0;
    slider.setFeel (feel);
    // A snap step of 0 turns the detent off too, although 5.75 is still within its radius.
    EXPECT_DOUBLE_EQ (slider.snapValue (5.75, DM::absoluteDrag), 5.75);
}

TEST_F (FeelSliderTest, RoundStep)
{
    EXPECT_DOUBLE_EQ (FeelSlider::roundStep (3.0, 1), 4.0);
    // So close to 3 counts as being on it, so a step down goes to 2. Plain rounding down would
    // stop at 3 and seem not to move.
    EXPECT_DOUBLE_EQ (FeelSlider::roundStep (3.0005, -1), 2.0);
    EXPECT_DOUBLE_EQ (FeelSlider::roundStep (3.2, 1), 4.0);
    EXPECT_DOUBLE_EQ (FeelSlider::roundStep (3.2, -1), 3.0);
    // Up means towards positive infinity, also below zero.
    EXPECT_DOUBLE_EQ (FeelSlider::roundStep (-2.5, 1), -2.0);
}
