#pragma once

#include "ui/kit/CachedArt.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace sennwick::ui::art
{
/** Everything the art code has decoded, kept for the life of the process (deleted at JUCE's
    shutdown). Reached through getInstance and the art functions; message thread only: the
    containers are not guarded. */
class Cache final : private juce::DeletedAtShutdown
{
public:
    /** The process's cache, made on the first call. Never null. */
    static Cache* getInstance();

    ~Cache() override;

    std::vector<KeysArt> keysSets;
    std::vector<HeaderArt> headerSets;
    std::vector<DeckArt> deckSets;
    std::vector<FooterArt> footerSets;
    std::vector<KnobTier> knobTiers;
    bool keysBuilt = false, headerBuilt = false, deckBuilt = false, footerBuilt = false, knobTiersBuilt = false;
    /** Oldest first, at most kKnobFrameCacheSize entries. */
    std::vector<KnobFrameEntry> knobFrames;
    std::map<juce::String, juce::Typeface::Ptr> typefaces;
    std::map<juce::String, juce::Image> textImages;
    juce::Image brandMark;
    std::unique_ptr<juce::Drawable> wordmark;
    bool brandLoaded = false;

private:
    Cache() = default;

    // Atomic so that a stale pointer is never half-seen; creation itself is message-thread only.
    static std::atomic<Cache*> instance;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Cache)
};
} // namespace sennwick::ui::art
