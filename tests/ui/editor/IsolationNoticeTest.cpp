/*
 * Checks how a notice message is cut into title and body, where its text column sits at a given
 * editor width, and that the component is visible exactly while it holds a message. The first two
 * are free functions and need no JUCE start-up; the component test does, and runs one notice
 * through being set, laid out and cleared.
 */
#include "ui/editor/IsolationNotice.h"

#include <gtest/gtest.h>

using namespace sennwick::ui;

TEST (IsolationNoticeText, SplitsTheFirstSentenceOff)
{
    struct Row
    {
        const char* message;
        const char* title;
        const char* body;
    };
    // A break is a full stop followed by a space, so the dots inside "v1.0.9" do not split.
    // Trailing spaces are dropped, which leaves the body empty when nothing else follows.
    for (const auto& row : {
             Row { "This instance was on a stage of 3 sources and now sees none. Your host may be running plug-ins in "
                   "separate processes.  ",
                   "This instance was on a stage of 3 sources and now sees none.",
                   "Your host may be running plug-ins in separate processes." },
             Row { "No full stop and a space anywhere.  ", "No full stop and a space anywhere.", "" },
             Row { "Ends on its only break. ", "Ends on its only break.", "" },
             Row { "v1.0.9 is out. Get it", "v1.0.9 is out.", "Get it" },
         })
    {
        SCOPED_TRACE (row.message);
        const auto text = splitNoticeText (row.message);
        EXPECT_EQ (text.title, row.title);
        EXPECT_EQ (text.body, row.body);
    }
}

TEST (IsolationNoticeText, ColumnAtTheDesignWidths)
{
    EXPECT_EQ (noticeTextColumn (1440), juce::Rectangle<float> (16.0f, 14.0f, 640.0f, 0.0f));
    // Lengths scale with width / 1440: 1152 gives 0.8, so 16 becomes 12.8 and 640 becomes 512.
    const auto small = noticeTextColumn (1152);
    EXPECT_FLOAT_EQ (small.getX(), 12.8f);
    EXPECT_FLOAT_EQ (small.getWidth(), 512.0f);
    // Scaling alone would give 100 / 1440 * 640, about 44; the column is held at 120 instead.
    EXPECT_FLOAT_EQ (noticeTextColumn (100).getWidth(), 120.0f);
}

TEST (IsolationNotice, ShowsExactlyWhileItHasText)
{
    juce::ScopedJuceInitialiser_GUI gui;
    IsolationNotice notice;
    // Hidden first, so that the visibility checked below can only come from setMessage.
    notice.setVisible (false);
    const juce::String message = "This instance was on a stage of 2 sources and now sees none. Load every Sennwick "
                                 "instance in the same process, then reload the project.";

    EXPECT_TRUE (notice.setMessage (message));
    EXPECT_TRUE (notice.isVisible());
    EXPECT_EQ (notice.getTitle(), message);
    EXPECT_FALSE (notice.setMessage (message)) << "the same text twice is no change";

    notice.layoutFor (1440);
    EXPECT_EQ (notice.getBounds().getPosition(), juce::Point<int> (0, 56));
    EXPECT_EQ (notice.getWidth(), 1440);
    const auto text = notice.getTextBounds();
    EXPECT_GE (text.getHeight(), 14.0f + 12.5f) << "title and body on lines of their own";
    EXPECT_EQ (notice.getHeight(), juce::roundToInt (text.getHeight() + 58.0f));

    // Created directly, because getAccessibilityHandler returns null for a component without a
    // native window.
    auto handler = notice.createAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::staticText);

    EXPECT_TRUE (notice.setMessage ({}));
    EXPECT_FALSE (notice.isVisible());
}
