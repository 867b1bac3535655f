#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <thread>

namespace orvane::updates
{
/** Owns one thread that runs one function, with a stop request the function polls.
    Destroying it joins a thread that is still running. */
class BackgroundThread
{
public:
    explicit BackgroundThread (juce::String threadName);
    ~BackgroundThread();

    /** Runs body on a new thread named after this object. False when already started or when
        no thread could be made. */
    bool start (std::function<void()> body);

    /** Waits for the thread to end; does nothing on the thread itself or when not started. */
    void join();

    /** Asks the function to stop at its next check. Any thread. */
    void requestStop() noexcept { stopRequested.store (true); }

    /** Whether a stop was asked for. Any thread. */
    bool isStopRequested() const noexcept { return stopRequested.load(); }

    const juce::String& getName() const noexcept { return name; }

private:
    const juce::String name;
    std::atomic<bool> stopRequested { false };
    bool started = false;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundThread)
};
} // namespace orvane::updates
