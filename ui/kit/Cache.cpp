/*
 * Makes the one art cache on first use and releases its contents when JUCE deletes it at shutdown.
 */
#include "ui/kit/Cache.h"

namespace sennwick::ui::art
{
std::atomic<Cache*> Cache::instance { nullptr };

Cache* Cache::getInstance()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (auto* existing = instance.load())
        return existing;
    auto* made = new Cache();
    instance.store (made);
    return made;
}

Cache::~Cache()
{
    // The pointer is cleared before the contents go, and only if it still names this object.
    auto* self = this;
    instance.compare_exchange_strong (self, nullptr);
    wordmark.reset();
    brandMark = {};
    textImages.clear();
    typefaces.clear();
    knobFrames.clear();
    knobTiers.clear();
    keysSets.clear();
    headerSets.clear();
    deckSets.clear();
    footerSets.clear();
}
} // namespace sennwick::ui::art
