/*
 * Pins the parameter table and the JUCE parameter tree built from it. The table tests work on
 * kParameterSpecs and its lookup, key and clamp functions alone, partly at compile time. The
 * fixture's tests build a real AudioProcessorValueTreeState from createLayout and check that each
 * row arrives there in order, with its range, default, flags and text conversion. JUCE works with
 * values normalised to 0..1 while the table holds plain ones, so the tests convert between the two
 * before comparing.
 */
#include "core/params/ParameterLayout.h"
#include "core/support/QuietProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace sennwick::params;

namespace
{
/** The smallest processor that can own a parameter tree. */
class TreeOwner : public sennwick::testsupport::QuietProcessor
{
public:

    // Constructing the tree adds the parameters to this processor, which is why getParameters on
    // the owner lists them.
    juce::AudioProcessorValueTreeState tree { *this, nullptr, "PARAMETERS", createLayout() };
};

class ParameterLayoutTest : public ::testing::Test
{
protected:
    // Declared before owner so that JUCE is initialised before the tree is built and shut down
    // after it is gone.
    juce::ScopedJuceInitialiser_GUI gui;
    TreeOwner owner;

    // id must name a row of the table, since the result is a reference and cannot stand for a
    // missing parameter.
    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = owner.tree.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
};
} // namespace

TEST (ParameterTable, RowsAndFlags)
{
    static_assert (kParameterSpecs.size() == 18);
    // Fixes the first and last index at compile time. An id in the wrong case counts as unknown
    // and gives -1.
    static_assert (parameterIndex ("x") == 0 && parameterIndex ("bypass") == 17 && parameterIndex ("Bypass") == -1);

    // Collecting the ids in sets makes a failure show which rows differ, not just how many.
    std::set<std::string> notAutomatable, notKept;
    for (const auto& spec : kParameterSpecs)
    {
        // A default may sit on either limit, but the range itself must not be empty.
        EXPECT_LT (spec.min, spec.max) << spec.id;
        EXPECT_GE (spec.defaultValue, spec.min) << spec.id;
        EXPECT_LE (spec.defaultValue, spec.max) << spec.id;
        if (spec.automatable == 0)
            notAutomatable.insert (spec.id);
        if (spec.keptInState == 0)
            notKept.insert (spec.id);
    }
    EXPECT_EQ (notAutomatable, (std::set<std::string> { "tailMode", "monitor", "array" }));
    EXPECT_EQ (notKept, (std::set<std::string> { "monitor" }));

    int stageWide = 0;
    for (const auto& spec : kParameterSpecs)
        stageWide += spec.group == kStageWide;
    EXPECT_EQ (stageWide, 6); // room, size, bright, amount, seat, array
}

TEST (ParameterTable, LookupIsExact)
{
    EXPECT_EQ (findParameterSpec ("Bypass"), nullptr);
    ASSERT_NE (findParameterSpec ("bypass"), nullptr);
    // The lookup returns a pointer into the table and not a copy, so the addresses can be
    // compared.
    EXPECT_EQ (findParameterSpec ("bypass"), &kParameterSpecs[17]);
    EXPECT_EQ (findParameterSpec (""), nullptr);
    EXPECT_EQ (findParameterSpec ("x "), nullptr);
    EXPECT_STREQ (findParameterSpec ("erTrim")->name, "Reflections");
}

TEST (ParameterTable, KeysAreFnv1aAndDistinct)
{
    static_assert (parameterKey ("x") == 0xfd0c5087u);
    // A fixed expected value catches a change of the hash, which would give the same ids other
    // keys.
    EXPECT_EQ (parameterKey ("bypass"), 0x5dcb1cadu);
    EXPECT_EQ (parameterKey (""), 0x811c9dc5u);
    // The set drops duplicates, so its size equals the row count only if no two ids share a key.
    std::set<std::uint32_t> keys;
    for (const auto& spec : kParameterSpecs)
        keys.insert (parameterKey (spec.id));
    EXPECT_EQ (keys.size(), kParameterSpecs.size());
}

TEST (ParameterTable, ClampsIncludingNaN)
{
    const auto& x = *findParameterSpec ("x");
    const auto& size = *findParameterSpec ("size");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN fails ordinary comparisons, so it needs a rule of its own: it becomes the row's minimum,
    // -1 for x and 70 for size.
    EXPECT_EQ (clampToRow (x, nan), -1.0f);
    EXPECT_EQ (clampToRow (size, nan), 70.0f);
    EXPECT_EQ (clampToRow (size, inf), 140.0f);
    EXPECT_EQ (clampToRow (size, -inf), 70.0f);
    EXPECT_EQ (clampToRow (size, 99.5f), 99.5f);
    EXPECT_EQ (normalise (x, nan), 0.0f);
    // x runs from -1 to 1, so 0.5 lies at (0.5 + 1) / 2 = 0.75.
    EXPECT_EQ (normalise (x, 0.5f), 0.75f);
    // Values are limited before they are normalised: 200 becomes 140, the top of the row, and so
    // 1.
    EXPECT_EQ (normalise (size, 200.0f), 1.0f);
    EXPECT_EQ (normalise (size, 0.0f), 0.0f);
}

TEST_F (ParameterLayoutTest, TreeHoldsTheTableInOrder)
{
    const auto& params = owner.getParameters();
    ASSERT_EQ (params.size(), 18);
    for (int i = 0; i < 18; ++i)
    {
        // Parameter i of the processor must be row i of the table, so moving a row also moves the
        // parameter the host finds at that index.
        const auto& spec = kParameterSpecs[(size_t) i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), spec.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (100), spec.name);
        EXPECT_EQ (p->isAutomatable(), spec.automatable != 0) << spec.id;
        EXPECT_EQ (p->getNormalisableRange().start, spec.min) << spec.id;
        EXPECT_EQ (p->getNormalisableRange().end, spec.max) << spec.id;
        // A skew of 1 keeps the mapping linear.
        EXPECT_EQ (p->getNormalisableRange().skew, 1.0f) << spec.id;
        // getDefaultValue is normalised, so it is converted back to compare it with the plain
        // default.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), spec.defaultValue) << spec.id;
        EXPECT_FLOAT_EQ (*owner.tree.getRawParameterValue (spec.id), spec.defaultValue) << spec.id;
        // The unit is already part of the value text, as in "L 35 %", so a label would show it
        // twice.
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);

        switch (spec.kind)
        {
            case kBoolKind: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr) << spec.id; break;
            case kIntKind:  EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (p), nullptr) << spec.id; break;
            default:
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr) << spec.id;
                // The step is compared for float rows alone, as the bool and int classes of JUCE
                // set their own interval.
                EXPECT_EQ (p->getNormalisableRange().interval, spec.step) << spec.id;
        }
    }
}

TEST_F (ParameterLayoutTest, ParametersUseTheirTextFunctions)
{
    auto& x = parameter ("x");
    EXPECT_EQ (x.getText (x.convertTo0to1 (-0.35f), 0), "L 35 %");
    // A bare number is read as percent to the right; the letter L turns it negative.
    EXPECT_FLOAT_EQ (x.convertFrom0to1 (x.getValueForText ("35")), 0.35f);
    EXPECT_FLOAT_EQ (x.convertFrom0to1 (x.getValueForText ("L 35 %")), -0.35f);

    auto& trim = parameter ("tailTrim");
    // Normalised 0 is the lowest trim, which shows as OFF instead of a number.
    EXPECT_EQ (trim.getText (0.0f, 0), "OFF");
    EXPECT_EQ (trim.getValueForText ("OFF"), 0.0f);
    EXPECT_FALSE (std::isnan (trim.getValueForText ("nan")));

    auto& room = parameter ("room");
    EXPECT_EQ (room.getText (room.convertTo0to1 (7.0f), 0), "Tracking Room");
    EXPECT_EQ (room.getText (room.convertTo0to1 (3.0f), 0), "Echo Chamber");
    EXPECT_FLOAT_EQ (room.convertFrom0to1 (room.getValueForText ("concert hall")), 5.0f);
    EXPECT_FLOAT_EQ (room.convertFrom0to1 (room.getValueForText ("99")), 15.0f); // the framework clamps

    auto& tailMode = parameter ("tailMode");
    EXPECT_FLOAT_EQ (tailMode.convertFrom0to1 (tailMode.getValueForText ("ECO")), 1.0f);

    auto& bypass = parameter ("bypass");
    juce::AudioParameterBool plainBool ({ "b", 1 }, "b", false);
    // The plain bool gives the framework's own wording to compare with. It is used through the
    // base class because getText is public there.
    const juce::AudioProcessorParameter& framework = plainBool;
    EXPECT_EQ (bypass.getText (1.0f, 0), framework.getText (1.0f, 0));
    EXPECT_EQ (bypass.getText (0.0f, 0), framework.getText (0.0f, 0));
}

TEST_F (ParameterLayoutTest, TypedValuesSnapToTheStep)
{
    auto& width = parameter ("width");
    // The typed 45.57 falls between two steps and must land on 45.6 when it is set.
    width.setValueNotifyingHost (width.getValueForText ("45.57 %"));
    EXPECT_NEAR (*owner.tree.getRawParameterValue ("width"), 45.6f, 1e-4f);
}
