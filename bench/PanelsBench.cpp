// The header bar's and the source rail's paint on a display frame: a frame where nothing
// changed (the composite and the texts), and a frame after one control's look changed (that
// control redrawn into the composite, then the same).
#include "core/support/StageTestHost.h" // the hand-driven member of the tests
#include "ui/editor/HeaderBar.h"
#include "ui/editor/SourceRail.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace sennwick;
using namespace sennwick::stage;

// Every getter returns a constant and the setters drop their argument, so nothing a panel reads
// through this view can differ from one frame to the next.
struct StillView final : ui::StageViewLink
{
    int getViewKind() const override { return ui::viewKind::stage; }
    void setViewKind (int) override {}
    bool getShowAllReflections() const override { return false; }
    void setShowAllReflections (bool) override {}
    // Holds a default readout rather than an empty optional, so a caller finds a value for
    // whichever source it asks about.
    std::optional<engine::EngineReadout> readoutOf (const Uuid&) const override { return engine::EngineReadout {}; }
};

/** A model over the own instance and three peers, with both panels at their design size. */
struct Panels
{
    // The order matters: the model is built on the member once the processor has joined, and both
    // panels are built on that model.
    Panels()
    {
        processor.join (transport, clock);
        // Each peer gets its own ids (n = 3 gives process 6003, member 203) but the same host
        // process as the transport.
        for (std::uint8_t n = 1; n <= 3; ++n)
        {
            MemberRecord r;
            Uuid u;
            u.bytes[0] = 0xc0;
            u.bytes[15] = n;
            r.setUuid (u);
            r.setProcessId (6000 + n);
            r.setMemberId (200 + n);
            r.setStartTime (clock.wall + n);
            r.setHostProcessId (transport.hostPid);
            r.setHostProcessStartTime (transport.hostStart);
            r.setFlags (MemberRecord::Flag::always | MemberRecord::Flag::stereoInput);
            r.setTrackName ("Track " + juce::String (n));
            r.setColour (0xffd04a40);
            r.setWidth (100.0f);
            r.setAir (100.0f);
            r.seal();
            peers::SnapshotEntry e;
            e.record = r;
            snapshot.push_back (e);
            // Overwritten on each pass, so the rail ends up on the last peer, n = 3.
            shown = u;
        }
        model = std::make_unique<StageModel> (
            *processor.member, [] (const Uuid&, const peers::Command&) { return peers::PostResult::delivered; },
            [this] (std::vector<peers::SnapshotEntry>& entries) { entries = snapshot; });
        header = std::make_unique<ui::HeaderBar> (*model, view);
        header->setBounds (0, 0, 1440, 78);
        header->refresh();
        rail = std::make_unique<ui::SourceRail> (*model, view);
        rail->setBounds (0, 0, 392, 696);
        rail->setSource (shown);
    }

    // Draws the component straight into the image, with no window or pending repaint needed.
    static void paint (juce::Component& c, juce::Image& target)
    {
        juce::Graphics g (target);
        c.paintEntireComponent (g, true);
    }

    // Members are destroyed in reverse order, so the panels go before the view and model they
    // refer to, and JUCE shuts down last.
    juce::ScopedJuceInitialiser_GUI gui;
    testing::ManualClock clock;
    testing::FakeTransport transport;
    testing::TestProcessor processor;
    std::vector<peers::SnapshotEntry> snapshot;
    std::unique_ptr<StageModel> model;
    StillView view;
    Uuid shown;
    std::unique_ptr<ui::HeaderBar> header;
    std::unique_ptr<ui::SourceRail> rail;
};

void headerFrame (benchmark::State& state)
{
    Panels panels;
    juce::Image target (juce::Image::ARGB, 1440, 78, true, juce::SoftwareImageType());
    // One paint before the loop keeps the first drawing out of the timing.
    Panels::paint (*panels.header, target);
    const bool changeSeat = state.range (0) != 0;
    float seat = 10.0f;
    for (auto _ : state)
    {
        if (changeSeat)
        {
            // Steps 11, 12 and so on up to 91, then back to 10, so consecutive frames never have
            // the same seat. The model change and the refresh are timed along with the paint.
            panels.model->setGlobal ("seat", seat = seat > 90.0f ? 10.0f : seat + 1.0f);
            panels.header->refresh();
        }
        Panels::paint (*panels.header, target);
    }
}
BENCHMARK (headerFrame)->Arg (0)->Arg (1)->ArgName ("seatMoved")->Unit (benchmark::kMicrosecond);

void railFrame (benchmark::State& state)
{
    Panels panels;
    juce::Image target (juce::Image::ARGB, 392, 696, true, juce::SoftwareImageType());
    Panels::paint (*panels.rail, target);
    const bool turnKnob = state.range (0) != 0;
    auto& knob = panels.rail->unit (5).knob;
    double value = -20.0;
    for (auto _ : state)
    {
        // Runs from -19.5 up to 10.5 in half steps, then restarts at -20, so the knob's value
        // differs on every frame. Without a notification its listeners are not called, which keeps
        // their work out of the figure.
        if (turnKnob)
            knob.setValue (value = value > 10.0 ? -20.0 : value + 0.5, juce::dontSendNotification);
        Panels::paint (*panels.rail, target);
    }
}
BENCHMARK (railFrame)->Arg (0)->Arg (1)->ArgName ("knobTurned")->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
