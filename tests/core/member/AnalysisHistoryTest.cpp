#include "core/member/AnalysisHistory.h"
#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using sennwick::AnalysisHistory;

TEST (AnalysisHistory, DecimationPerRate)
{
    const struct { double rate; int decimation; } cases[] = {
        { 44100.0, 2 }, { 48000.0, 2 }, { 96000.0, 4 }, { 22050.0, 1 }, { 8000.0, 1 }, { 36000.0, 2 }, { 192000.0, 8 },
    };
    for (const auto& c : cases)
    {
        AnalysisHistory h;
        h.prepare (c.rate);
        EXPECT_EQ (h.decimation(), c.decimation) << c.rate;
        EXPECT_DOUBLE_EQ (h.analysisRate(), c.rate / c.decimation) << c.rate;
    }
    AnalysisHistory h;
    h.prepare (44100.0);
    EXPECT_DOUBLE_EQ (h.analysisRate(), 22050.0);
}

TEST (AnalysisHistory, FramesHoldTheDecimatedMonoSignal)
{
    AnalysisHistory h;
    h.prepare (48000.0);
    std::array<float, AnalysisHistory::frameSize> frame {};
    EXPECT_FALSE (h.copyNewestFrame (frame)); // no frame yet

    // Stereo: (l + r) / 2, then pairs averaged: sample k of the frame is k.
    std::vector<float> l (2048), r (2048);
    for (int i = 0; i < 2048; ++i)
    {
        l[(size_t) i] = (float) (i / 2) + 0.25f * (i % 2 == 0 ? 1.0f : -1.0f);
        r[(size_t) i] = (float) (i / 2);
    }
    h.push (l.data(), r.data(), 2047);
    EXPECT_FALSE (h.copyNewestFrame (frame)); // one sample short of a frame
    const auto before = h.sequenceNumber();
    h.push (l.data() + 2047, r.data() + 2047, 1);
    EXPECT_EQ (h.sequenceNumber(), before + 2);
    ASSERT_TRUE (h.copyNewestFrame (frame));
    for (int k = 0; k < AnalysisHistory::frameSize; ++k)
        ASSERT_FLOAT_EQ (frame[(size_t) k], (float) k) << k;

    // Mono: the left channel alone; the second frame becomes the newest.
    std::vector<float> mono (2048, -0.5f);
    h.push (mono.data(), nullptr, 2048);
    ASSERT_TRUE (h.copyNewestFrame (frame));
    EXPECT_EQ (frame[0], -0.5f);
    EXPECT_EQ (frame[1023], -0.5f);

    // A new preparation empties the ring but keeps the level.
    const float level = h.level();
    h.prepare (96000.0);
    EXPECT_FALSE (h.copyNewestFrame (frame));
    EXPECT_EQ (h.level(), level);
    EXPECT_EQ (h.sequenceNumber() % 2, 0u);
}

TEST (AnalysisHistory, LevelFollowerRisesFastAndFallsSlowly)
{
    AnalysisHistory h;
    h.prepare (48000.0);
    std::vector<float> loud (480, 1.0f), silent (480, 0.0f);

    h.push (loud.data(), nullptr, 480); // 10 ms at tau 10 ms
    EXPECT_NEAR (h.level(), 1.0 - std::exp (-1.0), 1e-5);
    for (int i = 0; i < 20; ++i)
        h.push (loud.data(), nullptr, 480);
    EXPECT_NEAR (h.level(), 1.0, 1e-6);

    h.push (silent.data(), nullptr, 480); // 10 ms at tau 300 ms
    EXPECT_NEAR (h.level(), std::exp (-0.01 / 0.3), 1e-5);

    // Stereo halves: a signal on one side is -6 dB in the mono sum, a quarter of the power.
    AnalysisHistory s;
    s.prepare (48000.0);
    for (int i = 0; i < 50; ++i)
        s.push (loud.data(), silent.data(), 480);
    EXPECT_NEAR (s.level(), 0.25, 1e-5);
}

TEST (AnalysisHistory, ANonFiniteBlockDoesNotStopTheLevel)
{
    AnalysisHistory h;
    h.prepare (48000.0);
    std::vector<float> loud (480, 1.0f), broken (480, 0.0f);
    broken[7] = std::numeric_limits<float>::quiet_NaN();
    broken[9] = std::numeric_limits<float>::infinity();

    h.push (loud.data(), nullptr, 480);
    h.push (broken.data(), nullptr, 480);
    EXPECT_EQ (h.level(), 0.0f);
    h.push (loud.data(), nullptr, 480);
    EXPECT_NEAR (h.level(), 1.0 - std::exp (-1.0), 1e-5);
}

TEST (AnalysisHistory, ReaderNeverSeesATornFrame)
{
    // The writer fills each frame with one value; a copy that mixes two frames must be dropped.
    AnalysisHistory h;
    h.prepare (24000.0); // decimation 1: every pushed sample lands in the frame
    std::atomic<bool> done { false };
    std::atomic<int> good { 0 }, torn { 0 };

    std::thread reader ([&] {
        std::array<float, AnalysisHistory::frameSize> frame {};
        while (! done.load())
        {
            if (! h.copyNewestFrame (frame))
                continue;
            ++good;
            for (float v : frame)
                if (v != frame[0])
                {
                    ++torn;
                    break;
                }
        }
    });

    std::vector<float> block (AnalysisHistory::frameSize);
    for (int f = 1; f <= 20000; ++f)
    {
        std::fill (block.begin(), block.end(), (float) f);
        h.push (block.data(), nullptr, (int) block.size());
    }
    done = true;
    sennwick::test::joinWithin (reader, "the reader of the history");
    EXPECT_EQ (torn.load(), 0);
    EXPECT_GT (good.load(), 0);
}
