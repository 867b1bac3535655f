#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orvane::updates
{
/** A one-shot timer on a thread of its own: runs its function once when the time-out passes
    before stop() is called. Destroying it stops it. */
class Watchdog
{
public:
    Watchdog (int timeoutMs, std::function<void()> onTimeout);
    ~Watchdog();

    /** Starts counting. False when no thread could be made (the function then never runs). */
    bool start();

    /** Ends the count without running the function (unless it already ran) and waits for
        the thread. */
    void stop();

private:
    void run();

    std::mutex lock;
    std::condition_variable wake;
    bool stopFlag = false;
    std::thread thread;
    const int timeoutMs;
    const std::function<void()> function;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Watchdog)
};
} // namespace orvane::updates
