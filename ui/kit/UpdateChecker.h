#pragma once

#include "ui/kit/BackgroundThread.h"
#include "ui/kit/SharedSettingsFile.h"
#include "ui/kit/UpdateState.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace orvane::updates
{
/** Asks the update service, at most once a day and never while a request runs, whether a
    newer version exists, and keeps the answer in the shared settings file. The request runs
    on a lowest-priority thread of its own, is cancelled by a watchdog, and backs off
    exponentially after failures. Each good reply is announced to change listeners.

    Nothing is requested until configure() names a product and an endpoint: an https address
    (plain http only to a loopback host). Nothing is downloaded or opened: the reply's
    addresses are only stored, and only when they are https addresses. */
class Checker : public juce::ChangeBroadcaster
{
public:
    /** What the checker takes from its surroundings; tests replace these. */
    struct Options
    {
        std::shared_ptr<tavik4::ui::detail::SharedSettingsFile> settings; ///< default: SharedSettingsFile::shared()
        std::function<std::int64_t()> monotonicNow; ///< ms; default: the monotonic clock
        std::function<std::int64_t()> wallNow;      ///< ms since 1970; default: juce::Time::currentTimeMillis
        int watchdogTimeoutMs = 12000;
        int connectionTimeoutMs = 5000;
    };

    static constexpr std::int64_t checkIntervalMs = 86'400'000;
    static constexpr int maxBodyBytes = 16384;
    static constexpr int maxRedirects = 2;
    static constexpr const char* platformWord = "linux";

    Checker();
    explicit Checker (Options options);
    ~Checker() override;

    /** The process's checker, made when none is alive. Any thread. */
    static std::shared_ptr<Checker> shared();

    /** Sets the product, the running version and the service's address, then loads the last
        answer from the settings. Message thread. */
    void configure (const juce::String& productId, const juce::String& runningVersion, const juce::String& endpointUrl);

    /** The settings that name the product and the service: "updates.productId" and
        "updates.endpoint" (per-user, else all-users). Both are empty unless someone sets them,
        so a fresh installation asks nothing of anyone. */
    static constexpr const char* productIdSetting = "updates.productId";
    static constexpr const char* endpointSetting = "updates.endpoint";

    /** configure() with the product and the endpoint taken from those settings. Message thread. */
    void configureFromSettings (const juce::String& runningVersion);

    /** Starts a request when one is due; true when it did. Cheap when nothing is due.
        Message thread. */
    bool maybeCheck();

    /** A copy of the last known answer. */
    UpdateState getState() const;

    /** Whether the last known answer names a newer version than the running one. */
    bool isUpdateAvailable() const;

    /** Whether the user dismissed the newest known version. */
    bool isDismissed() const;

    /** "updates." + product identifier + "." + name. */
    juce::String settingKey (const juce::String& name) const;

    /** Stops the request in flight. Any thread (the watchdog and the destructor call it). */
    void cancel();

    /** True from the start of a request until its worker's last step. */
    bool isRunning() const noexcept { return running.load(); }

    /** The answer a reply text gives, starting from the product and running version. */
    static UpdateState parseReply (const juce::String& text, const juce::String& productId, const juce::String& runningVersion);

private:
    class ExitListener;

    static juce::String settingKeyFor (const juce::String& productId, const juce::String& name);
    void loadCachedState();
    void threadMain();
    bool run();
    bool fetch (const juce::String& endpointUrl, const juce::String& productId, const juce::String& runningVersion,
                juce::String& reply);
    void recordResult (bool ok);
    std::int64_t nowMs() const { return options.monotonicNow(); }
    bool stopRequested() const;

    Options options;

    // Guards the configuration, the cached state, the failure count and the next allowed time.
    mutable juce::CriticalSection stateLock;
    // Guards the request in flight, the worker pointer and the setting of the stop request:
    // the watchdog's thread cancels while the worker makes and destroys its streams.
    juce::CriticalSection streamLock;
    juce::WebInputStream* inFlight = nullptr;

    juce::String productId, runningVersion, endpointUrl;
    const juce::String settingsPrefix { "updates." };
    std::int64_t nextAllowedTime = 0;
    int failureCount = 0;
    UpdateState cached;

    std::atomic<bool> running { false };
    std::unique_ptr<BackgroundThread> worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Checker)
};
} // namespace orvane::updates
