#pragma once
#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace sennwick::ui
{
/** Runs one picture build at a time on a thread of its own. The job owns everything it
    touches (the work captures shared pointers to what it reads) and shares only a ticket with
    the builder: the job sets its done flag, the builder sets its cancel flag. Destroying the
    builder cancels a job not yet started and waits for a running one to return, so no thread
    outlives what it was given. */
class PictureBuilder
{
public:
    PictureBuilder();
    ~PictureBuilder();

    /** Queues the work unless a build is still pending (started and not yet taken). */
    bool start (std::function<void()> work);

    /** A build was started and not yet taken. */
    bool isPending() const noexcept { return ticket != nullptr; }

    /** The pending build has returned. */
    bool isFinished() const noexcept;

    /** Forgets the finished build so the next one may start. */
    void take() noexcept { ticket.reset(); }

private:
    struct Ticket
    {
        std::atomic<bool> done { false };
        std::atomic<bool> cancelled { false };
    };

    class Job;

    std::shared_ptr<Ticket> ticket;
    juce::ThreadPool pool { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PictureBuilder)
};
} // namespace sennwick::ui
