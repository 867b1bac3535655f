/*
 * Checks the life of one background build: start() hands over a job, isFinished() is polled,
 * take() frees the builder for the next job, and destruction waits for a job still running.
 */
#include "ui/stage/PictureBuilder.h"

#include <gtest/gtest.h>

#include <thread>

using namespace sennwick::ui;

TEST (PictureBuilder, OneBuildAtATimeUntilTaken)
{
    PictureBuilder builder;
    std::atomic<int> runs { 0 };
    EXPECT_TRUE (builder.start ([&] { ++runs; }));
    EXPECT_FALSE (builder.start ([&] { ++runs; })) << "a pending build blocks the next";
    while (! builder.isFinished())
        std::this_thread::yield();
    // A finished build still counts as pending; take() is what lets the next start() succeed.
    EXPECT_TRUE (builder.isPending());
    builder.take();
    EXPECT_FALSE (builder.isPending());
    EXPECT_TRUE (builder.start ([&] { ++runs; }));
    while (! builder.isFinished())
        std::this_thread::yield();
    // Two, not three: the refused job was dropped, not queued for later.
    EXPECT_EQ (runs.load(), 2);
}

TEST (PictureBuilder, DestructionWaitsForTheRunningBuildAndReleasesWhatItHeld)
{
    auto held = std::make_shared<int> (7);
    std::weak_ptr<int> watch = held;
    std::atomic<bool> started { false }, returned { false };
    {
        PictureBuilder builder;
        builder.start ([&started, &returned, held]
                       {
                           started = true;
                           std::this_thread::sleep_for (std::chrono::milliseconds (300));
                           returned = *held == 7;
                       });
        // The job's copy is now the only owner, so watch expires only once the job itself is
        // destroyed.
        held.reset();
        // Without this wait the scope could close before the job had begun.
        while (! started)
            std::this_thread::yield();
    }
    EXPECT_TRUE (returned.load()) << "the build ran to its end before the builder went";
    EXPECT_TRUE (watch.expired()) << "and let go of what it read";
}
