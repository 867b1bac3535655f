/*
 * Decides on the message thread whether an update request is due, sends it on a worker thread and
 * turns a good JSON reply into the cached and stored state. maybeCheck() starts threadMain(),
 * which calls run(); that calls fetch() under a watchdog, then parseReply(), and the outcome ends
 * in recordResult(). stateLock covers the configuration, the cached answer and the back-off, while
 * streamLock covers the worker pointer and the stream that cancel() may interrupt from another
 * thread. configure() has to come first, since maybeCheck() refuses an empty product, version or
 * endpoint.
 */
#include "ui/kit/UpdateChecker.h"
#include "ui/kit/SharedInstance.h"

#include "platform/Environment.h"
#include "platform/ThreadPriority.h"
#include "ui/kit/UpdateAddress.h"
#include "ui/kit/UpdateVersion.h"
#include "ui/kit/Watchdog.h"

#include <chrono>

namespace orvane::updates
{
namespace
{
    constexpr std::int64_t firstRetryDelayMs = 60'000;
    constexpr std::int64_t longestRetryDelayMs = 21'600'000;
    constexpr int maxFailureCount = 16;
    constexpr int readChunkBytes = 1024;

    bool isRedirect (int status)
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    std::int64_t randomJitter (std::int64_t upTo)
    {
        juce::Random random; // seeded afresh from the time and the process
        // nextInt() excludes its upper limit, so the added one lets upTo itself come out.
        return random.nextInt ((int) upTo + 1);
    }
} // namespace

/** Tells a request to give up once the worker has a stop request. */
class Checker::ExitListener : public juce::WebInputStream::Listener
{
public:
    explicit ExitListener (Checker& c) : checker (c) {}

    bool postDataSendProgress (juce::WebInputStream&, int, int) override { return ! checker.stopRequested(); }

private:
    Checker& checker;
};

//==============================================================================
Checker::Checker() : Checker (Options {})
{
}

Checker::Checker (Options o) : options (std::move (o))
{
    if (options.settings == nullptr)
        options.settings = tavik4::ui::detail::SharedSettingsFile::shared();
    if (! options.monotonicNow)
        options.monotonicNow = []
        {
            const auto since = std::chrono::steady_clock::now().time_since_epoch();
            return (std::int64_t) std::chrono::duration_cast<std::chrono::nanoseconds> (since).count() / 1'000'000;
        };
    if (! options.wallNow)
        options.wallNow = [] { return (std::int64_t) juce::Time::currentTimeMillis(); };
}

Checker::~Checker()
{
    // Cancelling first keeps the join below from waiting for a slow server.
    cancel();

    // The worker reads its stop request through this pointer until it ends, so the pointer
    // stays until the thread is joined.
    if (worker != nullptr)
        worker->join();

    const juce::ScopedLock held (streamLock);
    worker.reset();
}

std::shared_ptr<Checker> Checker::shared()
{
    return tavik4::ui::sharedWhileHeld<Checker> ([] { return std::make_shared<Checker>(); });
}

//==============================================================================
juce::String Checker::settingKeyFor (const juce::String& product, const juce::String& name)
{
    return "updates." + product + "." + name;
}

juce::String Checker::settingKey (const juce::String& name) const
{
    const juce::ScopedLock held (stateLock);
    return settingKeyFor (productId, name);
}

void Checker::configure (const juce::String& product, const juce::String& version, const juce::String& endpoint)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    {
        const juce::ScopedLock held (stateLock);
        productId = product;
        runningVersion = version;
        endpointUrl = endpoint;
    }
    // Replaces the cached answer as well, so that the last check time of another product cannot
    // hold back the first check of this one.
    loadCachedState();
}

void Checker::configureFromSettings (const juce::String& version)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    auto& settings = options.settings->userSettings();
    configure (settings.getValue (productIdSetting, {}).trim(), version, settings.getValue (endpointSetting, {}).trim());
}

void Checker::loadCachedState()
{
    auto& settings = options.settings->userSettings();

    const juce::ScopedLock held (stateLock);
    UpdateState state;
    state.productId = productId;
    state.runningVersion = runningVersion;
    state.latest = settings.getValue (settingKeyFor (productId, "latest"), {});
    state.page = settings.getValue (settingKeyFor (productId, "page"), {});
    state.download = settings.getValue (settingKeyFor (productId, "download"), {});
    // A key that was never stored reads as 0, which maybeCheck() takes as "never checked".
    state.checkedAt = settings.getValue (settingKeyFor (productId, "checkedAt"), "0").getLargeIntValue();
    cached = state;
}

UpdateState Checker::getState() const
{
    const juce::ScopedLock held (stateLock);
    return cached;
}

//==============================================================================
bool Checker::maybeCheck()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    // Set at all, even to an empty text, switches the check off.
    if (sennwick::platform::environmentValue ("ORVANE_NO_UPDATE_CHECK").has_value())
        return false;

    if (! options.settings->getBool ("checkForUpdates"))
        return false;

    if (running.load())
        return false;

    {
        const juce::ScopedLock held (stateLock);
        if (productId.isEmpty() || runningVersion.isEmpty() || ! isAllowedEndpoint (endpointUrl))
            return false;

        // A checkedAt in the future (the clock was set back, or the file was edited) must not
        // hold every check off until that date: it counts as due.
        const auto sinceLastCheck = options.wallNow() - cached.checkedAt;
        if (cached.checkedAt > 0 && sinceLastCheck >= 0 && sinceLastCheck < checkIntervalMs)
            return false;

        // Zero means that no back-off is in force. The wait is measured on the monotonic clock, so
        // setting the wall clock neither shortens nor stretches it.
        if (nextAllowedTime > 0 && nowMs() < nextAllowedTime)
            return false;
    }

    try
    {
        // The earlier worker has already cleared running, its last step, so this join is short.
        // The pointer is moved out under the lock but joined outside it, so that a concurrent
        // cancel() is not held up meanwhile.
        std::unique_ptr<BackgroundThread> earlier;
        {
            const juce::ScopedLock held (streamLock);
            earlier = std::move (worker);
        }
        if (earlier != nullptr)
            earlier->join();

        // Each request gets a thread object of its own, so a stop request made for the previous
        // one does not carry over.
        auto next = std::make_unique<BackgroundThread> ("Orvane update check");
        auto* thread = next.get();
        {
            // The worker is published before it starts, because stopRequested() and cancel() both
            // reach it through this pointer.
            const juce::ScopedLock held (streamLock);
            worker = std::move (next);
        }

        // Set before the start: a quick worker could otherwise clear the flag first and have it
        // set again here, which would block all later checks.
        running.store (true);
        if (thread->start ([this] { threadMain(); }))
            return true;
    }
    catch (const std::exception&)
    {
    }

    // Reached when the thread did not start or something threw. It counts as a failed attempt, so
    // the next one waits for the back-off too.
    running.store (false);
    recordResult (false);
    return false;
}

void Checker::threadMain()
{
    sennwick::platform::lowerCurrentThreadPriority();

    bool ok = false;
    try
    {
        ok = run();
    }
    catch (...)
    {
        ok = false;
    }

    // The result is recorded before running is cleared, so a maybeCheck() that finds no request
    // running also sees the new back-off time.
    recordResult (ok);
    running.store (false);
}

bool Checker::stopRequested() const
{
    // Only the worker asks, and its own object outlives it.
    return worker != nullptr && worker->isStopRequested();
}

bool Checker::fetch (const juce::String& endpoint, const juce::String& product, const juce::String& version,
                     juce::String& reply)
{
    auto address = juce::URL (endpoint)
                       .withParameter ("product", product)
                       .withParameter ("platform", platformWord)
                       .withParameter ("version", version)
                       .toString (true);

    // Redirects are followed here rather than by the HTTP client, so that every address the
    // request goes to passes the same check as the configured one.
    for (int hop = 0; hop <= maxRedirects; ++hop)
    {
        // The address is tested on every hop. This also catches the empty text resolveRedirect()
        // gives for a target it cannot resolve. With maxRedirects at 2 the loop sends at most
        // three requests.
        if (! isAllowedEndpoint (address) || stopRequested())
            return false;

        auto stream = std::make_unique<juce::WebInputStream> (juce::URL (address), false);
        stream->withExtraHeaders ("Accept: application/json")
            .withConnectionTimeout (options.connectionTimeoutMs)
            .withNumRedirectsToFollow (0);

        {
            // From here until finish() another thread can interrupt the stream through cancel(),
            // which uses the pointer under the same lock.
            const juce::ScopedLock held (streamLock);
            inFlight = stream.get();
        }

        // The pointer is cleared before the stream is destroyed, so cancel() can never reach a
        // dead stream. Every way out of the hop after this point has to call it.
        auto finish = [this, &stream]
        {
            {
                const juce::ScopedLock held (streamLock);
                inFlight = nullptr;
            }
            stream.reset();
        };

        ExitListener listener (*this);
        // The stop request is read again now that the stream is published: a cancel() that came
        // just before found no stream to interrupt and left only the stop request behind.
        if (stopRequested() || ! stream->connect (&listener))
        {
            finish();
            return false;
        }

        const int status = stream->getStatusCode();
        if (isRedirect (status))
        {
            // The headers belong to the stream, so the target is worked out before finish()
            // destroys it.
            address = resolveRedirect (address, stream->getResponseHeaders()["Location"]);
            finish();
            continue;
        }

        if (status != 200)
        {
            finish();
            return false;
        }

        // One byte over the cap is enough to know the body is too long: it is refused whole
        // rather than cut, so a padded reply can never parse from its first 16 KiB.
        juce::MemoryOutputStream body;
        body.preallocate (256);
        char chunk[readChunkBytes];
        while (body.getDataSize() <= (size_t) maxBodyBytes)
        {
            const int n = stream->read (chunk, readChunkBytes);
            if (n <= 0)
                break;
            body.write (chunk, (size_t) n);
            if (stopRequested())
                break;
        }

        finish();

        if (stopRequested() || body.getDataSize() > (size_t) maxBodyBytes)
            return false;

        reply = body.toString();
        return reply.isNotEmpty();
    }

    // The last permitted hop was answered with yet another redirect.
    return false;
}

bool Checker::run()
{
    juce::String product, version, endpoint;
    {
        // The worker takes its own copies, so no lock is held while the network is busy.
        const juce::ScopedLock held (stateLock);
        product = productId;
        version = runningVersion;
        endpoint = endpointUrl;
    }

    juce::String reply;
    bool good = false;
    {
        // One watchdog spans all hops together. With the default options, three connections of up
        // to 5000 ms each could take 15000 ms, but the request is cancelled after 12000 ms. stop()
        // waits for the watchdog's thread, so its callback cannot run once this block is left.
        Watchdog watchdog (options.watchdogTimeoutMs, [this] { cancel(); });
        watchdog.start();
        good = fetch (endpoint, product, version, reply);
        watchdog.stop();
    }

    if (stopRequested() || ! good)
        return false;

    // A reply that is no JSON object, or names no version, leaves latest empty and counts as a
    // failure, so the stored answer stays as it was.
    auto state = parseReply (reply, product, version);
    if (state.latest.isEmpty())
        return false;

    state.checkedAt = options.wallNow();
    {
        const juce::ScopedLock held (stateLock);
        cached = state;
    }

    auto& settings = options.settings->userSettings();
    // Each value is saved at once and checkedAt comes last. If the process ends in between, the
    // old check time is still on disk and the next start asks again.
    const auto store = [&] (const char* name, const juce::String& value)
    {
        settings.setValue (settingKeyFor (product, name), value);
        settings.saveIfNeeded();
    };
    store ("latest", state.latest);
    store ("page", state.page);
    store ("download", state.download);
    store ("checkedAt", juce::String (state.checkedAt));

    // The message is delivered later on the message thread, by which time getState() already
    // returns the new answer.
    sendChangeMessage();
    return true;
}

UpdateState Checker::parseReply (const juce::String& text, const juce::String& product, const juce::String& version)
{
    UpdateState state;
    state.productId = product;
    state.runningVersion = version;

    const auto json = juce::JSON::parse (text);
    auto* object = json.getDynamicObject();
    if (object == nullptr || ! json.isObject())
        return state;

    const auto member = [object] (const char* name) { return object->getProperty (name).toString(); };

    // The first name with a non-empty value wins: a reply with linuxVersion "2.0" and version
    // "2.1" gives "2.0".
    for (const auto* name : { "latest", "linuxVersion", "version" })
    {
        const auto candidate = member (name);
        if (candidate.isNotEmpty())
        {
            state.latest = candidate.trim();
            break;
        }
    }

    // Only https addresses are kept: the reply comes from the network, and whoever shows an
    // available update must never be handed another kind of address to open.
    const auto secureOrEmpty = [] (const juce::String& address)
    {
        const auto trimmed = address.trim();
        return isSecureWebAddress (trimmed) ? trimmed : juce::String();
    };

    // A missing or refused address becomes empty without spoiling the reply, since only latest
    // decides whether it is good.
    state.page = secureOrEmpty (member ("page"));

    const auto download = object->getProperty ("download");
    // The member has to be an object keyed by platform; a plain text here leaves the download
    // address empty.
    if (auto* downloads = download.getDynamicObject(); downloads != nullptr && download.isObject())
        state.download = secureOrEmpty (downloads->getProperty (platformWord).toString());

    return state;
}

//==============================================================================
void Checker::recordResult (bool ok)
{
    const juce::ScopedLock held (stateLock);

    if (ok)
    {
        failureCount = 0;
        nextAllowedTime = 0;
        return;
    }

    const int previous = failureCount;
    failureCount = std::min (previous + 1, maxFailureCount);
    // The delay doubles from one minute: the first failure waits 60000 ms and the fourth 480000
    // ms. From the tenth on the shift stays at 9, and 60000 x 512 = 30720000 is cut to 21600000.
    // The jitter adds up to a quarter, so the first wait lies between 60000 and 75000 ms.
    const auto delay = std::min (firstRetryDelayMs << std::min (previous, 9), longestRetryDelayMs);
    nextAllowedTime = nowMs() + delay + randomJitter (delay / 4);
}

// Interrupts a blocked connect or read and leaves the stop request for the worker to find. It does
// not wait for the worker, because the watchdog calls it while the worker is still inside fetch().
// Repeated calls do nothing.
void Checker::cancel()
{
    const juce::ScopedLock held (streamLock);

    if (worker == nullptr || worker->isStopRequested())
        return;

    if (inFlight != nullptr)
        inFlight->cancel();

    worker->requestStop();
}

//==============================================================================
bool Checker::isUpdateAvailable() const
{
    // One copy is taken, so both versions come from the same answer even if the worker replaces it
    // meanwhile.
    const auto state = getState();
    return isNewerVersion (state.latest, state.runningVersion);
}

bool Checker::isDismissed() const
{
    const auto state = getState();
    if (state.latest.isEmpty())
        return false;

    const auto dismissed = options.settings->userSettings().getValue (settingKeyFor (state.productId, "dismissed"), {});
    // Only the exact version counts as dismissed: after "2.1" was dismissed, an answer naming
    // "2.2" is not.
    return dismissed == state.latest;
}
} // namespace orvane::updates
