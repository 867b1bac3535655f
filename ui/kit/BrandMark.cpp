/*
 * Draws the mark and the wordmark side by side, decoding both into the shared cache on the first
 * draw. A part that did not load is left out and the other is still drawn.
 */
#include "ui/kit/BrandMark.h"

#include "ui/kit/Cache.h"
#include "ui/kit/EmbeddedResources.h"

namespace sennwick::ui::art
{
namespace
{
void loadBrand (Cache& cache)
{
    // Set before decoding, so a missing resource is not looked up again on every draw.
    cache.brandLoaded = true;
    cache.brandMark = decodeEmbeddedImage ("orvane-mark-320.png");
    int size = 0;
    if (const char* bytes = findEmbeddedResource ("orvane-wordmark-ondark.svg", size))
        if (auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (bytes, size)))
            cache.wordmark = juce::Drawable::createFromSVG (*xml);
}
} // namespace

BrandMarkLayout brandMarkLayout (juce::Rectangle<float> box)
{
    // A box 95 high gives s = 0.5: the mark is 60.365 by 95 and the wordmark starts 82.365 right
    // of and 22.5 below the corner.
    const float s = box.getHeight() / 190.0f;
    return { { box.getX(), box.getY(), 120.73f * s, 190.0f * s },
             juce::AffineTransform::scale (s).translated (box.getX() + 164.73f * s, box.getY() + 45.0f * s) };
}

void drawBrandMark (juce::Graphics& g, juce::Rectangle<float> box)
{
    auto* cache = Cache::getInstance();
    if (! cache->brandLoaded)
        loadBrand (*cache);
    const auto layout = brandMarkLayout (box);
    if (cache->brandMark.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (cache->brandMark, layout.mark, juce::RectanglePlacement::stretchToFit);
    }
    if (cache->wordmark != nullptr)
        cache->wordmark->draw (g, 1.0f, layout.wordmark);
}
} // namespace sennwick::ui::art
