/*
 * Shows the pairs of stage sources that mask each other, as a small chip with a count or,
 * unfolded, as a list with a suggested move per row. refresh() asks the model at intervals and
 * rebuilds the rows, which painting, pointer handling and tooltips all read. A press remembers the
 * target and its move, and the release acts only if both still match. Painting puts a cached
 * picture of panel, lamps and meters under freshly drawn texts. The state has no lock, so
 * refreshing, toggling and pointer calls belong on the message thread.
 */
#include "ui/editor/CollisionDrawer.h"

#include "ui/kit/ArtFonts.h"
#include "ui/kit/GlowText.h"
#include "ui/kit/ImageEffects.h"
#include "ui/kit/ImageSets.h"

#include <cmath>

namespace sennwick::ui
{
namespace
{
constexpr float maskingThreshold = 0.25f;
// Counted in calls of refresh(), so the real interval depends on how often the owner calls it.
constexpr int workEvery = 6;
constexpr int listedRows = 4;

const juce::Colour lightText { 0xffece9f8 };
const juce::Colour midText { 0xffb4b0c6 };
const juce::Colour dimText { 0xff8c88a0 };
const juce::Colour highlight { 0xffe4e0ff };

// These go through fromUTF8 because a juce::String built from a plain char literal expects ASCII.
const juce::String times = juce::String::fromUTF8 ("\xc3\x97");
const juce::String dash = juce::String::fromUTF8 (" \xe2\x80\x94 ");

// Two absent moves count as the same. Positions are compared exactly, so even a tiny shift makes a
// different move.
bool sameMove (const std::optional<stage::MoveSuggestion>& a, const std::optional<stage::MoveSuggestion>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Both are known to be present or absent together here, so testing a alone guards both
    // dereferences.
    return ! a || (a->uuid == b->uuid && a->x == b->x && a->z == b->z && a->text == b->text);
}

// A source's lamp colour: its hue, saturation held to 0.3 .. 0.75, full brightness.
juce::Colour lampColour (juce::Colour colour)
{
    // The lower limit also gives a grey source some colour.
    return colour.withSaturation (juce::jlimit (0.3f, 0.75f, colour.getSaturation())).withBrightness (1.0f).withAlpha (1.0f);
}

// Rounds outwards so that partly covered edge pixels are included: at k = 1 a box from 10.2 to
// 15.2 becomes 10 to 16.
juce::Rectangle<int> pixelArea (float x, float y, float w, float h, float k)
{
    return juce::Rectangle<float> (x * k, y * k, w * k, h * k).getSmallestIntegerContainer();
}

// Adds a light image stretched over a design-unit box of the picture.
void addLight (juce::Image& picture, const juce::Image& light, float x, float y, float w, float h, float k,
               juce::Colour tint, float gain)
{
    if (! light.isValid())
        return;
    auto area = pixelArea (x, y, w, h, k);
    // Uses the unrounded box, so the light keeps its fractional position although the area is
    // whole pixels. A light 40 pixels wide over 18.8 units at k = 2 is scaled by 0.94.
    const auto transform = juce::AffineTransform::scale (w * k / (float) light.getWidth(), h * k / (float) light.getHeight())
                               .translated (x * k, y * k);
    art::drawImageTransformed (picture, area, light, transform, tint, gain);
}
} // namespace

// Builds a text that refresh() compares to tell whether the list changed. Scores enter in steps of
// 0.02, so 0.500 and 0.505 both give 25 and small jitter causes no repaint.
juce::String collisionRowsKey (const std::vector<CollisionEntry>& rows)
{
    juce::String key;
    for (const auto& row : rows)
    {
        key << row.firstName << "," << row.secondName << "," << (int) std::lround (row.pair.score * 50.0f) << ","
            << (int) row.firstColour.getARGB() << "," << (int) row.secondColour.getARGB();
        // The move is part of what the row shows: a new move must reach the screen before
        // APPLY can act on it.
        if (row.suggestion)
            key << "," << row.suggestion->uuid.toString() << "," << juce::String (row.suggestion->x, 6) << ","
                << juce::String (row.suggestion->z, 6) << "," << row.suggestion->text;
        key << ";";
    }
    return key;
}

CollisionDrawer::CollisionDrawer (stage::StageModel& stageModel, LinkTarget linkTarget)
    : model (stageModel), links (std::move (linkTarget))
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    setOpaque (false);
    // A click here leaves the keyboard where it was, so every shortcut keeps working.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

CollisionDrawer::~CollisionDrawer() = default;

// Worked out anew from the current bounds and the parent's width, so hit testing and painting
// follow a resize without stored state. Without a parent the scale is taken for width 0.
CollisionDrawerGeometry CollisionDrawer::geometry() const
{
    const auto* parent = getParentComponent();
    return drawerGeometry (getLocalBounds().toFloat(), drawerScale (parent != nullptr ? parent->getWidth() : 0));
}

// One flag per row in the same order, so a target index found with it is also an index into rows.
std::vector<bool> CollisionDrawer::rowsWithSuggestion() const
{
    std::vector<bool> has;
    for (const auto& row : rows)
        has.push_back (row.suggestion.has_value());
    return has;
}

// Returns true only if the shown rows or the pair count changed. Calls that skip the work return
// false.
bool CollisionDrawer::refresh()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const int n = refreshCount++;
    // The count starts at 0, so calls 0, 6, 12 and so on do the work. Setting refreshCount to 0
    // makes the very next call do it.
    if (n % workEvery != 0)
        return false;

    const auto pairs = model.collisions (maskingThreshold);
    std::vector<CollisionEntry> fresh;
    for (const auto& pair : pairs)
    {
        // The limit counts accepted rows, not pairs, so a pair whose source is no longer found
        // does not use up a place.
        if (fresh.size() >= (size_t) listedRows)
            break;
        const auto* first = model.findSource (pair.uuidA);
        const auto* second = model.findSource (pair.uuidB);
        if (first == nullptr || second == nullptr)
            continue;
        CollisionEntry row;
        row.pair = pair;
        row.firstName = stage::sourceLabel (*first);
        row.secondName = stage::sourceLabel (*second);
        row.firstColour = juce::Colour (first->colour);
        row.secondColour = juce::Colour (second->colour);
        // Moves are looked for only while the list is open, so rows gathered for the chip carry
        // none.
        if (open)
            if (auto move = model.suggestMove (pair.uuidA, pair.uuidB); move.present)
                row.suggestion = std::move (move);
        fresh.push_back (std::move (row));
    }

    // Both keys have to be taken before fresh is moved from. The count is compared on its own
    // because pairs beyond the listed rows can come and go without changing any row.
    const bool changed = collisionRowsKey (rows) != collisionRowsKey (fresh) || (int) pairs.size() != pairCount;
    rows = std::move (fresh);
    pairCount = (int) pairs.size();

    // Sent on each working pass while open, even if the rows are unchanged. Each link names the
    // pair's second source before its first.
    if (open && links)
    {
        std::vector<CollisionLink> list;
        for (const auto& row : rows)
            list.push_back ({ row.pair.score, row.pair.uuidB, row.pair.uuidA });
        links (std::move (list));
    }
    if (changed)
        repaint();
    return changed;
}

// Switches between chip and list. Asking for the present state does nothing, so onToggle fires
// only on a real change.
void CollisionDrawer::setOpen (bool shouldBeOpen)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (open == shouldBeOpen)
        return;
    open = shouldBeOpen;
    // Makes the refresh() below work at once, which gives a newly opened list its moves without
    // waiting for the next interval.
    refreshCount = 0;
    hover = drawerTarget::nothing;
    // Forgets a press begun in the other form, so its release cannot trigger a control of the new
    // one.
    pressed = drawerTarget::nothing;
    pressedMove.reset();
    // refresh() sends links only while open, so closing has to clear them here or the last ones
    // would remain with their receiver.
    if (! open && links)
        links ({});
    if (onToggle)
        onToggle();
    refresh();
    // Needed even if refresh() found the same rows, since the chip and the list look different.
    repaint();
}

//==============================================================================
juce::Rectangle<int> CollisionDrawer::targetArea (int target) const
{
    // Gives the area to repaint for a target. Row numbers from 0 up mean that row's APPLY; no
    // target gives an empty rectangle, which adds nothing to a union.
    const auto g = geometry();
    if (target >= 0)
        return g.apply (target).expanded (4.0f * g.scale).getSmallestIntegerContainer(); // with its glow
    if (target == drawerTarget::close)
        return g.close().expanded (1.0f).getSmallestIntegerContainer();
    if (target == drawerTarget::chip)
        return getLocalBounds();
    return {};
}

void CollisionDrawer::setHover (int newHover)
{
    if (newHover == hover)
        return;
    // Only the two controls change: a full repaint of the open drawer would redraw every text.
    const auto area = targetArea (hover).getUnion (targetArea (newHover));
    hover = newHover;
    repaint (area);
}

void CollisionDrawer::pointerMoved (juce::Point<float> position)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    setHover (drawerTargetAt (geometry(), open, rowsWithSuggestion(), position));
    setMouseCursor (hover != drawerTarget::nothing ? juce::MouseCursor::PointingHandCursor
                                                   : juce::MouseCursor::NormalCursor);
}

void CollisionDrawer::pointerLeft()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    setHover (drawerTarget::nothing);
}

// Only records what was pressed; the action waits for the release.
void CollisionDrawer::pointerPressed (juce::Point<float> position)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    pressed = drawerTargetAt (geometry(), open, rowsWithSuggestion(), position);
    pressedMove.reset();
    // A copy, because refresh() may replace the rows before the button is released.
    if (pressed >= 0)
        pressedMove = rows[(size_t) pressed].suggestion;
}

void CollisionDrawer::pointerReleased (juce::Point<float> position)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const int target = drawerTargetAt (geometry(), open, rowsWithSuggestion(), position);
    // Press and move are cleared before any decision, so each way out leaves no stale press
    // behind.
    const int wasPressed = std::exchange (pressed, drawerTarget::nothing);
    const auto move = std::exchange (pressedMove, std::nullopt);
    // Releasing on another target than the pressed one cancels the click.
    if (target == drawerTarget::nothing || target != wasPressed)
        return;

    if (target == drawerTarget::close)
        setOpen (false);
    else if (target == drawerTarget::chip)
        setOpen (true);
    else if (target >= 0)
    {
        // The row may have been rebuilt under the press: apply only the move it showed then.
        const auto& row = rows[(size_t) target];
        if (! sameMove (row.suggestion, move))
            return;
        model.applySuggestion (*row.suggestion);
        // Brings the result of the move to the screen now instead of up to five skipped calls
        // later. The row reference must not be used after this refresh, which replaces the rows.
        refreshCount = 0;
        refresh();
    }
}

juce::String CollisionDrawer::tooltipAt (juce::Point<float> position) const
{
    const auto g = geometry();
    if (! open)
        return containsPoint (g.panel, position)
                   ? "COLLISIONS" + dash + "tracks whose sound masks each other where they stand; click for who, where, "
                                           "and a move that clears it."
                   : juce::String();
    if (containsPoint (g.close(), position))
        return "CLOSE" + dash + "fold the list back to its chip.";
    for (size_t i = 0; i < rows.size(); ++i)
    {
        // Tested before the row itself, so the button's text wins where the two areas overlap.
        if (rows[i].suggestion && containsPoint (g.apply ((int) i), position))
            return "APPLY" + dash + "make this move (one undo step on the track that moves).";
        if (containsPoint (g.row ((int) i), position))
        {
            const auto band = maskingBandText (rows[i].pair.worstBand);
            return rows[i].firstName + " " + times + " " + rows[i].secondName + dash + "they mask each other around "
                 + band.value + " " + band.unit + " where they stand; the longer the lit run, the more.";
        }
    }
    return {};
}

void CollisionDrawer::mouseMove (const juce::MouseEvent& event) { pointerMoved (event.position); }
void CollisionDrawer::mouseExit (const juce::MouseEvent&) { pointerLeft(); }
void CollisionDrawer::mouseDown (const juce::MouseEvent& event) { pointerPressed (event.position); }
void CollisionDrawer::mouseUp (const juce::MouseEvent& event) { pointerReleased (event.position); }

// Points outside the panel do not count as this component, so clicks there reach what lies behind
// it.
bool CollisionDrawer::hitTest (int x, int y)
{
    return containsPoint (geometry().panel, { (float) x, (float) y });
}

juce::String CollisionDrawer::getTooltip()
{
    return tooltipAt (getMouseXYRelative().toFloat());
}

//==============================================================================
void CollisionDrawer::updatePicture (float p)
{
    const float s = geometry().scale;
    // Three scales meet here: p is physical pixels per component unit, s component units per
    // design unit, and k physical pixels per design unit. With p = 2 and s = 0.8, k is 1.6. Below,
    // t is the art's own pixels per design unit.
    const float k = p * s;
    const auto& set = art::deckArt (k);
    // Without the art the previous picture, if there is one, stays in use.
    if (! set.drawer.isValid() || ! set.chip.isValid())
        return;
    const float t = set.scale;

    const int pw = juce::roundToInt ((float) getWidth() * p), ph = juce::roundToInt ((float) getHeight() * p);
    if (pw <= 0 || ph <= 0)
        return;
    // Resampling is the costly step, so the unlit base is kept until the pixel size, the scale or
    // the open state changes.
    if (! base.isValid() || baseScale != p || baseWidth != pw || baseHeight != ph || baseOpen != open)
    {
        base = art::resampleImage (open ? set.drawer : set.chip, pw, ph);
        if (open)
        {
            // From art pixels to design units and on to physical pixels: a strip of 2000 pixels at
            // t = 2 is 1000 units, or 1600 pixels at k = 1.6.
            const int rw = juce::roundToInt ((float) set.rows.getWidth() / t * k);
            const int rh = juce::roundToInt ((float) set.rows.getHeight() / t * k);
            rowArt = set.rows.isValid() ? art::resampleImage (set.rows, rw, rh) : juce::Image();
            rowArtPlain = set.rowsNotAvailable.isValid() ? art::resampleImage (set.rowsNotAvailable, rw, rh) : juce::Image();
        }
        baseScale = p;
        baseWidth = pw;
        baseHeight = ph;
        baseOpen = open;
        // A new base makes the composed picture stale even if hover and rows are the same, so its
        // key is cleared.
        pictureKey = {};
    }

    // The key holds what the composed picture depends on. Names, bands and move texts are left out
    // because paintTexts() draws them on each paint.
    juce::String key (open ? "o" : "c");
    key << hover << ";" << pairCount << ";";
    // The folded chip shows none of the rows, so their changing scores compose nothing new.
    for (const auto& row : open ? rows : decltype (rows) {})
        key << (row.suggestion ? 1 : 0) << (int) std::lround (row.pair.score * 100.0f) << (int) row.firstColour.getARGB()
            << (int) row.secondColour.getARGB() << ";";
    if (key == pictureKey && picture.isValid())
        return;
    pictureKey = key;
    // A juce::Image assignment shares its pixels, so without a real copy the lamps would be drawn
    // into the base and pile up.
    picture = base.createCopy();

    if (open)
    {
        for (size_t n = 0; n < rows.size() && n < (size_t) listedRows; ++n)
        {
            const auto& row = rows[n];
            const float i = (float) n;
            // The row's middle in design units: rows are 34 high from 74 down, so row 0 has 91 and
            // row 1 has 125.
            const float G = (i + 0.5f) * 34.0f + 74.0f;

            const auto& strip = row.suggestion ? rowArt : rowArtPlain;
            if (strip.isValid())
            {
                // Both edges are rounded from the same row grid, so neighbouring slices meet
                // without a gap. At k = 1.6, row 0 ends at pixel 58 and row 1 runs from 58 to 112.
                const int top = juce::roundToInt ((34.0f * i + 2.0f) * k);
                const int bottom = juce::jmin (strip.getHeight(), juce::roundToInt ((34.0f * (i + 1.0f) + 2.0f) * k));
                if (bottom > top)
                {
                    juce::Graphics g (picture);
                    // Source and target have equal size, so the slice is copied without a second
                    // resampling.
                    g.drawImage (strip, juce::roundToInt (24.0f * k), juce::roundToInt (72.0f * k) + top,
                                 strip.getWidth(), bottom - top, 0, top, strip.getWidth(), bottom - top);
                }
            }

            addLight (picture, set.lamp, 49.0f - 9.4f, G - 9.4f, 18.8f, 18.8f, k, lampColour (row.firstColour), 1.0f);
            addLight (picture, set.lamp, 63.0f - 9.4f, G - 9.4f, 18.8f, 18.8f, k, lampColour (row.secondColour), 1.0f);

            // Scores above 1 fill the meter and no more.
            const float m = juce::jmin (1.0f, row.pair.score);
            if (m > 0.0f && set.meter.isValid())
            {
                // The meter lights m x 60 + 2 units from its left, with a soft edge of 2 units.
                auto lit = set.meter.createCopy();
                juce::Image::BitmapData data (lit, juce::Image::BitmapData::readWrite);
                for (int j = 0; j < data.width; ++j)
                {
                    // For m = 0.5 the edge lies at 32 units: full light up to 31, half at 32, none
                    // from 33 on.
                    const float f = juce::jlimit (0.0f, 1.0f, 0.5f * (60.0f * m + 2.0f - (float) j / t) + 0.5f);
                    for (int y = 0; y < data.height; ++y)
                    {
                        auto* px = data.getPixelPointer (j, y);
                        // Scales all bytes of the pixel alike, alpha included, so colours
                        // multiplied by alpha stay consistent.
                        for (int c = 0; c < data.pixelStride; ++c)
                            px[c] = (juce::uint8) juce::roundToInt ((float) px[c] * f);
                    }
                }
                addLight (picture, lit, 370.0f, G - 6.0f, 64.0f, 12.0f, k, highlight, 1.0f);
            }

            if (hover == (int) n && row.suggestion && set.apply.isValid())
            {
                juce::Graphics g (picture);
                g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                g.setOpacity (0.25f);
                g.drawImage (set.apply, juce::Rectangle<float> (981.0f * k, (G - 15.0f) * k, 82.0f * k, 30.0f * k));
            }
        }
        if (hover == drawerTarget::close)
        {
            const auto c = geometry().close();
            juce::Path area;
            // The close box is in component units, so it is scaled by p and not by k. The inset is
            // one unit per side, and the lower limit keeps the size from going negative at tiny
            // scales.
            area.addRectangle ((c.getX() + 1.0f) * p, (c.getY() + 1.0f) * p, juce::jmax (0.0f, 26.0f * s - 2.0f) * p,
                               juce::jmax (0.0f, 26.0f * s - 2.0f) * p);
            art::brightenArea (picture, area, 1.08f);
        }
    }
    else
    {
        // With pairs the lamp is lit and grows brighter under the pointer; without any it is dark
        // and shows a faint 0.3 on hover.
        float gain = 0.0f;
        if (pairCount > 0)
            gain = hover == drawerTarget::chip ? 1.3f : 1.0f;
        else if (hover == drawerTarget::chip)
            gain = 0.3f;
        if (gain > 0.0f)
            addLight (picture, set.chipLamp, 31.0f, 30.0f, 20.0f, 20.0f, k, highlight, gain);
    }
}

void CollisionDrawer::paint (juce::Graphics& g)
{
    // The picture is composed in physical pixels and drawn back at 1/p, so it stays sharp on dense
    // screens. Scales below 1 are composed at 1.
    const float p = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    updatePicture (p);
    if (picture.isValid())
        g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / p));
    paintTexts (g);
}

void CollisionDrawer::paintTexts (juce::Graphics& g) const
{
    const auto geo = geometry();
    const float s = geo.scale;
    const auto left = juce::Justification::centredLeft;

    if (! open)
    {
        const bool any = pairCount > 0;
        // The count covers all pairs the model reported, which can be more than the rows listed.
        art::glowText (g, juce::String (pairCount), art::valueFont (11.5f * s), any ? highlight : dimText, geo.chipCount(),
                       juce::Justification::centred, any ? 0.5f : 0.0f);
        return;
    }

    if (rows.empty())
    {
        // The message takes the height of two rows.
        const auto r = geo.row (0);
        art::glowText (g, "Nothing on this stage masks anything else where it stands.", art::captionFont (12.5f * s),
                       midText, r.withHeight (68.0f * s), left, 0.0f);
        return;
    }

    for (size_t n = 0; n < rows.size(); ++n)
    {
        const auto& row = rows[n];
        const auto r = geo.row ((int) n);
        const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

        // Columns take their width from the left, each limited to what is left, so a narrow drawer
        // shrinks the later ones to zero instead of giving them negative widths.
        const float c1 = juce::jmin (w, 236.0f * s);
        art::glowText (g, row.firstName + "  " + times + "  " + row.secondName, art::nameFont (12.5f * s), lightText,
                       { x + 30.0f * s, y, juce::jmax (0.0f, c1 - 30.0f * s), h }, left, 0.25f);

        const float c2 = juce::jmin (w - c1, 86.0f * s);
        const float a = x + c1;
        const auto band = maskingBandText (row.pair.worstBand);
        const auto valueFont = art::valueFont (13.0f * s);
        // The value is measured so that the unit follows right behind it, whatever its length.
        const float v = valueFont.getStringWidthFloat (band.value);
        art::glowText (g, band.value, valueFont, lightText, { a, y, juce::jmax (0.0f, v + 4.0f), h }, left, 0.3f);
        art::glowText (g, band.unit, art::captionFont (9.0f * s), dimText,
                       { a + v + 3.0f * s, y + s, juce::jmax (0.0f, c2 - v - 3.0f * s), h }, left, 0.0f);

        // No text goes into the third and fourth columns; the move text lies between them. With s
        // = 1 and w = 1000 it starts 408 from the row's left and is 502 wide.
        const float c3 = juce::jmin (w - c1 - c2, 72.0f * s);
        const float c4 = juce::jmin (w - c1 - c2 - c3, 90.0f * s);
        const float b = x + c1 + c2 + c3 + 14.0f * s;
        const juce::Rectangle<float> moveBox { b, y, juce::jmax (0.0f, w - c1 - c2 - c3 - c4 - 14.0f * s), h };
        if (row.suggestion)
            art::glowText (g, row.suggestion->text, art::captionFont (11.5f * s), midText, moveBox, left, 0.0f);
        else
            art::glowText (g, "No nearby place clears it.", art::captionFont (11.5f * s), dimText, moveBox, left, 0.0f);
    }
}
} // namespace sennwick::ui
