#include "ui/editor/support/PanelTestSupport.h"
#include "ui/editor/HeaderBar.h"
#include "ui/editor/RailArt.h"
#include "ui/editor/SourceRail.h"
#include "ui/kit/support/TooltipCard.h"

#include "core/stage/TrackRoles.h"
#include "core/support/StageModelFixture.h"

using namespace sennwick;
using namespace sennwick::stage;
using namespace sennwick::stage::testing;
using namespace sennwick::ui;
using namespace sennwick::ui::testing;

namespace
{
constexpr int width = 0, erTrim = 3, tailTrim = 4, output = 5;

class SourceRailTest : private GuiFirst, public StageModelFixture
{
protected:
    /** Peer 1 "Lead Vocal" (stereo, red), peer 2 "Bass DI" (mono, grey), peer 3 "Kick" (blue). */
    void addPeers()
    {
        struct Peer
        {
            const char* name;
            std::uint32_t colour;
            std::uint8_t role;
            bool stereo;
        };
        const Peer peers[] { { "Lead Vocal", 0xffe0403a, 0, true }, { "Bass DI", 0xff8a8a8c, 7, false },
                             { "Kick", 0xff3a6fe0, 2, true } };
        std::uint8_t n = 1;
        for (const auto& p : peers)
        {
            auto r = peerRecord (n);
            r.setTrackName (p.name);
            r.setColour (p.colour);
            r.setRoleIndex (p.role);
            r.setFlags (MemberRecord::Flag::always | (p.stereo ? MemberRecord::Flag::stereoInput : 0u));
            r.setGlobal (7, -3.0f); // output
            r.setErTrim (2.5f);
            r.setAim (20.0f);
            r.seal();
            addPeer (r);
            ++n;
        }
    }

    SourceRail& rail (std::uint8_t shown = 1)
    {
        if (sourceRail == nullptr)
        {
            sourceRail = std::make_unique<SourceRail> (model(), view);
            sourceRail->setBounds (0, 0, 392, 696);
            sourceRail->setSource (uuidNumber (shown));
            takePosted();
        }
        return *sourceRail;
    }

    /** Types a text into a knob's box and commits it as Return would. */
    void typeInto (int knob, const juce::String& text)
    {
        auto& box = rail().unit (knob).box;
        box.beginEdit();
        box.getEditor().setText (text, juce::dontSendNotification);
        box.endEdit (true);
    }

    const Source& shown() { return *model().findSource (rail().getSource()); }

    FakeStageView view;
    std::unique_ptr<SourceRail> sourceRail;
};
} // namespace

TEST_F (SourceRailTest, ShowsTheSelectedSource)
{
    addPeers();
    engine::EngineReadout readout;
    readout.distance = 4.25;
    readout.azimuthDeg = -12.5;
    readout.drrDb = 3.0;
    readout.firstReflectionMs = 7.5;
    view.readouts[uuidNumber (1)] = readout;

    auto& r = rail();
    EXPECT_FLOAT_EQ ((float) r.unit (output).knob.getValue(), -3.0f);
    EXPECT_FLOAT_EQ ((float) r.unit (erTrim).knob.getValue(), 2.5f);
    EXPECT_EQ (r.unit (output).box.textFunction(), "-3.0 dB");
    EXPECT_EQ (r.unit (erTrim).knob.getTextFromValue (2.5), "+2.5 dB");
    EXPECT_TRUE (r.unit (width).knob.isEnabled());
    EXPECT_EQ (r.unit (width).box.getTitle(), "width value");
    EXPECT_TRUE (r.unit (tailTrim).box.getTooltip().endsWith (" Click the value to type one."));

    saveShot (paintToImage (r), "rail");
    const auto large = paintToImage (r, 2.0f);
    saveShot (large, "rail@2x");
    saveShot (large.getClippedImage ({ 40, 380, 700, 320 }).rescaled (1400, 640), "rail@2x-knobs");

    r.getLevelLockKey().onClick();
    r.getSoloKey().onClick();
    saveShot (paintToImage (r, 2.0f).getClippedImage ({ 100, 1120, 600, 160 }), "rail@2x-keys");

    // A mono source disables WIDTH and its box, which reads MONO; a click does not open it.
    r.setSource (uuidNumber (2));
    EXPECT_FALSE (r.unit (width).knob.isEnabled());
    EXPECT_FALSE (r.unit (width).box.isEnabled());
    EXPECT_EQ (r.unit (width).box.textFunction(), "MONO");
    r.unit (width).box.beginEdit();
    EXPECT_FALSE (r.unit (width).box.isEditing());
    saveShot (paintToImage (r), "rail-mono");
}

TEST_F (SourceRailTest, OneUndoStepPerKnobGesture)
{
    addPeers();
    auto& r = rail();
    auto& knob = r.unit (output).knob;
    const auto steps = model().getUndoList().size();

    knob.onDragStart();
    knob.setValue (-2.0, juce::sendNotificationSync);
    knob.setValue (1.5, juce::sendNotificationSync);
    knob.onDragEnd();
    ASSERT_EQ (model().getUndoList().size(), steps + 1);
    EXPECT_EQ (model().getUndoList().back().name, "Change output");
    EXPECT_NEAR (shown().globals[MemberRecord::Global::output], 1.5f, 1e-4f);
    const auto sent = takePosted();
    ASSERT_GE (sent.size(), 4u); // begin, two values, end
    EXPECT_EQ (sent.front().type, commandType::beginTouch);
    EXPECT_EQ (sent.back().type, commandType::endTouch);

    // A double-click returns OUTPUT to 0 dB as one more step.
    knob.mouseDoubleClick (mouseAt (knob, { 40.0f, 40.0f }, juce::ModifierKeys::leftButtonModifier, 2));
    ASSERT_EQ (model().getUndoList().size(), steps + 2);
    EXPECT_EQ (model().getUndoList().back().name, "Change output");
    EXPECT_NEAR (shown().globals[MemberRecord::Global::output], 0.0f, 1e-4f);

    // A burst of wheel steps is one gesture, closed a while after the last step.
    knob.stepBy (1, false);
    knob.stepBy (1, false);
    knob.stepBy (1, false);
    EXPECT_TRUE (model().getParameterDrag().active);
    const auto deadline = juce::Time::getMillisecondCounter() + 3000;
    while (model().getParameterDrag().active && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (model().getParameterDrag().active) << "the wheel gesture did not close within 3 s";
    EXPECT_FALSE (knob.isStepGestureOpen());
    ASSERT_EQ (model().getUndoList().size(), steps + 3);
    EXPECT_NEAR (shown().globals[MemberRecord::Global::output], 12.0f, 1e-4f); // 0 dB up three 5 dB steps, held at the +12 dB top

    // Showing another source mid-drag commits that drag first.
    knob.onDragStart();
    knob.setValue (4.0, juce::sendNotificationSync);
    r.setSource (uuidNumber (3));
    EXPECT_FALSE (model().getParameterDrag().active);
    EXPECT_EQ (model().getUndoList().size(), steps + 4);
    EXPECT_NEAR (model().findSource (uuidNumber (1))->globals[MemberRecord::Global::output], 4.0f, 1e-4f);
}

TEST_F (SourceRailTest, OneUndoStepPerTypedValue)
{
    addPeers();
    auto& r = rail();
    const auto steps = model().getUndoList().size();

    typeInto (output, "off");
    ASSERT_EQ (model().getUndoList().size(), steps + 1);
    EXPECT_EQ (model().getUndoList().back().name, "OUTPUT");
    EXPECT_NEAR (shown().globals[MemberRecord::Global::output], -24.0f, 1e-4f);
    EXPECT_EQ (r.unit (output).box.textFunction(), "-24.0 dB");
    EXPECT_FALSE (r.unit (output).box.isEditing());

    typeInto (erTrim, "12 dB");
    EXPECT_NEAR (shown().erTrim, 6.0f, 1e-4f);
    EXPECT_EQ (r.unit (erTrim).box.textFunction(), "+6.0 dB");

    typeInto (tailTrim, "-inf");
    EXPECT_EQ (r.unit (tailTrim).box.textFunction(), "OFF");
    EXPECT_EQ (model().getUndoList().size(), steps + 3);

    // The text already shown: closes, no step.
    typeInto (erTrim, "+6.0 dB");
    EXPECT_EQ (model().getUndoList().size(), steps + 3);
    EXPECT_FALSE (r.unit (erTrim).box.isEditing());

    // Not a value: nothing applied, the box keeps the text as typed.
    takePosted();
    typeInto (output, "abc");
    EXPECT_EQ (model().getUndoList().size(), steps + 3);
    EXPECT_TRUE (takePosted().empty());
    EXPECT_NEAR (shown().globals[MemberRecord::Global::output], -24.0f, 1e-4f);
    EXPECT_TRUE (r.unit (output).box.isInvalid());
    EXPECT_EQ (r.unit (output).box.getEditor().getText(), "abc");
    r.unit (output).box.endEdit (false);

    // A source the model no longer knows: typed values are rejected.
    snapshot.clear();
    model().refresh();
    typeInto (output, "3");
    EXPECT_TRUE (r.unit (output).box.isInvalid());
}

TEST_F (SourceRailTest, KeysLevelLockSoloAndRoomOnly)
{
    addPeers();
    auto& r = rail();
    r.getLevelLockKey().onClick();
    EXPECT_TRUE (r.getLevelLockKey().getToggleState());
    EXPECT_EQ (model().getUndoList().back().name, "LEVEL LOCK");
    r.getLevelLockKey().onClick();
    EXPECT_FALSE (r.getLevelLockKey().getToggleState());
    takePosted();

    r.getSoloKey().onClick();
    EXPECT_TRUE (r.getSoloKey().getToggleState());
    auto sent = takePosted();
    ASSERT_EQ (sent.size(), 3u);
    for (const auto& p : sent)
    {
        EXPECT_EQ (p.type, commandType::monitor);
        EXPECT_EQ (p.argument, p.target == uuidNumber (1) ? monitorMode::normal : monitorMode::mute);
    }

    r.getRoomOnlyKey().onClick();
    sent = takePosted();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].argument, monitorMode::roomOnly);

    // Another source: both keys show off, its solo state is left as it is.
    r.setSource (uuidNumber (3));
    EXPECT_FALSE (r.getSoloKey().getToggleState());
    EXPECT_FALSE (r.getRoomOnlyKey().getToggleState());
    EXPECT_TRUE (takePosted().empty());
    r.getSoloKey().onClick();
    r.getSoloKey().onClick();
    sent = takePosted();
    ASSERT_EQ (sent.size(), 6u);
    for (size_t i = 3; i < 6; ++i)
        EXPECT_EQ (sent[i].argument, monitorMode::normal);

    bool closed = false;
    r.onClose = [&] { closed = true; };
    r.getCloseKey().onClick();
    EXPECT_TRUE (closed);

    // Only the card takes clicks, not its margin.
    EXPECT_FALSE (r.hitTest (27, 100));
    EXPECT_TRUE (r.hitTest (28, 100));
    EXPECT_FALSE (r.hitTest (364, 100));
    EXPECT_FALSE (r.hitTest (100, 668));
}

// The art's images are drawn with JUCE's graphics, which want JUCE started.
class SourceRailArt : private GuiFirst, public ::testing::Test
{
};

TEST_F (SourceRailArt, TintPerTrackColour)
{
    const juce::Colour fallback (rail::kDefaultTint);
    EXPECT_EQ (rail::tintFor (0x00ff0000), fallback);  // transparent
    EXPECT_EQ (rail::tintFor (0xff8a8a8c), fallback);  // grey
    EXPECT_EQ (rail::tintFor (kRolePalette[(size_t) roleIndex ("bgv")]), fallback);
    const auto red = rail::tintFor (0xffc04040);
    EXPECT_NEAR (red.getHue(), juce::Colour (0xffc04040).getHue(), 1e-3f);
    EXPECT_NEAR (red.getSaturation(), juce::jmin (2.4f * juce::Colour (0xffc04040).getSaturation(), 0.84f), 1e-2f);
    EXPECT_NEAR (red.getBrightness(), 1.0f, 1e-3f);
}

TEST_F (SourceRailArt, ArcLitUpToTheValue)
{
    const int m = 64;
    juce::Image arc (juce::Image::ARGB, m, m, true);
    arc.clear (arc.getBounds(), juce::Colours::white);
    const auto angles = rail::arcAngleTable (m, 0.5f); // 28 .. 52 units are 14 .. 26 pixels here
    EXPECT_EQ (angles[(size_t) (m / 2 * m + m / 2)], rail::kOutsideArc);
    const auto lit = rail::litArc (arc, angles, 0.0f);
    // Straight up, far left (lit) and far right (not yet) of the ring.
    EXPECT_EQ (lit.getPixelAt (m / 2 - 20, m / 2).getAlpha(), 255);
    EXPECT_EQ (lit.getPixelAt (m / 2 + 20, m / 2).getAlpha(), 0);
    EXPECT_EQ (lit.getPixelAt (m / 2, m / 2).getAlpha(), 0);
    EXPECT_FALSE (rail::litArc (arc, rail::arcAngleTable (32, 0.5f), 0.0f).isValid());
}

TEST_F (SourceRailTest, ArtTierPerScale)
{
    addPeers();
    auto& r = rail();
    struct Row
    {
        int width;
        float tier;
    };
    for (const auto& row : { Row { 784, 2.0f }, Row { 980, 3.6f }, Row { 1500, 3.6f } })
    {
        r.setBounds (0, 0, row.width, row.width * 696 / 392);
        paintToImage (r);
        EXPECT_FLOAT_EQ (r.keysArtScale(), row.tier) << row.width;
        EXPECT_FLOAT_EQ (r.knobArtScale(), row.tier) << row.width;
    }
}

TEST_F (SourceRailTest, RedrawConfinedToTheChangedKnobAndColourTintsEverything)
{
    addPeers();
    auto& r = rail (2); // the grey, mono bass
    const auto before = paintToImage (r);
    r.unit (tailTrim).knob.setValue (-10.0, juce::dontSendNotification);
    const auto after = paintToImage (r);
    const auto changed = differingArea (before, after);
    ASSERT_FALSE (changed.isEmpty());
    // The knob's cell, 100 units across and 104 (and a pixel) up and down, and its value text.
    const juce::Rectangle<int> square (168 + 28 - 50, 432 + 28 - 53, 100, 106 + 49 + 22);
    EXPECT_TRUE (square.contains (changed)) << changed.toString();

    // Grey to red: the jewel and every lit part take the red tint.
    EXPECT_EQ (r.tintColour(), juce::Colour (rail::kDefaultTint));
    snapshot[1].record.setColour (0xffe0403a);
    snapshot[1].record.seal();
    model().refresh();
    r.refresh();
    EXPECT_NEAR (r.tintColour().getHue(), juce::Colour (0xffe0403a).getHue(), 1e-3f);
    const auto red = paintToImage (r);
    const auto jewel = juce::Rectangle<int> (43, 48, 34, 34);
    EXPECT_TRUE (differingArea (after, red).intersects (jewel));
    saveShot (red, "rail-red");
}

TEST_F (SourceRailTest, ATurnedKnobDrawsAsAFreshCardWouldWithItsWholeRing)
{
    // Lit rings side by side, at twice the density, where their outer glows meet between cells.
    addPeers();
    auto& r = rail (1);
    const auto fresh = [&]
    {
        r.resized(); // drops the card, so the next paint draws every part again
        return paintToImage (r, 2.0f);
    };
    r.unit (0).knob.setValue (100.0, juce::dontSendNotification);
    r.unit (1).knob.setValue (30.0, juce::dontSendNotification);
    r.unit (2).knob.setValue (0.0, juce::dontSendNotification);
    paintToImage (r, 2.0f);

    // Each knob redrawn alone leaves its neighbours as a whole new card draws them.
    for (const auto& [knob, value] : { std::pair { 1, 31.0 }, std::pair { 0, 99.0 }, std::pair { 2, 200.0 }, std::pair { 1, 80.0 } })
    {
        const auto before = paintToImage (r, 2.0f);
        r.unit (knob).knob.setValue (value, juce::dontSendNotification);
        const auto turned = paintToImage (r, 2.0f);
        EXPECT_EQ (differingArea (turned, fresh()), juce::Rectangle<int>()) << "knob " << knob;
        if (knob == 2)
        {
            // AIR lit through 12 o'clock: its ring's top reaches past 50 units from the centre.
            const auto changed = differingArea (before, turned);
            EXPECT_LT (changed.getY(), (246 + 28 - 50) * 2) << changed.toString();
        }
    }
    saveShot (paintToImage (r, 2.0f), "rail@2x-knobs");
}

TEST_F (SourceRailTest, EveryTooltipShowsWhole)
{
    addPeers();
    auto& r = rail();
    juce::StringArray texts;
    for (auto* child : r.getChildren())
        if (auto* client = dynamic_cast<juce::TooltipClient*> (child))
            texts.add (client->getTooltip());
    texts.removeEmptyStrings();
    EXPECT_EQ (texts.size(), 6 * 2 + 4) << "six knobs, their boxes and four keys";
    sennwick::testsupport::expectTooltipsFit (texts, "tooltip-rail");
}

TEST_F (SourceRailTest, SitsBelowTheHeaderBarsClickableStrip)
{
    // The editor's layout at 1440 x 900: the bar across the top, the rail at the right.
    addPeers();
    auto& r = rail();
    HeaderBar bar (model(), view);
    juce::Component editor;
    editor.setBounds (0, 0, 1440, 900);
    editor.addAndMakeVisible (bar);
    editor.addAndMakeVisible (r);
    bar.setBounds (0, 0, 1440, 78);
    r.setBounds (1060, 44, 392, 696);
    bar.refresh();

    const int cardTop = r.getY() + 28;
    EXPECT_TRUE (bar.hitTest (1100, 55));
    EXPECT_FALSE (bar.hitTest (1100, cardTop));
    EXPECT_TRUE (r.hitTest (100, cardTop - r.getY()));

    juce::Image frame (juce::Image::ARGB, 1440, 900, true, juce::SoftwareImageType());
    {
        juce::Graphics g (frame);
        g.fillAll (juce::Colour (0xff0c0e14)); // where the stage view would be
        editor.paintEntireComponent (g, true);
    }
    saveShot (frame, "editor-layout");
}

