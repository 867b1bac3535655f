// Draws every embedded image of the UI (panel art in both tiers, knob filmstrips,
// the maker's mark) and the wordmark SVG into a folder. Run by the build:
//     sennwick_artgen <output folder> <label typeface .ttf>
#include "tools/ArtStyle.h"
#include "tools/BrandArt.h"
#include "tools/KnobArt.h"
#include "tools/PanelArt.h"

#include <atomic>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
using namespace sennwick::tools;

// One PNG to make. The painting is held back as a call, so no image takes up memory until a thread
// picks the job up; cost is the pixel count and serves only to order the jobs.
struct Job
{
    juce::String fileName;
    std::int64_t cost = 0;
    std::function<juce::Image()> render;
};

bool writePng (const juce::File& file, const juce::Image& image)
{
    // A FileOutputStream on an existing file starts at its end, so without this a second run would
    // append its PNG to the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    juce::PNGImageFormat png;
    // The stream buffers its writes, so it is flushed before its status is read; otherwise a full
    // disk could go unnoticed on the last block.
    return png.writeImageToStream (image, out) && (out.flush(), out.getStatus().wasOk());
}

// Lists the mark, two tiers of each panel image and 3 strips of 61 frames in two sizes, 366 knob
// images. File names must differ, since two threads may be writing at once.
std::vector<Job> makeJobs()
{
    std::vector<Job> jobs;
    jobs.push_back ({ "orvane-mark-320.png", 203 * 320, [] { return renderBrandMark(); } });
    for (const auto& art : panelArtTable())
        for (bool large : { false, true })
        {
            auto name = juce::String (art.name) + (large ? "@3.6x.png" : "@2x.png");
            auto cost = large ? (std::int64_t) art.width36x * art.height36x : (std::int64_t) art.width2x * art.height2x;
            // The table entry is captured by reference and has to outlive the jobs, which run
            // after this function has returned; the tier flag is copied because the loop changes
            // it.
            jobs.push_back ({ name, cost, [&art, large] { return renderPanel (art, large); } });
        }
    for (auto strip : { KnobStrip::body, KnobStrip::lens, KnobStrip::lensIdle })
        for (int frame = 0; frame <= 60; ++frame)
            for (int pixels : { 192, 346 })
            {
                // Frame 7 at 192 pixels ends in "_007_x2.png", at 346 pixels in "_007_x36.png".
                auto name = juce::String (knobStripName (strip)) + "_" + juce::String (frame).paddedLeft ('0', 3)
                          + (pixels == 192 ? "_x2.png" : "_x36.png");
                jobs.push_back ({ name, (std::int64_t) pixels * pixels,
                                  [strip, frame, pixels] { return renderKnobFrame (strip, frame, pixels); } });
            }
    // Largest first, so the threads finish together.
    std::stable_sort (jobs.begin(), jobs.end(), [] (const Job& a, const Job& b) { return a.cost > b.cost; });
    return jobs;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: sennwick_artgen <output folder> <label typeface .ttf>\n";
        return 2;
    }
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File fontFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    if (! folder.createDirectory())
    {
        std::cerr << "sennwick_artgen: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }
    juce::MemoryBlock fontData;
    if (! fontFile.loadFileAsData (fontData))
    {
        std::cerr << "sennwick_artgen: cannot read " << fontFile.getFullPathName() << "\n";
        return 1;
    }
    auto typeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
    if (typeface == nullptr)
    {
        std::cerr << "sennwick_artgen: not a typeface: " << fontFile.getFullPathName() << "\n";
        return 1;
    }
    // Has to come before the wordmark and the threads: both set text through labelPath, which
    // falls back to the default font while no typeface is set.
    setLabelTypeface (typeface);

    auto svg = folder.getChildFile ("orvane-wordmark-ondark.svg");
    if (! svg.replaceWithText (wordmarkSvg(), false, false, "\n"))
    {
        std::cerr << "sennwick_artgen: cannot write " << svg.getFullPathName() << "\n";
        return 1;
    }

    const auto jobs = makeJobs();
    std::atomic<size_t> next { 0 };
    std::atomic<int> failures { 0 };
    auto worker = [&]
    {
        // Each thread takes the next free index from the shared counter, so a job runs once. A
        // failed write is counted and the rest still get drawn.
        for (size_t i = next++; i < jobs.size(); i = next++)
        {
            auto file = folder.getChildFile (jobs[i].fileName);
            if (! writePng (file, jobs[i].render()))
            {
                std::cerr << "sennwick_artgen: cannot write " << file.getFullPathName() << "\n";
                ++failures;
            }
        }
    };
    std::vector<std::thread> threads;
    // hardware_concurrency may return 0 when the number is unknown; the limit turns that into one
    // thread.
    const auto count = juce::jlimit (1u, 32u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i)
        threads.emplace_back (worker);
    for (auto& t : threads)
        t.join();
    // Only after the joins, as a painter still running would lose its typeface.
    setLabelTypeface (nullptr);
    return failures == 0 ? 0 : 1;
}
