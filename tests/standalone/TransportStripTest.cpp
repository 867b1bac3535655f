/*
 * Exercises the transport strip without an audio device: the tests press, drag and release at
 * points taken from the strip's own zones and track, then read the session's transport, the
 * strip's texts or its drawing. No render runs, so a seek stays pending in the transport until a
 * test takes it, and tests move the position themselves where the audio thread would. Sizes are
 * set first, since zones and track depend on the width. Many expectations go through sampleAtX,
 * because a point on the track does not hit every sample exactly.
 */
#include "standalone/TransportStrip.h"
#include "support/StemTestKit.h"
#include "ui/editor/support/PanelTestSupport.h"
#include "ui/editor/support/Shots.h"
#include "ui/kit/support/TooltipCard.h"

#include <gtest/gtest.h>

using namespace sennwick;
using namespace sennwick::standalone;
using namespace sennwick::standalone::testkit;

namespace
{
/** A strip at the design width over a song of one silent stem of a given length at 48 kHz (the
    strip reads only the song's length and rate and the session's transport). */
class TransportStripTest : public SessionTest
{
protected:
    void song (std::int64_t length)
    {
        // Removes the previous song, so that a test can call this again with another length.
        session.clear();
        juce::AudioBuffer<float> silence (1, (int) length);
        silence.clear();
        addStem (session, std::move (silence));
        // The 3 is only the number for the subtitle; the session has one stem.
        strip.setSong ("Song", 3);
    }

    juce::Point<float> atSample (std::int64_t position) const
    {
        // The result is a float point and may map back to a neighbouring sample, so tests compare
        // with sampleAtX of the point or with regionStart.
        return { strip.xAtSample (position), strip.trackBounds().getCentreY() };
    }

    juce::Point<float> centreOf (int zone) const { return strip.zoneBounds (zone).getCentre(); }

    void click (int zone)
    {
        // Press and release hit the same point, without the command key.
        strip.press (centreOf (zone), false);
        strip.release (centreOf (zone));
    }

    /** A command-drag on the timeline from sample a to sample b. */
    void layLoop (std::int64_t a, std::int64_t b)
    {
        strip.press (atSample (a), true);
        strip.drag (atSample (b));
        strip.release (atSample (b));
    }

    // The strip works on this session, so the session is declared first: it is built before the
    // strip and destroyed after it.
    StemSession session { nullptr, DemoSong::disabled() };
    TransportStrip strip { session };
};
} // namespace

TEST_F (TransportStripTest, ZonesScaleWithTheWidthAndHitTestHalfOpen)
{
    // Twice the design width, so every rectangle is doubled: OPEN, 74 wide at x 16 in the design,
    // is 148 wide at 32.
    strip.setSize (2880, 112);
    EXPECT_EQ (strip.zoneBounds (TransportStrip::open), juce::Rectangle<float> (32, 26, 148, 60));
    EXPECT_EQ (strip.zoneBounds (TransportStrip::exportMix), juce::Rectangle<float> (2656, 26, 192, 60));
    EXPECT_EQ (strip.trackBounds(), juce::Rectangle<float> (1132, 50, 1352, 12));

    strip.setSize (1440, 56);
    const struct
    {
        // A zone includes its left and top edges but not its right and bottom ones. OPEN ends at
        // 16 + 74 = 90, so 89.9 hits and 90 does not. The timeline zone reaches above and below
        // the thin track, from y 16 to 40.
        float x, y;
        int zone;
    } cases[] = {
        { 16, 13, TransportStrip::open },       { 89.9f, 42.9f, TransportStrip::open }, { 90, 20, TransportStrip::none },
        { 339, 15, TransportStrip::back },      { 392, 28, TransportStrip::play },      { 481, 20, TransportStrip::loop },
        { 566, 16, TransportStrip::timeline },  { 1241.9f, 39.9f, TransportStrip::timeline },
        { 1242, 30, TransportStrip::none },     { 1400, 30, TransportStrip::exportMix }, { 700, 5, TransportStrip::none },
    };
    for (const auto& c : cases)
        EXPECT_EQ (strip.zoneAt ({ c.x, c.y }), c.zone) << c.x << ", " << c.y;
}

TEST_F (TransportStripTest, TrackMapsSamplesBothWays)
{
    strip.setSize (1440, 56);
    EXPECT_EQ (strip.sampleAtX (800), 0) << "no song";
    // 48001 samples put the last one, 48000, on the track's right end. The track is 676 wide, so
    // 338 in is the middle, 24000.
    song (48001);
    EXPECT_EQ (strip.sampleAtX (566), 0);
    EXPECT_EQ (strip.sampleAtX (566 + 338), 24000);
    // Points beyond the track are held to the song's first and last sample.
    EXPECT_EQ (strip.sampleAtX (5000), 48000);
    EXPECT_EQ (strip.sampleAtX (0), 0);
    EXPECT_FLOAT_EQ (strip.xAtSample (48000), 1242.0f);
    song (1);
    // With one sample the span from first to last is 0, and the mapping must not divide by it.
    EXPECT_FLOAT_EQ (strip.xAtSample (0), 566.0f);
}

TEST_F (TransportStripTest, TimesRoundToTenthsBeforeSplittingMinutes)
{
    const struct
    {
        // Splitting before rounding would show 59.96 s as 0:60.0. Rounded to 600 tenths first, it
        // becomes 1:00.0.
        double seconds;
        const char* text;
    } cases[] = {
        { 0, "0:00.0" },   { 5, "0:05.0" },    { 9.94, "0:09.9" },  { 9.96, "0:10.0" },
        { 59.96, "1:00.0" }, { 62.5, "1:02.5" }, { 600, "10:00.0" }, { 719.99, "12:00.0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TransportStrip::formatTime ((std::int64_t) std::llround (c.seconds * 48000), 48000.0), c.text) << c.seconds;
    EXPECT_EQ (TransportStrip::formatTime (3, 0.0), "0:03.0") << "a rate of 0 counts as 1";
}

TEST_F (TransportStripTest, AQuarterSecondLoopStaysAndAShorterOneIsCleared)
{
    strip.setSize (1440, 56);
    song (48000 * 60);

    // Track positions are whole samples only at some x; lay the region by its samples.
    const auto start = strip.sampleAtX (800);
    // Finds an x that maps to exactly length samples past start. A pixel is about 4260 samples
    // here, but one float step near 800 is only about a quarter of a sample, so nextafter can
    // reach each one. The first loop goes up to the length and the second comes back if the start
    // was too far.
    auto endFor = [&] (std::int64_t length) {
        float x = strip.xAtSample (start + length);
        while (strip.sampleAtX (x) - start < length)
            x = std::nextafter (x, 1e9f);
        while (strip.sampleAtX (x) - start > length)
            x = std::nextafter (x, -1e9f);
        return x;
    };

    // A quarter of a second at 48 kHz, the shortest region that stays.
    const float x12000 = endFor (12000);
    ASSERT_EQ (strip.sampleAtX (x12000) - start, 12000);
    strip.press ({ 800, 28 }, true);
    strip.drag ({ x12000, 28 });
    strip.release ({ x12000, 28 });
    EXPECT_TRUE (strip.isLoopOn());
    EXPECT_EQ (session.getTransport().loop().start, start);
    EXPECT_EQ (session.getTransport().loop().end, start + 12000);
    EXPECT_EQ (session.getTransport().seekTarget(), start) << "the play head jumps to the loop's start";

    const float x11999 = endFor (11999);
    ASSERT_EQ (strip.sampleAtX (x11999) - start, 11999);
    strip.press ({ 800, 28 }, true);
    strip.drag ({ x11999, 28 });
    // The minimum is applied at release, so the region may be short while the drag goes on.
    EXPECT_TRUE (strip.isLoopOn()) << "on while it is laid";
    strip.release ({ x11999, 28 });
    EXPECT_FALSE (strip.isLoopOn());
    EXPECT_EQ (session.getTransport().loop().start, 0);
    EXPECT_EQ (session.getTransport().loop().end, 0);

    // LOOP does not bring the cleared short region back: it stays below the minimum.
    click (TransportStrip::loop);
    EXPECT_FALSE (strip.isLoopOn());
    EXPECT_EQ (session.getTransport().loop().end, 0);
}

TEST_F (TransportStripTest, LoopBackAndDoubleClick)
{
    strip.setSize (1440, 56);
    song (48000 * 10);
    layLoop (48000, 96000);
    ASSERT_TRUE (strip.isLoopOn());
    // Read back from the strip, since the point pressed may not map to 48000 exactly.
    const auto from = strip.regionStart();

    click (TransportStrip::back);
    EXPECT_EQ (session.getTransport().seekTarget(), from) << "BACK goes to the loop's start";

    // Seeks on the press already, unlike the buttons, which wait for the release.
    strip.press (atSample (300000), false);
    EXPECT_EQ (session.getTransport().seekTarget(), strip.sampleAtX (atSample (300000).x)) << "a click seeks at once";
    strip.release (atSample (300000));
    EXPECT_TRUE (strip.isLoopOn()) << "and keeps the loop";

    // Switching LOOP off keeps the region in the strip, and the next click puts it back into the
    // transport.
    click (TransportStrip::loop);
    EXPECT_FALSE (strip.isLoopOn());
    click (TransportStrip::loop);
    EXPECT_TRUE (strip.isLoopOn()) << "the remembered region comes back";
    EXPECT_EQ (session.getTransport().loop().start, from);

    strip.doubleClick (atSample (10));
    EXPECT_FALSE (strip.isLoopOn());
    click (TransportStrip::loop);
    EXPECT_FALSE (strip.isLoopOn()) << "a double-click forgot the region";

    click (TransportStrip::back);
    // With no region left, BACK goes to the start of the song.
    EXPECT_EQ (session.getTransport().seekTarget(), 0);
}

TEST_F (TransportStripTest, ControlsActOnReleaseOverTheSameZoneAndOnlyWithASong)
{
    strip.setSize (1440, 56);
    int exports = 0, opens = 0;
    strip.onExport = [&] { ++exports; };
    strip.onOpen = [&] { ++opens; };

    // All three are clicked before any song is set, and only OPEN may act.
    click (TransportStrip::play);
    click (TransportStrip::exportMix);
    click (TransportStrip::open);
    EXPECT_FALSE (session.getTransport().isPlaying());
    EXPECT_EQ (exports, 0);
    EXPECT_EQ (opens, 1) << "OPEN works without a song";
    EXPECT_EQ (strip.titleText(), "No stems yet");
    EXPECT_EQ (strip.subtitleText(), "DROP A FOLDER ON THE WINDOW");

    song (1000);
    strip.press (centreOf (TransportStrip::play), false);
    strip.release (centreOf (TransportStrip::loop));
    EXPECT_FALSE (session.getTransport().isPlaying()) << "press on PLAY, release on LOOP";
    click (TransportStrip::play);
    EXPECT_TRUE (session.getTransport().isPlaying());
    click (TransportStrip::exportMix);
    EXPECT_EQ (exports, 1);
    EXPECT_EQ (strip.titleText(), "Song");
    EXPECT_EQ (strip.subtitleText(), "3 STEMS ON THE STAGE");

    strip.setDeviceMissing (true);
    EXPECT_TRUE (strip.subtitleText().startsWith ("NO OUTPUT DEVICE"));

    song (1);
    // 500 to the right is still on the track, which ends 676 from its start, but the song has just
    // sample 0 to seek to.
    strip.press (atSample (0).translated (500, 0), false);
    EXPECT_EQ (session.getTransport().seekTarget(), 0) << "a song of one sample seeks to 0";
}

TEST_F (TransportStripTest, ASeekWhileStoppedShowsAtOnceWhereItGoes)
{
    strip.setSize (1440, 56);
    song (48000 * 50);
    // Takes the audio thread's part: the song stands at 5 s with no seek pending.
    session.getTransport().setPosition (48000 * 5);
    const auto before = testsupport::drawOffScreen (strip, juce::Colours::black, "strip-before-seek.png", 2.0f);
    EXPECT_EQ (strip.elapsedText(), "0:05.0");

    // A click at 30 s while stopped: the audio thread has not taken the seek yet.
    const auto target = atSample (48000 * 30);
    strip.press (target, false);
    strip.release (target);
    const auto seek = session.getTransport().seekTarget();
    ASSERT_GE (seek, 0);
    EXPECT_EQ (session.getTransport().position(), 48000 * 5);
    // While a seek is pending the strip shows its target, although the transport's position is
    // still the old one.
    EXPECT_EQ (strip.shownPosition(), seek);
    EXPECT_EQ (strip.elapsedText(), "0:30.0");
    const auto pending = testsupport::drawOffScreen (strip, juce::Colours::black, "strip-after-seek.png", 2.0f);
    const auto moved = ui::testing::differingArea (before, pending);
    // The images are drawn at scale 2, so design coordinates are doubled. The changed area has to
    // reach from left of the old head to right of the new one.
    EXPECT_LT (moved.getX(), juce::roundToInt (strip.xAtSample (48000 * 5) * 2.0f)) << "the old head goes";
    EXPECT_GT (moved.getRight(), juce::roundToInt (target.x * 2.0f)) << "the new one shows";

    // The audio thread takes it: nothing on screen changes.
    session.getTransport().setPosition (session.getTransport().takeSeek());
    const auto taken = testsupport::drawOffScreen (strip, juce::Colours::black, "strip-seek-taken.png", 2.0f);
    EXPECT_TRUE (ui::testing::differingArea (pending, taken).isEmpty());
}

TEST_F (TransportStripTest, ADeviceGoingAwayStopsTheSongAndOnlyThat)
{
    strip.setSize (1440, 56);
    song (48000 * 10);
    strip.setDeviceMissing (true);
    // The device was already missing before PLAY, so there is no change that could stop the song.
    click (TransportStrip::play);
    ASSERT_TRUE (session.getTransport().isPlaying()) << "PLAY works without a device, as it does at start";
    strip.setDeviceMissing (true);
    EXPECT_TRUE (session.getTransport().isPlaying()) << "a device still missing changes nothing";

    strip.setDeviceMissing (false);
    EXPECT_TRUE (session.getTransport().isPlaying());
    // Only the step from present to missing stops the song, which is why the device had to come
    // back first.
    strip.setDeviceMissing (true);
    EXPECT_FALSE (session.getTransport().isPlaying()) << "the device went away";
    EXPECT_TRUE (strip.subtitleText().startsWith ("NO OUTPUT DEVICE"));
}

TEST_F (TransportStripTest, RestingControlsAreDrawnAndTheLoopBandLightsTheTrack)
{
    strip.setSize (1440, 56);
    song (48000 * 50);
    const auto plain = testsupport::drawOffScreen (strip, juce::Colours::black, "strip-rest.png", 2.0f);
    layLoop (48000 * 10, 48000 * 20);
    // Inside the loop, so the second image has both the loop band and the progress in it.
    session.getTransport().setPosition (48000 * 15);
    click (TransportStrip::play);
    const auto lit = testsupport::drawOffScreen (strip, juce::Colours::black, "strip-loop-playing.png", 2.0f);

    // Mean brightness over an area given in design coordinates, doubled to match the images.
    // Dividing by the size makes areas of different sizes comparable.
    const auto brightness = [] (const juce::Image& image, juce::Rectangle<float> design) {
        float sum = 0;
        const auto area = (design * 2.0f).toNearestInt();
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt (x, y).getBrightness();
        return sum / (float) area.getWidth() / (float) area.getHeight();
    };
    // A strip of plain background, the reference for controls at rest. The margin of 0.02 keeps
    // slight drawing differences from counting as drawn.
    const auto background = brightness (plain, { 200, 45, 100, 6 });
    EXPECT_GT (brightness (plain, strip.zoneBounds (TransportStrip::open)), background + 0.02f) << "OPEN at rest";
    EXPECT_GT (brightness (plain, strip.zoneBounds (TransportStrip::back)), background + 0.02f) << "BACK at rest";
    // Starts at 16 s, inside the loop and about 13 pixels past the head at 15 s, so the head
    // itself does not brighten it.
    const auto band = juce::Rectangle<float> (strip.xAtSample (48000 * 16), 22, 10, 2);
    EXPECT_GT (brightness (lit, band), brightness (plain, band)) << "loop band and progress over the track";
}

TEST_F (TransportStripTest, TooltipsSayCtrlAndShowWhole)
{
    strip.setSize (1440, 56);
    song (48000 * 10);
    juce::StringArray texts;
    // Both states go into one list without duplicates: one text for each zone and a second one for
    // OPEN.
    for (const bool demo : { false, true })
    {
        strip.setDemoAvailable (demo);
        for (int zone = 0; zone < TransportStrip::zoneCount; ++zone)
        {
            // The tooltip follows the zone under the mouse, so each zone is hovered before its
            // text is read.
            strip.mouseMove (ui::testing::mouseAt (strip, centreOf (zone), {}));
            texts.addIfNotAlreadyThere (strip.getTooltip());
        }
    }
    EXPECT_EQ (texts.size(), TransportStrip::zoneCount + 1) << "OPEN names Ctrl-D while the demo song is there";
    strip.mouseMove (ui::testing::mouseAt (strip, centreOf (TransportStrip::timeline), {}));
    EXPECT_TRUE (strip.getTooltip().contains ("Ctrl-drag lays a loop region")) << strip.getTooltip();
    testsupport::expectTooltipsFit (texts, "tooltip-strip");
}
