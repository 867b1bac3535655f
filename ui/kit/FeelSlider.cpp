/*
 * Turns pointer, wheel and key input into slider values. Drags feed juce::Slider a virtual pointer
 * position that moves more slowly in fine mode, and snapValue then adjusts the result. Wheel and
 * arrow keys meet in stepBy, which opens one host gesture for a burst of steps and leaves a timer
 * to close it. A press or a drag begun elsewhere closes that gesture first, so gestures do not
 * overlap; busy and inHandler keep listener callbacks from upsetting this order.
 */
#include "ui/kit/FeelSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace tavik4::ui
{
namespace
{
    constexpr float smoothWheelStep = 0.06f;
    constexpr float notchedWheelStep = 0.42f;
    constexpr std::int64_t wheelResidualLifetimeMs = 500;
    // Floor for the logarithm in ratio steps, which has no finite value at zero.
    constexpr double smallestRatioValue = 0.000001;
} // namespace

FeelSlider::Modifiers FeelSlider::modifiersFor (bool hostIsProTools) noexcept
{
    if (hostIsProTools)
        return { juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier };

    return { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier };
}

FeelSlider::Modifiers FeelSlider::dragModifiers()
{
    static const Modifiers decided = modifiersFor (juce::PluginHostType().isProTools());
    return decided;
}

FeelSlider::FeelSlider() : FeelSlider (Context {})
{
}

FeelSlider::FeelSlider (Context c) : context (std::move (c))
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (! context.now)
        context.now = [] { return (std::uint32_t) juce::Time::getMillisecondCounter(); };

    modifiers = context.modifiers ? context.modifiers() : dragModifiers();
}

FeelSlider::~FeelSlider()
{
    stopTimer();
    // Destroying the notification sends the drag end, so the host is not left with an open
    // gesture.
    stepGesture.reset();
}

void FeelSlider::setFeel (const Feel& newFeel)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    feel = newFeel;
    // Keeps the velocity settings but stops modifier keys from switching velocity mode on, which
    // would clash with the fine modifier.
    setVelocityModeParameters (getVelocitySensitivity(), getVelocityThreshold(), getVelocityOffset(),
                               false, juce::ModifierKeys::ctrlAltCommandModifiers);

    if (feel.resetOnDoubleClick)
        setDoubleClickReturnValue (true, feel.resetValue, juce::ModifierKeys::altModifier);
}

//==============================================================================
bool FeelSlider::beginInteraction (bool closeStepGesture)
{
    if (busy)
        return false;

    // Closing the gesture notifies listeners, which may call back into the slider; busy turns
    // those calls away.
    busy = true;
    if (closeStepGesture)
        endStepGesture();
    busy = false;

    // Asked last, because a listener may have disabled the slider meanwhile.
    return isEnabled();
}

void FeelSlider::endStepGesture()
{
    stopTimer();
    stepGesture.reset();
}

bool FeelSlider::isPlainLeftPress (const juce::MouseEvent& e) const noexcept
{
    return e.mods.isLeftButtonDown() && ! e.mods.isRightButtonDown();
}

//==============================================================================
void FeelSlider::mouseDown (const juce::MouseEvent& e)
{
    if (busy)
        return;

    if (! isPlainLeftPress (e))
    {
        endStepGesture();
        juce::Slider::mouseDown (e);
        return;
    }

    if (! beginInteraction (true))
        return;

    const juce::ScopedValueSetter<bool> handling (inHandler, true);

    // The match is exact: the reset modifier together with another one starts an ordinary drag.
    if (feel.resetOnDoubleClick && e.mods.withoutMouseButtons() == juce::ModifierKeys (modifiers.reset))
    {
        // The notification wraps the synchronous change, so listeners get drag start, value and
        // drag end in that order.
        const juce::Slider::ScopedDragNotification gesture (*this);
        setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
        return;
    }

    dragPosition = lastMousePosition = e.position;
    fine = e.mods.testFlags (modifiers.fine);
    juce::Slider::mouseDown (e);
}

void FeelSlider::mouseDrag (const juce::MouseEvent& e)
{
    fine = e.mods.testFlags (modifiers.fine);

    const auto factor = fine ? (float) feel.fineDragFactor : 1.0f;
    // Scaling each movement, not the total distance, avoids a jump when the modifier changes
    // mid-drag: 10 pixels at normal speed and 10 at factor 0.1 add up to 11.
    dragPosition += (e.position - lastMousePosition) * factor;
    lastMousePosition = e.position;

    if (isEnabled())
    {
        const juce::ScopedValueSetter<bool> handling (inHandler, true);
        juce::Slider::mouseDrag (e.withNewPosition (dragPosition));
    }
}

void FeelSlider::mouseUp (const juce::MouseEvent& e)
{
    {
        const juce::ScopedValueSetter<bool> handling (inHandler, true);
        // The release uses the virtual position too; the real one would undo the fine movement.
        juce::Slider::mouseUp (e.withNewPosition (dragPosition));
    }
    // Cleared only after the base class is done, because snapValue reads it.
    fine = false;
}

void FeelSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (busy)
        return;

    if (! isPlainLeftPress (e))
    {
        if (isEnabled())
            juce::Slider::mouseDoubleClick (e);
        return;
    }

    if (! beginInteraction (true))
        return;

    const juce::ScopedValueSetter<bool> handling (inHandler, true);
    juce::Slider::mouseDoubleClick (e);
}

//==============================================================================
double FeelSlider::snapValue (double attempted, DragMode dragMode)
{
    // Typed values, steps and fine drags keep their exact value.
    if (dragMode == notDragging || fine)
        return attempted;

    if (feel.snapStep <= 0.0)
        return attempted;

    // Tested before the grid, so the detent wins where both could capture the value.
    if (feel.detentRadius > 0.0 && std::abs (attempted - feel.detentValue) <= feel.detentRadius)
        return feel.detentValue;

    // With a grid of 1 and a tolerance of 0.15, 2.9 becomes 3 while 2.8 stays.
    const auto grid = std::round (attempted / feel.snapStep) * feel.snapStep;
    return std::abs (attempted - grid) <= feel.snapTolerance ? grid : attempted;
}

void FeelSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! (isEnabled() && isScrollWheelEnabled() && ! isTwoValue() && ! isThreeValue()))
    {
        juce::Slider::mouseWheelMove (e, wheel);
        return;
    }

    const auto time = e.eventTime.toMilliseconds();
    // An event with the same time stamp as the last is taken as a duplicate, which would otherwise
    // step twice.
    if (hasWheelEventTime && time == lastWheelEventTime)
        return;

    lastWheelEventTime = time;
    hasWheelEventTime = true;

    if (e.mods.isAnyMouseButtonDown() || getMaximum() <= getMinimum())
        return;

    // The stronger axis decides, with the sign of sideways movement turned round.
    auto amount = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    if (wheel.isReversed)
        amount = -amount;

    int steps = 0;
    if (amount != 0.0f)
    {
        if (time - lastWheelTime > wheelResidualLifetimeMs)
            wheelResidual = 0.0f;
        lastWheelTime = time;

        if (wheel.isSmooth)
        {
            // A leftover from the other direction is dropped, so a reversal responds at once.
            if (wheelResidual != 0.0f && (wheelResidual < 0.0f) != (amount < 0.0f))
                wheelResidual = 0.0f;

            const auto total = amount + wheelResidual;
            // The cast drops the fraction, which is carried over: 0.15 gives two steps and leaves
            // 0.03.
            steps = (int) (total / smoothWheelStep);
            wheelResidual = total - (float) steps * smoothWheelStep;
        }
        else
        {
            wheelResidual = 0.0f;
            // A notch gives at least one step: a delta of 0.1 makes one, 1.0 makes two.
            steps = std::max (1, (int) std::round (std::abs (amount) / notchedWheelStep)) * (amount < 0.0f ? -1 : 1);
        }
    }

    if (steps != 0)
    {
        // Closes an open text editor but keeps what was typed, so the steps start from that value.
        hideTextBox (false);
        stepBy (steps, e.mods.isShiftDown());
    }
    else if (stepGesture != nullptr)
    {
        // Movement too small for a step still keeps the gesture open.
        lastStepTime = context.now();
    }
}

bool FeelSlider::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    const auto mods = key.getModifiers();
    // Other modifier combinations are left for whoever handles the key next.
    if (! (mods == juce::ModifierKeys() || mods == juce::ModifierKeys (juce::ModifierKeys::shiftModifier)))
        return false;

    const bool shift = mods.isShiftDown();
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
    {
        stepBy (1, shift);
        return true;
    }

    if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
    {
        stepBy (-1, shift);
        return true;
    }

    return false;
}

//==============================================================================
double FeelSlider::roundStep (double x, int dir) noexcept
{
    // The tolerance absorbs floating-point error: 0.15 / 0.05 comes out just under 3, and a plain
    // ceil would give 3 again and not move.
    const auto r = std::round (x);
    if (std::abs (x - r) < 0.001)
        return r + dir;

    return dir > 0 ? std::ceil (x) : std::floor (x);
}

double FeelSlider::stepOnce (double v, double s, int dir)
{
    switch (feel.stepMode)
    {
        case 0:
        {
            if (s <= 0.0)
                return v;
            // Steps count slider travel, so skew is respected: from 0.52 with a step of 0.05, up
            // gives 0.55.
            const auto q = roundStep (valueToProportionOfLength (v) / s, dir) * s;
            return proportionOfLengthToValue (juce::jlimit (0.0, 1.0, q));
        }
        case 1:
        {
            if (s <= 0.0)
                return v;
            // With origin 0.5 and step 1, 2.7 goes up to 3.5.
            const auto stepped = roundStep ((v - feel.stepOrigin) / s, dir) * s + feel.stepOrigin;
            return juce::jlimit (getMinimum(), getMaximum(), stepped);
        }
        case 2:
        {
            // A ratio of exactly 1 has a logarithm of zero, which would be divided by below.
            if (s <= 1.0)
                return v;
            const auto base = feel.stepOrigin > 0.0 ? feel.stepOrigin : 1.0;
            // With base 100 and ratio 2, 250 lies at exponent 1.32, so up gives 400 and down 200.
            const auto exponent = roundStep (std::log (std::max (v, smallestRatioValue) / base) / std::log (s), dir);
            return juce::jlimit (getMinimum(), getMaximum(), std::pow (s, exponent) * base);
        }
        default:
            return v;
    }
}

void FeelSlider::stepBy (int steps, bool fineStep)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (busy || ! isEnabled())
        return;

    if (stepGesture == nullptr && ! beginInteraction (false))
        return;

    const juce::ScopedValueSetter<bool> handling (inHandler, true);

    lastStepTime = context.now();
    if (stepGesture == nullptr)
    {
        // Opening the notification calls startedDragging, which must not take it for a foreign
        // drag.
        const juce::ScopedValueSetter<bool> opening (suppressGestureEnd, true);
        stepGesture = std::make_unique<juce::Slider::ScopedDragNotification> (*this);
    }

    if (! isTimerRunning())
        startTimer (context.stepTimerIntervalMs);

    auto v = getValue();
    const int dir = steps > 0 ? 1 : -1;
    const auto s = fineStep ? feel.fineStep : feel.coarseStep;

    // The first step lands on the grid and later ones move along it; listeners see only the final
    // value.
    for (int i = 0; i < std::abs (steps); ++i)
        v = stepOnce (v, s, dir);

    setValue (v, juce::sendNotificationSync);
}

void FeelSlider::timerCallback()
{
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (context.now() - lastStepTime >= context.stepGestureTimeoutMs)
        endStepGesture();
}

void FeelSlider::startedDragging()
{
    if (! inHandler && ! suppressGestureEnd)
        endStepGesture();
}
} // namespace tavik4::ui
