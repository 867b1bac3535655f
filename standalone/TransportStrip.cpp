/*
 * Turns pointer actions on the band into seeks, loop regions and play changes on the session's
 * transport, and paints the result. Layout happens in resized(), which scales the design
 * rectangles to component pixels; hit tests and painting both read those. A key acts on release,
 * while the timeline reacts from the press on. The loop lives in two places, the region fields
 * here and the transport's own copy, so the code that switches it updates both. While the song
 * plays, a timer watches the play head and repaints the part that moves. Painting composes an
 * image at physical resolution and then puts the text over it.
 */
#include "standalone/TransportStrip.h"

#include "ui/kit/ArtFonts.h"
#include "ui/kit/GlowText.h"
#include "ui/kit/ImageEffects.h"
#include "ui/kit/ImageSets.h"

#include <cmath>

namespace sennwick::standalone
{
namespace
{
// About 30 ticks a second.
constexpr int kTimerMs = 33;
constexpr juce::uint32 kBackground = 0xff06070a;

// The base image carries each key at this strength; drawKey() later lays the same art over it, at
// 0.2 for hover or 1.0 for lit.
constexpr float kRestingKeyOpacity = 0.55f;
constexpr float kRestingWellOpacity = 0.6f;
constexpr float kProgressLight = 0.3f;
const juce::Colour kGlyphColour { 0xffb9b5d0 };

float physicalScale (juce::Graphics& g)
{
    // Never below 1, so paint() can divide by it, and a display scaled below 1 still gets one
    // image pixel per component pixel.
    return juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
}

/** The resting faces of the controls, drawn once into the strip's base image at p image
    pixels per unit: the footer art is the bare band, and the keys' art is their lit face. */
void drawRestingFaces (juce::Image& base, const ui::art::FooterArt& art, float p)
{
    juce::Graphics g (base);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The art is stretched over the zone plus 3 units on each side. drawKey() uses the same
    // margin, and the two must agree or a lit face would not land on its resting one. Missing art
    // leaves the bare band.
    const auto key = [&] (const juce::Image& image, TransportStrip::DesignRect zone, float opacity) {
        if (! image.isValid())
            return;
        g.setOpacity (opacity);
        g.drawImage (image, zone.rect().expanded (3.0f) * p, juce::RectanglePlacement::stretchToFit);
    };
    key (art.keyOpen, TransportStrip::kDesignZones[TransportStrip::open], kRestingKeyOpacity);
    key (art.keyLoop, TransportStrip::kDesignZones[TransportStrip::loop], kRestingKeyOpacity);
    key (art.keyExport, TransportStrip::kDesignZones[TransportStrip::exportMix], kRestingKeyOpacity);
    key (art.play, TransportStrip::kDesignZones[TransportStrip::play], kRestingKeyOpacity);
    key (art.time, { TransportStrip::kDesignFill.x, TransportStrip::kDesignFill.y + 3.0f, TransportStrip::kDesignFill.w - 6.0f,
                     TransportStrip::kDesignFill.h - 6.0f },
         kRestingWellOpacity);
    g.setOpacity (1.0f);

    // BACK: a round button with a bar and a triangle pointing to the start.
    const auto body = TransportStrip::kDesignZones[TransportStrip::back].rect().reduced (1.0f) * p;
    g.setColour (juce::Colour (0xff07080d).withAlpha (0.85f));
    g.fillEllipse (body);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.22f), body.getCentreX(), body.getY(),
                                             juce::Colours::white.withAlpha (0.04f), body.getCentreX(), body.getBottom(), false));
    g.drawEllipse (body.reduced (0.4f * p), 0.8f * p);
    const auto c = body.getCentre();
    // The glyph is laid out in design units around the origin, then scaled and moved to the
    // button's centre. The bar spans x -4.5 to -2.9 and the triangle's tip points at it from -2.4.
    juce::Path glyph;
    glyph.addRectangle (-4.5f, -4.0f, 1.6f, 8.0f);
    glyph.addTriangle (4.0f, -4.0f, 4.0f, 4.0f, -2.4f, 0.0f);
    glyph.applyTransform (juce::AffineTransform::scale (p).translated (c));
    g.setColour (kGlyphColour);
    g.fillPath (glyph);
}
} // namespace

// The session is held by reference and must outlive the strip. Construction already touches it:
// setSession() clears the transport's loop.
TransportStrip::TransportStrip (StemSession& s) : session (s)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    setOpaque (true);
    // A click here leaves the keyboard where it was, so every shortcut keeps working.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setSession();
}

TransportStrip::~TransportStrip()
{
    // Stops the ticks before the members that timerCallback() reads are destroyed.
    stopTimer();
}

void TransportStrip::setSession()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    loopOn = false;
    // Both ends go back to 0, so the LOOP key has no old region to bring back in the new song.
    regionFrom = regionTo = 0;
    session.getTransport().clearLoop();
    // No shown position is negative, so -1 makes the next tick see a change and repaint.
    lastPlayHead = -1;
    matchTimer();
    repaint();
}

void TransportStrip::setSong (const juce::String& title, int stems)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    songTitle = title;
    stemCount = stems;
    setSession();
    repaint();
}

void TransportStrip::togglePlay()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (session.getLength() <= 0)
        return;
    auto& transport = session.getTransport();
    transport.setPlaying (! transport.isPlaying());
    // Has to follow setPlaying(), because the timer is set from the flag just stored.
    matchTimer();
    repaint();
}

void TransportStrip::setDemoAvailable (bool available)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (std::exchange (demoAvailable, available) != available)
        repaint();
}

void TransportStrip::setDeviceMissing (bool missing)
{
    // A repeated report of the same state ends at the exchange. When the device comes back the
    // song stays stopped until play is asked for again.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (std::exchange (deviceMissing, missing) == missing)
        return;
    // The device went away: nothing moves the play head any more, so the song stops.
    auto& transport = session.getTransport();
    if (missing && transport.isPlaying())
    {
        transport.setPlaying (false);
        matchTimer();
    }
    repaint();
}

void TransportStrip::matchTimer()
{
    // The timer follows the playing flag only when this is called, so a change of the flag made in
    // this class needs a call after it. Starting a timer that already runs just restarts its
    // interval.
    if (session.getTransport().isPlaying())
        startTimer (kTimerMs);
    else
        stopTimer();
}

void TransportStrip::clearLoop()
{
    // regionFrom and regionTo are left as they are, which lets the LOOP key switch the same region
    // on again.
    loopOn = false;
    session.getTransport().clearLoop();
}

int TransportStrip::zoneAt (juce::Point<float> p) const
{
    // Left and top edges belong to a zone, right and bottom edges do not: at a width of 1440, BACK
    // holds x from 339 up to but not including 365. Before the first layout all zones are empty
    // and nothing is hit.
    for (int z = 0; z < zoneCount; ++z)
    {
        const auto& r = zones[(size_t) z];
        if (p.x >= r.getX() && p.y >= r.getY() && p.x < r.getRight() && p.y < r.getBottom())
            return z;
    }
    return none;
}

std::int64_t TransportStrip::sampleAtX (float x) const
{
    if (session.getLength() <= 0 || track.getWidth() <= 0)
        return 0;
    // The track's left edge is sample 0 and its right edge the last sample; x beyond either end is
    // clamped. With 1001 samples and a track from 566 to 1242, x = 904 gives t = 0.5 and sample
    // 500.
    const double t = juce::jlimit (0.0, 1.0, (double) (x - track.getX()) / (double) track.getWidth());
    return (std::int64_t) ((double) (session.getLength() - 1) * t);
}

float TransportStrip::xAtSample (std::int64_t position) const
{
    // The inverse of sampleAtX(). A song of one sample or none would divide by zero or less, so it
    // maps to the left edge. The position itself is not clamped.
    if (session.getLength() <= 1)
        return track.getX();
    return track.getX() + (float) ((double) position / (double) (session.getLength() - 1)) * track.getWidth();
}

juce::String TransportStrip::formatTime (std::int64_t position) const
{
    return formatTime (position, session.getSampleRate());
}

juce::String TransportStrip::formatTime (std::int64_t position, double sampleRate)
{
    // Rounded to tenths before minutes and seconds are split, so 59.96 s reads 1:00.0.
    const double seconds = (double) juce::jmax<std::int64_t> (position, 0) / juce::jmax (sampleRate, 1.0);
    // For 75.3 s this is 753 tenths: 1 minute with 153 left, which reads 1:15.3. Less than 100
    // left means under ten seconds, hence the padding zero. A negative position counts as 0, and a
    // rate below 1 counts as 1, which avoids a division by zero.
    const auto tenths = (std::int64_t) std::llround (seconds * 10.0);
    const auto minutes = tenths / 600;
    const auto rest = tenths - minutes * 600;
    return juce::String (minutes) + ":" + (rest < 100 ? "0" : "") + juce::String (rest / 10) + "." + juce::String (rest % 10);
}

//==============================================================================================
void TransportStrip::press (juce::Point<float> position, bool command)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    pressedZone = zoneAt (position);
    if (pressedZone == timeline && session.getLength() > 0)
    {
        layingLoop = command;
        if (! layingLoop)
        {
            session.getTransport().seek (juce::jlimit<std::int64_t> (0, lastSample(), sampleAtX (position.x)));
            lastPlayHead = -1;
        }
        else
        {
            // The anchor of a new region. The transport keeps its old loop until the first drag,
            // and a press let go without dragging leaves an empty region, which release() clears.
            regionFrom = regionTo = sampleAtX (position.x);
        }
    }
    repaint();
}

void TransportStrip::drag (juce::Point<float> position)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (pressedZone != timeline || session.getLength() < 1)
        return;

    if (layingLoop)
    {
        regionTo = sampleAtX (position.x);
        // regionFrom stays at the anchor, so regionTo may lie before it until release() sorts
        // them. The transport gets them in order: an anchor at 48000 dragged back to 24000 sets
        // the loop 24000 to 48000.
        const auto lo = juce::jmin (regionFrom, regionTo), hi = juce::jmax (regionFrom, regionTo);
        loopOn = hi > lo;
        session.getTransport().setLoop (lo, hi);
    }
    else
    {
        // A newer seek replaces one the render has not taken yet, so a fast drag does not queue up
        // positions.
        session.getTransport().seek (juce::jlimit<std::int64_t> (0, lastSample(), sampleAtX (position.x)));
    }
    repaint();
}

void TransportStrip::release (juce::Point<float> position)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    const int p = std::exchange (pressedZone, (int) none);

    if (layingLoop)
    {
        layingLoop = false;
        if (regionTo < regionFrom)
            std::swap (regionFrom, regionTo);
        // At 48000 Hz the shortest loop is 12000 samples, so a region from 20000 to 30000 is
        // dropped. Its ends stay in the fields, which is why the LOOP key repeats the length test.
        // A region that is kept moves the play head to its start.
        if (regionTo - regionFrom < shortestLoop())
            clearLoop();
        else
            session.getTransport().seek (juce::jlimit<std::int64_t> (0, lastSample(), regionFrom));
    }

    // Sliding off a key before letting go cancels it. OPEN works without a song; the other keys
    // need one, and for PLAY togglePlay() makes that test.
    if (p != none && zoneAt (position) == p)
    {
        switch (p)
        {
            case open:
                if (onOpen)
                    onOpen();
                break;
            case back:
                if (session.getLength() > 0)
                {
                    // With a loop on, BACK goes to the region's start, held within the song;
                    // otherwise to sample 0. The playing state does not change.
                    std::int64_t target = 0;
                    if (loopOn && regionFrom >= 0)
                        target = juce::jmin (regionFrom, lastSample());
                    session.getTransport().seek (target);
                    lastPlayHead = -1;
                }
                break;
            case play:
                togglePlay();
                break;
            case loop:
                if (session.getLength() > 0)
                {
                    if (loopOn)
                        clearLoop();
                    // A region cleared for being too short stays too short to loop.
                    else if (regionTo - regionFrom >= juce::jmax<std::int64_t> (shortestLoop(), 1))
                    {
                        // The floor of 1 in the test above matters when the sample rate is 0: the
                        // shortest loop is then 0 samples, and a region never laid, 0 to 0, would
                        // pass.
                        loopOn = true;
                        session.getTransport().setLoop (regionFrom, regionTo);
                    }
                }
                break;
            case exportMix:
                if (session.getLength() > 0 && onExport)
                    onExport();
                break;
            default:
                break;
        }
    }
    repaint();
}

void TransportStrip::doubleClick (juce::Point<float> position)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (zoneAt (position) != timeline)
        return;
    // Zeroing the ends is what sets this apart from switching the loop off: the LOOP key has
    // nothing left to restore. The presses of the double-click reach press() as well, so the play
    // head also moves.
    regionFrom = regionTo = 0;
    clearLoop();
    repaint();
}

void TransportStrip::mouseMove (const juce::MouseEvent& e)
{
    // Repaints when the pointer crosses into another zone, not on each move. getTooltip() reads
    // the same field.
    if (const int z = zoneAt (e.position); z != hoverZone)
    {
        hoverZone = z;
        repaint();
    }
}

void TransportStrip::mouseExit (const juce::MouseEvent&)
{
    if (hoverZone != none)
    {
        hoverZone = none;
        repaint();
    }
}

void TransportStrip::mouseDown (const juce::MouseEvent& e)
{
    // In JUCE the command modifier is Ctrl on Windows and Linux and the Command key on macOS.
    press (e.position, e.mods.isCommandDown());
}

void TransportStrip::mouseDrag (const juce::MouseEvent& e)
{
    drag (e.position);
}

void TransportStrip::mouseUp (const juce::MouseEvent& e)
{
    release (e.position);
}

void TransportStrip::mouseDoubleClick (const juce::MouseEvent& e)
{
    doubleClick (e.position);
}

void TransportStrip::timerCallback()
{
    const auto head = shownPosition();
    if (head == lastPlayHead)
        return;
    lastPlayHead = head;

    const float s = (float) getWidth() / kDesignWidth;
    auto area = track.isEmpty() ? elapsedArea : elapsedArea.isEmpty() ? track : track.getUnion (elapsedArea);
    // The play head's cap reaches 7 units to each side of the head and 7 above and below the
    // track, so 12 units cover it at both ends of the track. The elapsed time is in the same area
    // because it changes with the head.
    area = area.expanded (12.0f * s);
    const auto pixels = area.getSmallestIntegerContainer().getIntersection (getLocalBounds());
    if (! pixels.isEmpty())
        repaint (pixels);
}

//==============================================================================================
juce::String TransportStrip::getTooltip()
{
    switch (hoverZone)
    {
        case open:
            return demoAvailable ? juce::String::fromUTF8 ("OPEN \xe2\x80\x94 a folder of stems, or drop one on the window. Ctrl-D opens the demo song.")
                                 : juce::String::fromUTF8 ("OPEN \xe2\x80\x94 a folder of stems; every stem takes its place on one stage. Or drop the folder on the window.");
        case back: return juce::String::fromUTF8 ("BACK \xe2\x80\x94 to the start of the song, or of the loop.");
        case play: return juce::String::fromUTF8 ("PLAY \xe2\x80\x94 play or stop the song; Space does the same.");
        case loop: return juce::String::fromUTF8 ("LOOP \xe2\x80\x94 play the region you laid on the timeline over and over; without one the whole song loops.");
        case timeline: return juce::String::fromUTF8 ("TIMELINE \xe2\x80\x94 click or drag to move the playhead; Ctrl-drag lays a loop region, double-click clears it.");
        case exportMix: return juce::String::fromUTF8 ("EXPORT MIX \xe2\x80\x94 the whole song as a 24-bit WAV, exactly what you hear.");
        default: return {};
    }
}

std::int64_t TransportStrip::shownPosition() const
{
    // Stopped, the strip repaints only on the mouse's actions, and a seek is taken on the
    // device's next block: the target is drawn at once rather than the place it leaves.
    const auto& transport = session.getTransport();
    // A seek to 0 is a real one, so the test is for -1, the transport's mark for no seek.
    if (const auto seek = transport.seekTarget(); seek >= 0)
        return seek;
    return transport.position();
}

juce::String TransportStrip::elapsedText() const
{
    return formatTime (session.getLength() > 0 ? shownPosition() : 0);
}

juce::String TransportStrip::titleText() const
{
    return session.getLength() > 0 ? songTitle : juce::String ("No stems yet");
}

juce::String TransportStrip::subtitleText() const
{
    // A missing device replaces the whole line with a shorter one: a single stem reads 1 STEM ON
    // THE STAGE with a device, and 1 STEM after the notice without one.
    juce::String text;
    if (session.getLength() > 0)
        text = juce::String (stemCount) + (stemCount == 1 ? " STEM ON THE STAGE" : " STEMS ON THE STAGE");
    else
        text = "DROP A FOLDER ON THE WINDOW";
    // Without a device nothing is heard; say so where the eye reads the song's state.
    if (deviceMissing)
        text = juce::String::fromUTF8 ("NO OUTPUT DEVICE \xc2\xb7 ") + (session.getLength() > 0 ? juce::String (stemCount) + (stemCount == 1 ? " STEM" : " STEMS") : juce::String ("DROP A FOLDER"));
    return text;
}

juce::Rectangle<float> TransportStrip::scaled (DesignRect design) const
{
    // The width alone sets the scale, for heights too, so shapes keep their proportions. At 720
    // wide the PLAY zone 374, 10, 36, 36 becomes 187, 5, 18, 18.
    const float s = (float) getWidth() / kDesignWidth;
    return { design.x * s, design.y * s, design.w * s, design.h * s };
}

void TransportStrip::resized()
{
    for (size_t z = 0; z < zones.size(); ++z)
        zones[z] = scaled (kDesignZones[z]);
    track = scaled (kDesignTrack);
    titleArea = scaled (kDesignTitle);
    elapsedArea = scaled (kDesignElapsed);
    totalArea = scaled (kDesignTotal);
    // An invalid scratch image makes the next paint() rebuild both cached images.
    scratchImage = {};
}

void TransportStrip::drawKey (juce::Graphics& g, const juce::Image& key, DesignRect design, float pixelsPerUnit,
                              bool lit, bool hovered) const
{
    // The resting face is already in the base image, so a key neither lit nor hovered needs no
    // drawing. Lit wins over hovered.
    if ((! lit && ! hovered) || ! key.isValid())
        return;
    const auto area = design.rect().expanded (3.0f) * pixelsPerUnit;
    g.setOpacity (lit ? 1.0f : 0.2f);
    g.drawImage (key, area, juce::RectanglePlacement::stretchToFit);
    g.setOpacity (1.0f);
}

void TransportStrip::drawProgress (float pixelsPerUnit)
{
    const auto& art = ui::art::footerArt (pixelsPerUnit);
    if (! art.time.isValid())
        return;

    const float s = (float) getWidth() / kDesignWidth;
    // Back from component pixels to design units, the measure the ramp and the cap below work in.
    const float head = xAtSample (shownPosition()) / s;
    const float artScale = art.scale;

    // The fill ends at the play head with a soft edge two units wide. The well's art is dark
    // glass, so its shape (alpha), not its colour, is the light that is added.
    auto light = art.time.convertedToFormat (juce::Image::ARGB);
    // The conversion may hand back the cached art itself when it is ARGB already. Without a copy
    // of its own, the loop below would write into the art that later paints use.
    light.duplicateIfShared();
    {
        juce::Image::BitmapData pixels (light, juce::Image::BitmapData::readWrite);
        for (int i = 0; i < pixels.width; ++i)
        {
            // The column is turned into design units and compared with the head: full light (0.3)
            // from one unit before it, half (0.15) at it, none from one unit after it.
            const float k = kProgressLight
                            * juce::jlimit (0.0f, 1.0f, (head - ((float) i / artScale + kDesignFill.x)) * 0.5f + 0.5f);
            for (int y = 0; y < pixels.height; ++y)
            {
                auto* px = pixels.getPixelPointer (i, y);
                const auto level = (juce::uint8) std::lround ((float) px[3] * k);
                // Four equal bytes are white in premultiplied form, so the pixel carries light and
                // coverage at once. An alpha of 200 at full light gives 60.
                px[0] = px[1] = px[2] = px[3] = level;
            }
        }
    }

    const float p = pixelsPerUnit;
    auto area = (kDesignFill.rect() * p).getSmallestIntegerContainer();
    // Art pixels are first scaled to image pixels, then moved to the well's corner.
    ui::art::drawImageTransformed (scratchImage, area, light,
                               juce::AffineTransform::scale (p / artScale).translated (kDesignFill.x * p, kDesignFill.y * p),
                               juce::Colour (0xffe4e0ffu), 1.0f);

    if (const auto& cap = ui::art::headerArt (p).cap; cap.isValid())
    {
        juce::Graphics g (scratchImage);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Centred on the head, 14 units wide, and on the track's middle line at y = 28. Drawn
        // after the fill so that it lies on top of the soft edge.
        g.drawImage (cap, { (head - 7.0f) * p, 18.0f * p, 14.0f * p, 20.0f * p }, juce::RectanglePlacement::stretchToFit);
    }
}

void TransportStrip::paint (juce::Graphics& g)
{
    const float u = physicalScale (g);
    const float s = (float) getWidth() / kDesignWidth;
    // Three scales meet here: u is image pixels per component pixel, s component pixels per design
    // unit, and p image pixels per design unit. At 720 wide on a display with scale 2 they are 2,
    // 0.5 and 1.
    const float p = u * s;
    const auto& art = ui::art::footerArt (p);

    g.fillAll (juce::Colour (kBackground));
    if (! art.footer.isValid())
        return;

    const int pw = juce::roundToInt ((float) getWidth() * u), ph = juce::roundToInt ((float) getHeight() * u);
    // Resampling the footer and drawing the resting faces happens when the size or the display
    // scale changes, not on each tick. Both images are made together, so their sizes match.
    if (! footerImage.isValid() || ! scratchImage.isValid() || u != cachedScale || pw != cachedWidth || ph != cachedHeight)
    {
        footerImage = ui::art::resampleImage (art.footer, juce::jmax (1, pw), juce::jmax (1, ph));
        drawRestingFaces (footerImage, art, p);
        // A software image keeps its pixels in main memory, where effects can work on them
        // directly.
        scratchImage = juce::Image (juce::Image::ARGB, footerImage.getWidth(), footerImage.getHeight(), true, juce::SoftwareImageType());
        cachedScale = u;
        cachedWidth = pw;
        cachedHeight = ph;
    }

    const bool withStems = session.getLength() > 0;
    {
        // The inner scope ends this context before later steps open the same image themselves.
        juce::Graphics sg (scratchImage);
        sg.setColour (juce::Colours::black);
        sg.drawImageAt (footerImage, 0, 0);
        sg.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        drawKey (sg, art.keyOpen, kDesignZones[open], p, false, hoverZone == open);
        // LOOP and EXPORT light up under the pointer only with a song, as they do nothing without
        // one. PLAY shows the playing state and has no hover light.
        drawKey (sg, art.keyLoop, kDesignZones[loop], p, loopOn, withStems && hoverZone == loop);
        drawKey (sg, art.keyExport, kDesignZones[exportMix], p, false, withStems && hoverZone == exportMix);
        drawKey (sg, art.play, kDesignZones[play], p, session.getTransport().isPlaying(), false);

        if (withStems && loopOn && regionFrom < regionTo)
        {
            // xAtSample() answers in component pixels, hence u, while the fixed heights are design
            // units, hence p.
            const float x0 = xAtSample (regionFrom) * u, x1 = xAtSample (regionTo) * u;
            sg.setColour (juce::Colour (0x2eaba3ddu));
            sg.fillRoundedRectangle ({ x0, 21.0f * p, x1 - x0, 14.0f * p }, 3.0f * p);
        }
    }

    // The timeline is left out: its answer to a press is the moving play head or region.
    if (pressedZone != none && pressedZone != timeline)
    {
        juce::Path shape;
        shape.addRoundedRectangle (zones[(size_t) pressedZone].reduced (2.0f * s) * u, 4.0f * p);
        ui::art::brightenArea (scratchImage, shape, 0.85f);
    }

    if (withStems)
        drawProgress (p);

    // The image is in physical pixels, so it is shrunk by the same factor it was made larger by.
    g.drawImageTransformed (scratchImage, juce::AffineTransform::scale (1.0f / u));

    // Text goes straight to the component's context rather than the image, so its areas scale by s
    // alone.
    const auto area = [s] (float x, float y, float w, float h) { return juce::Rectangle<float> { x * s, y * s, w * s, h * s }; };
    ui::art::glowText (g, titleText(), ui::art::nameFont (12.5f * s), juce::Colour (withStems ? 0xffece9f8u : 0xff8c88a0u),
                   area (116, 15, 202, 13), juce::Justification::bottomLeft, withStems ? 0.3f : 0.0f);
    ui::art::glowText (g, subtitleText(), ui::art::captionFont (7.8f * s).withExtraKerningFactor (0.08f), juce::Colour (0xff8c88a0u),
                   area (116, 30, 202, 11), juce::Justification::topLeft, 0.0f);
    ui::art::glowText (g, elapsedText(), ui::art::valueFont (11.5f * s),
                   juce::Colour (withStems ? 0xffece9f8u : 0xff6e6a80u), elapsedArea, juce::Justification::centred,
                   withStems ? 0.35f : 0.0f);
    ui::art::glowText (g, formatTime (session.getLength()), ui::art::valueFont (11.5f * s), juce::Colour (withStems ? 0xff8c88a0u : 0xff6e6a80u),
                   totalArea, juce::Justification::centred, 0.0f);
}
} // namespace sennwick::standalone
