/*
 * Runs one function on at most one std::thread, whose closure holds its own copy of the name.
 * Stopping is cooperative: join, and so the destructor, returns only once the function has
 * returned.
 */
#include "ui/kit/BackgroundThread.h"

namespace orvane::updates
{
BackgroundThread::BackgroundThread (juce::String threadName) : name (std::move (threadName))
{
}

BackgroundThread::~BackgroundThread()
{
    join();
}

bool BackgroundThread::start (std::function<void()> body)
{
    if (started)
        return false;

    try
    {
        thread = std::thread ([threadName = name, work = std::move (body)]
                              {
                                  juce::Thread::setCurrentThreadName (threadName);
                                  work();
                              });
    }
    catch (const std::system_error&)
    {
        return false;
    }

    // Set only after the thread exists, so start can be called again after a failure.
    started = true;
    return true;
}

void BackgroundThread::join()
{
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}
} // namespace orvane::updates
