#include "ui/stage/picture/PictureBuilder.h"

namespace sennwick::ui
{
class PictureBuilder::Job final : public juce::ThreadPoolJob
{
public:
    Job (std::function<void()> w, std::shared_ptr<Ticket> t)
        : juce::ThreadPoolJob ("Stage picture"), work (std::move (w)), ticket (std::move (t))
    {
    }

    // Pool thread.
    JobStatus runJob() override
    {
        if (! ticket->cancelled.load() && ! shouldExit())
            work();
        work = nullptr; // releases what the build held, here rather than on the message thread
        ticket->done.store (true);
        return jobHasFinished;
    }

private:
    std::function<void()> work;
    std::shared_ptr<Ticket> ticket;
};

PictureBuilder::PictureBuilder() = default;

PictureBuilder::~PictureBuilder()
{
    if (ticket != nullptr)
        ticket->cancelled.store (true);
    // Wait for a running job however long it takes: it holds only its own shared state, but a
    // thread stopped by force would leave that state half-written.
    pool.removeAllJobs (true, -1);
}

bool PictureBuilder::start (std::function<void()> work)
{
    if (ticket != nullptr)
        return false;
    ticket = std::make_shared<Ticket>();
    pool.addJob (new Job (std::move (work), ticket), true);
    return true;
}

bool PictureBuilder::isFinished() const noexcept
{
    return ticket != nullptr && ticket->done.load();
}
} // namespace sennwick::ui
