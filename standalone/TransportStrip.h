#pragma once
#include "standalone/StemSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

namespace sennwick::standalone
{
/** The band under the stage: OPEN, BACK, PLAY, LOOP, the timeline with the play head and the
    loop region, the song's title and stem count, the two times and EXPORT MIX. It drives the
    session's transport and reads back its play head; OPEN and EXPORT MIX go
    to the player through the two callbacks. Laid out in a design 1440 units wide and drawn
    from the footer art at the display's physical resolution. Message thread only. */
class TransportStrip : public juce::Component,
                       public juce::TooltipClient,
                       private juce::Timer
{
public:
    enum Zone
    {
        none = -1,
        open = 0,
        back,
        play,
        loop,
        timeline,
        exportMix,
        zoneCount
    };

    /** A rectangle in design units (x, y, width, height). */
    struct DesignRect
    {
        float x, y, w, h;
        juce::Rectangle<float> rect() const { return { x, y, w, h }; }
    };

    static constexpr float kDesignWidth = 1440.0f;
    /** The zones, in index order. */
    static constexpr std::array<DesignRect, zoneCount> kDesignZones { {
        { 16, 13, 74, 30 }, { 339, 15, 26, 26 }, { 374, 10, 36, 36 },
        { 420, 13, 62, 30 }, { 566, 16, 676, 24 }, { 1328, 13, 96, 30 },
    } };
    static constexpr DesignRect kDesignTrack { 566, 25, 676, 6 };
    static constexpr DesignRect kDesignTitle { 116, 15, 202, 26 };
    static constexpr DesignRect kDesignElapsed { 494, 16, 58, 24 };
    static constexpr DesignRect kDesignTotal { 1256, 16, 58, 24 };
    static constexpr DesignRect kDesignFill { 564, 22, 680, 12 };
    /** The shortest loop region kept, in seconds. */
    static constexpr double kShortestLoop = 0.25;

    explicit TransportStrip (StemSession& session);
    ~TransportStrip() override;

    std::function<void()> onOpen;
    std::function<void()> onExport;

    /** Forgets the loop and takes the session's state again (after a load). */
    void setSession();
    /** The song's title and stem count, shown while stems are loaded. */
    void setSong (const juce::String& title, int stems);
    /** Plays or stops (nothing without a song). */
    void togglePlay();
    /** Whether the demo song can be opened; it changes OPEN's tooltip. */
    void setDemoAvailable (bool available);
    /** Whether the player has no running audio output device; the strip says so, and when the
        device goes away a song that was playing stops, as nothing moves its play head any more. */
    void setDeviceMissing (bool missing);

    /** The first zone whose rectangle holds the point, or none. */
    int zoneAt (juce::Point<float> position) const;
    /** The song position under x on the track. */
    std::int64_t sampleAtX (float x) const;
    /** Where a song position lies on the track. */
    float xAtSample (std::int64_t position) const;
    /** m:ss.t at the session's rate, rounded to tenths. */
    juce::String formatTime (std::int64_t position) const;
    static juce::String formatTime (std::int64_t position, double sampleRate);

    /** The pointer actions, as the mouse overrides hand them on; command lays a loop. */
    void press (juce::Point<float> position, bool command);
    void drag (juce::Point<float> position);
    void release (juce::Point<float> position);
    void doubleClick (juce::Point<float> position);

    juce::Rectangle<float> zoneBounds (int zone) const { return zones[(size_t) zone]; }
    juce::Rectangle<float> trackBounds() const { return track; }
    bool isLoopOn() const { return loopOn; }
    std::int64_t regionStart() const { return regionFrom; }
    std::int64_t regionEnd() const { return regionTo; }
    const juce::String& title() const { return songTitle; }
    int stems() const { return stemCount; }
    bool isDeviceMissing() const { return deviceMissing; }

    /** Where the play head is drawn: a seek not yet taken by the audio thread shows where it
        goes, else the session's play position. */
    std::int64_t shownPosition() const;

    /** The two lines of the title area and the elapsed time, as painted. */
    juce::String titleText() const;
    juce::String subtitleText() const;
    juce::String elapsedText() const;

    juce::String getTooltip() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    void timerCallback() override;
    void matchTimer();
    std::int64_t lastSample() const { return juce::jmax<std::int64_t> (session.getLength() - 1, 0); }
    std::int64_t shortestLoop() const { return (std::int64_t) (session.getSampleRate() * kShortestLoop); }
    void clearLoop();
    juce::Rectangle<float> scaled (DesignRect design) const;
    void drawKey (juce::Graphics& g, const juce::Image& key, DesignRect design, float pixelsPerUnit,
                  bool lit, bool hovered) const;
    void drawProgress (float pixelsPerUnit);

    StemSession& session;
    juce::String songTitle;
    int stemCount = 0;
    std::array<juce::Rectangle<float>, zoneCount> zones {};
    juce::Rectangle<float> track, titleArea, elapsedArea, totalArea;
    int hoverZone = none;
    int pressedZone = none;
    juce::Image footerImage, scratchImage;
    float cachedScale = 0;
    int cachedWidth = 0, cachedHeight = 0;
    bool loopOn = false;
    bool layingLoop = false;
    bool demoAvailable = false;
    bool deviceMissing = false;
    std::int64_t regionFrom = 0, regionTo = 0;
    std::int64_t lastPlayHead = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportStrip)
};
} // namespace sennwick::standalone
