/*
 * Checks that a builder runs one build at a time on another thread and holds its result as pending
 * until take() is called. Its destructor has to wait for a running build and free what the build
 * captured.
 */
#include "ui/stage/picture/PictureBuilder.h"

#include "support/Deadline.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace sennwick::ui;
using sennwick::test::returnsWithin;
using sennwick::test::waitUntil;

TEST (PictureBuilder, OneBuildAtATimeUntilTaken)
{
    PictureBuilder builder;
    std::atomic<int> runs { 0 };
    EXPECT_TRUE (builder.start ([&] { ++runs; }));
    EXPECT_FALSE (builder.start ([&] { ++runs; })) << "a pending build blocks the next";
    ASSERT_TRUE (waitUntil ([&] { return builder.isFinished(); })) << "the first build never finished";
    // Finished is not the same as free: the builder stays pending until take(), and only then
    // accepts another start().
    EXPECT_TRUE (builder.isPending());
    builder.take();
    EXPECT_FALSE (builder.isPending());
    EXPECT_TRUE (builder.start ([&] { ++runs; }));
    ASSERT_TRUE (waitUntil ([&] { return builder.isFinished(); })) << "the second build never finished";
    EXPECT_EQ (runs.load(), 2);
}

TEST (PictureBuilder, DestructionWaitsForTheRunningBuildAndReleasesWhatItHeld)
{
    auto held = std::make_shared<int> (7);
    std::weak_ptr<int> watch = held;
    std::atomic<bool> started { false }, returned { false };
    auto builder = std::make_unique<PictureBuilder>();
    // The build takes its own copy of the shared pointer. After held.reset() that copy is what
    // keeps the value alive, so watch expires once the build's function is destroyed.
    builder->start ([&started, &returned, held]
                    {
                        started = true;
                        std::this_thread::sleep_for (std::chrono::milliseconds (300));
                        returned = *held == 7;
                    });
    held.reset();
    // Without this wait the builder could be destroyed before the build has begun. The 300 ms
    // sleep then keeps the build running while the destructor is called.
    ASSERT_TRUE (waitUntil ([&] { return started.load(); })) << "the build never started";
    returnsWithin (std::chrono::seconds (10), "destroying the builder while its build runs", [&] { builder.reset(); });
    EXPECT_TRUE (returned.load()) << "the build ran to its end before the builder went";
    EXPECT_TRUE (watch.expired()) << "and let go of what it read";
}
