/*
 * Drives the loader for a room's art through rooms written into temporary folders, each test then
 * damaging or swapping single files of an otherwise whole room. Loading reads the JSON texts,
 * decodes the sprites and records the plates from their headers; a plate's pixels are decoded at
 * its first pick, so the tests tell load-time notes from pick-time failures. Sprites and plates
 * share one byte budget per room, and a plate's result, image or null, is cached in the loaded
 * object. A test that needs a fresh decode therefore loads the room again.
 */
#include "ui/stage/art/StageAssets.h"
#include "ui/stage/art/StageImageCodecs.h"

#include "platform/support/ScopedVariable.h"
#include "support/Deadline.h"
#include "ui/stage/support/StageFixture.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <thread>

using namespace sennwick::ui;
using namespace sennwick::test;
using sennwick::testsupport::ScopedVariable;

namespace
{
// The text has a stage camera only, so the plan view gets nothing. What is passed as extra lands
// after "room": 1 and must end with a comma. It may repeat a key: a second "room" replaces the
// first, which the 1e999 case below relies on.
juce::String camerasWith (const juce::String& stageCamera, const juce::String& extra = {})
{
    return "{ \"room\": 1, " + extra + "\"cameras\": { \"stage\": " + stageCamera + " } }";
}

// Keeps the stored order, so comparing the result with a list checks the sorting as well as which
// plates were kept.
std::vector<int> widthsOf (const StageAssetView& view)
{
    std::vector<int> widths;
    for (const auto& p : view.plates)
        widths.push_back (p.width);
    return widths;
}
} // namespace

// The baseline for the other tests: a whole room gives no notes, and each kind of value from its
// files arrives in its field.
TEST (StageAssets, LoadsAWholeRoom)
{
    StageFixture fixture;
    const auto room = fixture.folder ("room2");
    StageFixture::writeRoom (room, 2);
    // Both a JPEG and a PNG of one plate: the JPEG is used.
    StageFixture::writePng (room.getChildFile ("stage_960.png"), solidImage (16, 9, { 0, 0, 0, 255 }));

    // Notes collect what the loader refused or dropped. An empty list matters here because a
    // dropped file would otherwise show only as a missing image.
    juce::StringArray notes;
    const auto assets = loadStageAssets (room, &notes);
    EXPECT_TRUE (notes.isEmpty()) << notes.joinIntoString ("\n");
    EXPECT_EQ (assets.room, 2);
    EXPECT_DOUBLE_EQ (assets.surfaceZ, 0.25);

    const auto& stage = assets.views[STAGE];
    const auto& plan = assets.views[PLAN];
    EXPECT_TRUE (stage.hasCamera && plan.hasCamera);
    EXPECT_FALSE (stage.camera.ortho);
    EXPECT_TRUE (plan.camera.ortho);
    // Ascending order is a rule the picking depends on: it takes the first plate wide enough,
    // which is the smallest one that will do only if the list is sorted.
    EXPECT_EQ (widthsOf (stage), (std::vector<int> { 960, 1920, 3840 })); // written widest first
    EXPECT_EQ (stage.plates[0].path.getFileName(), "stage_960.jpg");
    EXPECT_EQ (stage.plates[0].height, 540);
    EXPECT_EQ (plan.plates.at (0).path.getFileName(), "plan_1000.png");

    for (const auto* sprite : { &stage.sourceOff, &stage.sourceEmit, &stage.sourceReflect, &stage.listener, &plan.sourceOff,
                                &plan.listener, &stage.listenerArrays[2], &plan.listenerArrays[0], &assets.pool, &assets.poolWide })
        EXPECT_TRUE (sprite->image.isValid());
    EXPECT_TRUE (stage.sourceEmit.emissive);
    EXPECT_FALSE (stage.listener.emissive);
    EXPECT_FLOAT_EQ (assets.poolWide.poolRadius, 0.7f); // from its _256 entry

    // The solid source sprite lost its veil and was cropped to the object plus one pixel.
    EXPECT_EQ (stage.sourceOff.image.getWidth(), 26);
    // The anchor moves with the crop. The first opaque row is 8, so with its one pixel of margin
    // the crop starts at row 7, and an anchor at row 60 becomes 60 - 7 = 53.
    EXPECT_EQ (stage.sourceOff.anchor, (std::array<float, 2> { 13, 53 }));
    EXPECT_TRUE (stage.sourceOff.hasBeam);
    // Rows 8..55 are opaque: (56 - 8) x 1.6 / (60 - 8) + 0.02 (positions before the crop).
    EXPECT_NEAR (stage.contactHeight, 48 * 1.6f / 52 + 0.02f, 1e-5f);
    EXPECT_EQ (plan.contactHeight, 0.0f);

    EXPECT_EQ (assets.style[STAGE][styleFactorEmit], 2.0f);
    EXPECT_EQ (assets.style[PLAN][styleFactorWhiteFrom], 0.05f);
    // A factor missing from the file is NaN, not 0, so that a caller can tell "not given" from a
    // factor that was set to zero.
    EXPECT_TRUE (std::isnan (assets.style[PLAN][styleFactorEmit]));
    EXPECT_TRUE (std::isnan (assets.style[STAGE][styleFactorPool]));
}

// Covers the choice of plate, the cache behind it, and the answers when there is no plate to give.
TEST (StageAssets, PickPlateTakesTheFirstWideEnoughAndDecodesOnce)
{
    StageFixture fixture;
    const auto room = fixture.folder ("room0");
    StageFixture::writeRoom (room, 0);
    const auto assets = loadStageAssets (room);

    struct Case
    {
        int wanted, width, height;
    };
    // In turn: 960 is too narrow for 1000, so the next plate is taken; nothing reaches 4000, so
    // the widest stands in; anything below 960 gets the narrowest; and a plate of exactly the
    // wanted width is wide enough.
    for (const auto& c : { Case { 1000, 1920, 1080 }, Case { 4000, 3840, 2160 }, Case { 500, 960, 540 }, Case { 1920, 1920, 1080 } })
    {
        // Starts from sizes no plate has, so the values compared below must have been written by
        // the call.
        int w = -1, h = -1;
        const auto& image = assets.pickPlate (STAGE, c.wanted, w, h);
        EXPECT_EQ (w, c.width) << c.wanted;
        EXPECT_EQ (h, c.height) << c.wanted;
        EXPECT_EQ (image.getWidth(), 16); // the file's own size; the declared one is for projection
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    }

    // Two threads asking for the same plate get the one cached image.
    const juce::Image* seen[2] {};
    // Each thread has its own w and h, because the call writes through them, and its own slot in
    // the array, so the only thing the two share is the art. The slots are read after both joins.
    std::thread a ([&] { int w, h; seen[0] = &assets.pickPlate (PLAN, 100, w, h); });
    std::thread b ([&] { int w, h; seen[1] = &assets.pickPlate (PLAN, 100, w, h); });
    // The joins run under a time limit, so two threads that block each other in the cache fail the
    // test instead of hanging it.
    returnsWithin (std::chrono::seconds (10), "two threads picking one plate", [&] { a.join(); b.join(); });
    // Equal addresses, not just equal pixels, show that the plate was decoded into one place and
    // that both callers refer to it.
    EXPECT_EQ (seen[0], seen[1]);
    EXPECT_TRUE (seen[0]->isValid());

    // A plate removed after loading is cached as a null image and not tried again.
    const auto later = loadStageAssets (room);
    // Deleted between loading and the first pick: the plate is already in the list, so the failure
    // comes when its pixels are wanted.
    room.getChildFile ("stage_3840.jpg").deleteFile();
    int w = 0, h = 0;
    EXPECT_FALSE (later.pickPlate (STAGE, 5000, w, h).isValid());
    // The file is back and readable, yet the same object still answers with null, because the
    // failed attempt was cached. Only another load would see it.
    StageFixture::writeJpeg (room.getChildFile ("stage_3840.jpg"), solidImage (16, 9, { 1, 2, 3, 255 }));
    EXPECT_FALSE (later.pickPlate (STAGE, 5000, w, h).isValid());

    // No plates: the shared empty image, size untouched; moving keeps the cache.
    StageAssets moved (loadStageAssets (room));
    // Assigning the object to itself must leave it usable, as the picks below go on using it.
    moved = std::move (moved);
    w = h = 7;
    EXPECT_FALSE (moved.pickPlate (PLAN + 1, 100, w, h).isValid());
    StageAssets empty;
    // An object without plates and a view index out of range give the very same image, which
    // belongs to neither object. The size stays at 7 through these calls, so callers must not read
    // it as the plate's size when the image is null.
    EXPECT_EQ (&empty.pickPlate (STAGE, 100, w, h), &moved.pickPlate (-1, 100, w, h));
    EXPECT_EQ (w, 7);
}

// Each case replaces one file of a whole room and looks at what the loader makes of it. Bad input
// must fall back to defaults for the part it concerns and leave the rest readable.
TEST (StageAssets, MalformedFilesReadAsAbsent)
{
    StageFixture fixture;
    const auto room = fixture.folder ("room1");
    StageFixture::writeRoom (room, 1);

    // The checks are plain function pointers, so the lambdas in the table cannot capture anything;
    // each sees only the loaded assets.
    struct Case
    {
        const char* file;
        juce::String text;
        void (*check) (const StageAssets&);
    };
    // The texts range from valid JSON of the wrong shape, through cut text and 100000 nested
    // brackets that a recursive parser must refuse before its stack runs out, to numbers that do
    // not fit their type.
    const Case cases[] = {
        { "cameras.json", "[1, 2]", [] (const StageAssets& a) {
             // Without readable cameras the room counts as absent as a whole: sprites and style
             // stay at their defaults although their own files are intact.
             EXPECT_EQ (a.room, 0);
             EXPECT_FALSE (a.hasAnyPlate());
             EXPECT_FALSE (a.views[STAGE].sourceOff.image.isValid()); // no sprite either
             EXPECT_TRUE (std::isnan (a.style[STAGE][styleFactorEmit]));
             EXPECT_EQ (a.views[STAGE].camera.lensMm, 50.0);
         } },
        { "cameras.json", "{ \"room\": ", [] (const StageAssets& a) { EXPECT_FALSE (a.hasAnyPlate()); } },
        { "cameras.json", juce::String::repeatedString ("[", 100000), [] (const StageAssets& a) { EXPECT_EQ (a.room, 0); } },
        // Valid, but longer than any room's cameras need: read as absent.
        { "cameras.json", camerasWith (StageFixture::perspectiveCamera (StageFixture::resolution (960, 540, "stage_960")))
                              + juce::String::repeatedString (" ", (int) maxStageTextBytes),
          [] (const StageAssets& a) {
              // Spaces after the closing brace are legal JSON, and as many of them as the whole
              // limit put the text over it. Length is thus the only reason to refuse it.
              EXPECT_EQ (a.room, 0);
              EXPECT_FALSE (a.hasAnyPlate());
          } },
        // Numbers longer than the parser can gather: the file reads as not JSON.
        { "cameras.json", "{ \"room\": 12345678901234567890, \"cameras\": {} }", [] (const StageAssets& a) { EXPECT_EQ (a.room, 0); } },
        { "sprites.json", "{ \"surfaceZ\": 1e12345678901 }", [] (const StageAssets& a) { EXPECT_DOUBLE_EQ (a.surfaceZ, 0.0); } },
        { "sprites.json", "{ \"surfaceZ\": 0.1234567890123456789012345, \"x\": \"12345678901234567890\" }",
          [] (const StageAssets& a) { EXPECT_NEAR (a.surfaceZ, 0.123456789, 1e-9); } },
        { "cameras.json", camerasWith (StageFixture::perspectiveCamera (StageFixture::resolution (960, 540, "stage_960")), "\"room\": 1e999, "),
          [] (const StageAssets& a) { EXPECT_EQ (a.room, 0); } }, // a non-finite number counts as absent
        { "sprites.json", "[]", [] (const StageAssets& a) {
             // A list is valid JSON but has no entries by name, so the sprite gets no scale, and
             // without a scale no contact height can be worked out.
             EXPECT_EQ (a.views[STAGE].sourceOff.pixelsPerMetre, 0.0f);
             EXPECT_EQ (a.views[STAGE].contactHeight, 0.0f);
         } },
        { "sprites.json", "{ \"surfaceZ\": 1.5 }", [] (const StageAssets& a) { EXPECT_DOUBLE_EQ (a.surfaceZ, 1.5); } },
        { "sprites.json", "{ \"surfaceZ\": \"high\", \"sprites\": [ { \"file\": \"../source_stage_off_512.png\", \"pixelsPerMetre\": 3 } ] }",
          [] (const StageAssets& a) {
              EXPECT_DOUBLE_EQ (a.surfaceZ, 0.0);
              // The entry names the right file but through a parent folder, so it does not match
              // the sprite and its scale of 3 is not applied.
              EXPECT_EQ (a.views[STAGE].sourceOff.pixelsPerMetre, 0.0f);
          } },
        { "sprites.json", "{ \"sprites\": [ { \"file\": \"source_stage_off_512.png\", \"pixelsPerMetre\": 1e999, \"poolRadiusM\": 1e39 } ] }",
          [] (const StageAssets& a) {
              // 1e999 is too large even for a double and becomes infinite. 1e39 is a finite double
              // but above the largest float, about 3.4e38, so the radius keeps its default of 0.5.
              EXPECT_EQ (a.views[STAGE].sourceOff.pixelsPerMetre, 0.0f);
              EXPECT_EQ (a.views[STAGE].sourceOff.poolRadius, 0.5f); // overflows a float: absent
          } },
        { "style.json", "{ \"plan\": { \"emit\": 3 } }", [] (const StageAssets& a) {
             EXPECT_EQ (a.style[PLAN][styleFactorEmit], 3.0f);
             // Goes over every factor of both views: a style file that sets one must leave the
             // others NaN, including the same factor in the other view.
             for (int v = 0; v < 2; ++v)
                 for (int k = 0; k < styleFactorCount; ++k)
                     EXPECT_TRUE ((v == PLAN && k == styleFactorEmit) || std::isnan (a.style[(size_t) v][(size_t) k]));
         } },
        { "style.json", "{ \"stage\": { \"pool\": 1e39, \"emit\": \"strong\" } }", [] (const StageAssets& a) {
             // The two kinds of bad value differ: a number too large for a float counts as not
             // given and stays NaN, while text is read as a number and gives 0.
             EXPECT_TRUE (std::isnan (a.style[STAGE][styleFactorPool]));
             EXPECT_EQ (a.style[STAGE][styleFactorEmit], 0.0f); // text that is not a number reads as 0
         } },
        { "source_stage_off_512.png", "garbage", [] (const StageAssets& a) {
             // The scale comes from sprites.json, so it survives an image that cannot be decoded.
             // Code that uses the scale must test the image separately.
             EXPECT_FALSE (a.views[STAGE].sourceOff.image.isValid());
             EXPECT_EQ (a.views[STAGE].sourceOff.pixelsPerMetre, 30.0f); // metadata still read
         } },
    };

    // The original is set aside and moved back after each case, so every case starts from a whole
    // room and the order of the table does not matter.
    for (const auto& c : cases)
    {
        const auto file = room.getChildFile (c.file);
        const auto saved = room.getChildFile ("saved");
        file.copyFileTo (saved);
        StageFixture::writeText (file, c.text);
        // Shortened because some of the texts are very long.
        SCOPED_TRACE (juce::String (c.file) + ": " + c.text.substring (0, 60));
        c.check (loadStageAssets (room));
        saved.moveFileTo (file);
    }
}

// Puts good and bad entries into one list and gives each a different declared width, so the widths
// that remain tell which entries were accepted.
TEST (StageAssets, PlateEntriesAreCheckedBeforeUse)
{
    StageFixture fixture;
    const auto room = fixture.folder ("room1");
    StageFixture::writeRoom (room, 1);
    const auto plate = [&] (const char* name) { return room.getChildFile (name); };

    StageFixture::writeJpeg (plate ("ok.jpg"), solidImage (8, 8, { 1, 1, 1, 255 }));
    plate ("ok.jpg").copyFileTo (plate ("huge.jpg"));
    // One MiB above the limit. The file still begins as a readable JPEG, so its length is what
    // gets it refused.
    std::filesystem::resize_file (plate ("huge.jpg").getFullPathName().toStdString(), 65u * 1024 * 1024); // sparse
    // A PNG whose header claims 20000 x 10 pixels.
    StageFixture::writePng (plate ("wide.png"), solidImage (8, 8, { 1, 1, 1, 255 }));
    {
        juce::MemoryBlock bytes;
        plate ("wide.png").loadFileAsData (bytes);
        auto* b = static_cast<juce::uint8*> (bytes.getData());
        // In a PNG the width is the big-endian number in bytes 16 to 19. The upper two are already
        // zero for a width of 8, and 0x4e20 is 20000. The height stays 8, as the expected note
        // says.
        b[18] = 0x4e, b[19] = 0x20; // width 20000
        plate ("wide.png").replaceWithData (bytes.getData(), bytes.getSize());
    }
    {
        // Its header is whole, its data cut off.
        StageFixture::writePng (plate ("whole.png"), solidImage (32, 32, { 9, 99, 199, 255 }));
        juce::MemoryBlock bytes;
        plate ("whole.png").loadFileAsData (bytes);
        // The signature and the header chunk take 33 bytes, so 50 bytes leave the size readable
        // and the pixel data incomplete.
        plate ("cut.png").replaceWithData (bytes.getData(), 50);
    }
    plate ("ok.jpg").copyFileTo (plate ("folder.png"));
    plate ("folder.jpg").createDirectory(); // a folder is not a plate file; the .png is used

    // The declared size may be 1 to 16384 a side, so 0 and 16385 are refused and 16384 is kept.
    // This range is for projection and separate from the cap on the file's own pixels: the 16384
    // entry points at an image of 8 x 8.
    const auto resolutions = StageFixture::resolution (100, 100, "ok") + ", " + StageFixture::resolution (0, 100, "ok") + ", "
                           + StageFixture::resolution (16385, 100, "ok") + ", " + StageFixture::resolution (16384, 1, "ok") + ", "
                           + StageFixture::resolution (200, 100, "../room1/ok") + ", " + StageFixture::resolution (300, 100, "/tmp/ok")
                           + ", " + StageFixture::resolution (400, 100, "..") + ", " + StageFixture::resolution (500, 100, "missing")
                           + ", " + StageFixture::resolution (600, 100, "huge") + ", " + StageFixture::resolution (700, 100, "wide")
                           + ", " + StageFixture::resolution (800, 100, "folder") + ", " + StageFixture::resolution (900, 100, "cut");
    StageFixture::writeText (plate ("cameras.json"), camerasWith (StageFixture::orthoCamera (resolutions)));

    juce::StringArray notes;
    const auto assets = loadStageAssets (room, &notes);
    EXPECT_EQ (widthsOf (assets.views[STAGE]), (std::vector<int> { 100, 800, 900, 16384 }));
    // Index 1 is the entry of width 800, whose name matches both a folder and a file.
    EXPECT_EQ (assets.views[STAGE].plates[1].path.getFileName(), "folder.png");

    // A missing plate file is dropped quietly; every refusal has a note.
    const auto joined = notes.joinIntoString ("\n");
    for (const auto* needle : { "\"../room1/ok\" is not a plain file name", "\"/tmp/ok\" is not a plain", "\"..\" is not a plain",
                                "declares a size outside", "huge.jpg: larger than 64 MiB", "wide.png: declares 20000 x 8 pixels" })
        EXPECT_TRUE (joined.contains (needle)) << needle << "\n" << joined;
    EXPECT_FALSE (joined.contains ("missing")) << joined;

    // The truncated PNG passed its header check, fails to decode and stays a null plate. One
    // note says so on standard error while the log variable is set, and nothing of the plates
    // that decode; the log file holds the search's lines only, so it gets nothing.
    const auto log = fixture.folder ("logs").getChildFile ("stage.log");
    int w = 0, h = 0;
    {
        ScopedVariable logVariable ("SENNWICK_STAGE_LOG", log.getFullPathName().toStdString());
        CapturedErrors errors;
        EXPECT_FALSE (assets.pickPlate (STAGE, 900, w, h).isValid());
        // The declared width is reported even though the image is null, so a caller can still
        // project the view.
        EXPECT_EQ (w, 900);
        EXPECT_TRUE (assets.pickPlate (STAGE, 1, w, h).isValid());
        // The second pick of the damaged plate answers from the cache. If it decoded again, there
        // would be a second line and the count below would fail.
        EXPECT_FALSE (assets.pickPlate (STAGE, 900, w, h).isValid());
        juce::StringArray lines;
        lines.addLines (errors.written());
        lines.removeEmptyStrings();
        ASSERT_EQ (lines.size(), 1) << errors.written();
        EXPECT_TRUE (lines[0].contains (" room 1: ")) << lines[0];
        EXPECT_TRUE (lines[0].endsWith ("cut.png: does not decode; the view is drawn without it")) << lines[0];
        EXPECT_FALSE (log.exists());
    }

    // Without the variable the note goes nowhere.
    ScopedVariable unset ("SENNWICK_STAGE_LOG", std::nullopt);
    CapturedErrors errors;
    // A new load is needed: the first object has already cached this plate as null and would stay
    // silent with or without the variable.
    const auto again = loadStageAssets (room);
    EXPECT_FALSE (again.pickPlate (STAGE, 900, w, h).isValid());
    EXPECT_TRUE (errors.written().isEmpty()) << errors.written();
}

// Sprites may have 1024 pixels a side and plates 8192. Each cap is tried at its exact value and
// one pixel above, and with headers that claim more than the file holds.
TEST (StageAssets, EachKindOfImageHasItsOwnSideCapCheckedFromTheHeader)
{
    StageFixture fixture;
    const auto room = fixture.folder ("room1");
    StageFixture::writeRoom (room, 1);
    const auto file = [&] (const char* name) { return room.getChildFile (name); };

    // Sprites (512 px art): a header that lies about a small sprite, a valid PNG one pixel over
    // the sprite cap, and one at the cap.
    StageFixture::patchPngSize (file ("source_stage_off_512.png"), 16384, 16384);
    // This file really has the pixels it declares, so it shows that the cap applies to well-formed
    // images too.
    StageFixture::writeLargePng (file ("listener_stage_512.png"), stageSpriteLimits.side + 1, stageSpriteLimits.side + 1);
    StageFixture::writeLargePng (file ("listener_plan_512.png"), stageSpriteLimits.side, stageSpriteLimits.side);

    // Plates: lying PNG and JPEG headers over the plate cap, and a header at it.
    StageFixture::writePng (file ("tall.png"), solidImage (8, 8, { 1, 1, 1, 255 }));
    StageFixture::patchPngSize (file ("tall.png"), 100, stagePlateLimits.side + 1);
    StageFixture::writeJpeg (file ("wide.jpg"), solidImage (8, 8, { 1, 1, 1, 255 }));
    {
        juce::MemoryBlock bytes;
        file ("wide.jpg").loadFileAsData (bytes);
        auto* b = static_cast<juce::uint8*> (bytes.getData());
        // Looks for the JPEG's frame header, marker ff c0. After the marker come two bytes of
        // length, one of precision, two of height and two of width, so the width is at i + 7 and i
        // + 8. The bound of i + 9 keeps both writes inside the block.
        for (size_t i = 0; i + 9 < bytes.getSize(); ++i)
            if (b[i] == 0xff && b[i + 1] == 0xc0)
            {
                b[i + 7] = 0x40, b[i + 8] = 0x00; // width 16384
                break;
            }
        file ("wide.jpg").replaceWithData (bytes.getData(), bytes.getSize());
    }
    StageFixture::writePng (file ("edge.png"), solidImage (8, 8, { 1, 1, 1, 255 }));
    // Exactly at the cap on both sides. It is kept as a plate although its data is for 8 x 8,
    // since loading looks at a plate's header only.
    StageFixture::patchPngSize (file ("edge.png"), stagePlateLimits.side, stagePlateLimits.side);
    const auto resolutions = StageFixture::resolution (960, 540, "stage_960") + ", " + StageFixture::resolution (1000, 100, "tall")
                           + ", " + StageFixture::resolution (2000, 100, "wide") + ", " + StageFixture::resolution (8192, 8192, "edge");
    StageFixture::writeText (file ("cameras.json"), camerasWith (StageFixture::orthoCamera (resolutions)));

    juce::StringArray notes;
    const auto assets = loadStageAssets (room, &notes);
    const auto joined = notes.joinIntoString ("\n");
    // Each text is compared with a whole note, not searched for within one, so the wording and the
    // ending, "dropped" or "has no image", must match exactly.
    for (const auto* needle : { "source_stage_off_512.png: declares 16384 x 16384 pixels (at most 1024 a side); the sprite has no image",
                                "listener_stage_512.png: declares 1025 x 1025 pixels (at most 1024 a side); the sprite has no image",
                                "tall.png: declares 100 x 8193 pixels (at most 8192 a side); dropped",
                                "wide.jpg: declares 16384 x 8 pixels (at most 8192 a side); dropped" })
        EXPECT_TRUE (notes.contains (needle)) << needle << "\n" << joined;
    EXPECT_EQ (notes.size(), 4) << joined; // one note each

    const auto& stage = assets.views[STAGE];
    EXPECT_FALSE (stage.sourceOff.image.isValid());
    EXPECT_EQ (stage.sourceOff.pixelsPerMetre, 30.0f); // its metadata still counts
    EXPECT_FALSE (stage.listener.image.isValid());
    EXPECT_EQ (assets.views[PLAN].listener.image.getWidth(), stageSpriteLimits.side);
    EXPECT_TRUE (stage.sourceEmit.image.isValid()); // the rest of the room loads
    EXPECT_EQ (widthsOf (stage), (std::vector<int> { 960, 8192 }));

    // The same file is a plate or a sprite by the limits it is decoded under.
    juce::String failure;
    // The failure text has no file name; the loader's notes put it in front.
    EXPECT_FALSE (decodeStageImage (file ("listener_stage_512.png"), stageSpriteLimits, nullptr, &failure).isValid());
    EXPECT_EQ (failure, "declares 1025 x 1025 pixels (at most 1024 a side)");
    EXPECT_TRUE (decodeStageImage (file ("listener_stage_512.png"), stagePlateLimits).isValid());
}

// The budget is counted in decoded bytes, four per pixel, and is shared by the sprites, taken at
// loading, and the plates, taken as they are picked.
TEST (StageAssets, ARoomsImagesTakeAtMostTheirBudget)
{
    StageFixture fixture;
    const auto room = fixture.folder ("room1");
    StageFixture::writeRoom (room, 1);
    // One plate at the plate cap takes half the budget; a second one, which only claims that
    // size, would take the room past it.
    const auto side = stagePlateLimits.side;
    StageFixture::writeLargePng (room.getChildFile ("big.png"), side, side);
    StageFixture::writePng (room.getChildFile ("claims.png"), solidImage (8, 8, { 1, 1, 1, 255 }));
    StageFixture::patchPngSize (room.getChildFile ("claims.png"), side, side);
    StageFixture::writeText (room.getChildFile ("cameras.json"),
                             camerasWith (StageFixture::orthoCamera (StageFixture::resolution (8000, 8000, "claims") + ", "
                                                                     + StageFixture::resolution (8192, 8192, "big"))));

    const auto assets = loadStageAssets (room);
    // The fixture's sprites: ten of 64 x 64 and six of 32 x 32.
    const std::int64_t sprites = (10 * 64 * 64 + 6 * 32 * 32) * 4;
    // The sprites come to (40960 + 6144) x 4 = 188416 bytes. The two plates have taken nothing
    // yet, however large their headers say they are.
    EXPECT_EQ (assets.decodedBytesLeft(), maxStageDecodedBytes - sprites);

    ScopedVariable logVariable ("SENNWICK_STAGE_LOG", fixture.root.getChildFile ("stage.log").getFullPathName().toStdString());
    CapturedErrors errors;
    int w = 0, h = 0;
    const std::int64_t plate = (std::int64_t) side * side * 4;
    // This pick must come first. Asking for 8192 passes over the plate declared 8000 wide and
    // decodes the big one.
    EXPECT_EQ (assets.pickPlate (STAGE, 8192, w, h).getWidth(), side);
    EXPECT_EQ (assets.decodedBytesLeft(), maxStageDecodedBytes - sprites - plate);
    EXPECT_TRUE (errors.written().isEmpty()) << errors.written();

    // A plate of 8192 x 8192 needs 256 MiB. Of 512 MiB the first has taken 256 and the sprites
    // 188416 bytes, so what is left is just short of a second one.
    EXPECT_FALSE (assets.pickPlate (STAGE, 8000, w, h).isValid());
    EXPECT_FALSE (assets.pickPlate (STAGE, 8000, w, h).isValid());
    // The refused plate has taken nothing from the budget, and the repeated pick has not charged
    // for it either.
    EXPECT_EQ (assets.decodedBytesLeft(), maxStageDecodedBytes - sprites - plate);
    juce::StringArray lines;
    lines.addLines (errors.written());
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 1) << errors.written();
    EXPECT_TRUE (lines[0].endsWith ("claims.png: its 8192 x 8192 pixels would take the room's images past 512 MiB; the view is drawn without it"))
        << lines[0];

    // Moving the art moves what it may still take.
    const auto moved = StageAssets (loadStageAssets (room));
    EXPECT_EQ (moved.decodedBytesLeft(), maxStageDecodedBytes - sprites);
}

TEST (StageAssets, AnImageWhoseMemoryCannotBeHadIsNullNotACrash)
{
    // The framework's own images would hand out null pixels for this; the decoder would then
    // write through them.
    EXPECT_FALSE (newStageImage (60000, 60000).isValid());
    EXPECT_FALSE (newStageImage (0, 10).isValid());
    const auto small = newStageImage (3, 2);
    ASSERT_TRUE (small.isValid());
    EXPECT_EQ (small.getFormat(), juce::Image::ARGB);

    // A header that claims 60000 x 60000 decoded with no side cap: its memory is refused, and
    // the decoder says so rather than failing later on its data.
    StageFixture fixture;
    const auto lying = fixture.root.getChildFile ("lying.png");
    StageFixture::writePng (lying, solidImage (8, 8, { 1, 2, 3, 255 }));
    StageFixture::patchPngSize (lying, 60000, 60000);
    juce::MemoryBlock bytes;
    lying.loadFileAsData (bytes);
    bool outOfMemory = false;
    // The side limit of 65535 lets 60000 through, so the request for memory is the step that
    // fails, and the flag tells this from a damaged file.
    EXPECT_FALSE (decodeStagePng (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize(), 65535, &outOfMemory).isValid());
    EXPECT_TRUE (outOfMemory);
    outOfMemory = false;
    StageFixture::patchPngSize (lying, 8, 8);
    // Loading appends to a block, so without emptying it the old bytes with the false size would
    // still come first and be decoded again.
    bytes.reset();
    lying.loadFileAsData (bytes);
    // Twenty bytes reach past the 12-byte end chunk into what stands before it, so the image
    // itself is incomplete.
    bytes.setSize (bytes.getSize() - 20); // cut: damaged, not a matter of memory
    EXPECT_FALSE (decodeStagePng (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize(), 65535, &outOfMemory).isValid());
    EXPECT_FALSE (outOfMemory);
}

// Two limits on the work a cameras file can cause: at most 16 entries are read for each view, and
// a plate file named many times is opened once.
TEST (StageAssets, ResolutionsAreReadUpToTheCapAndEachPlateHeaderOnce)
{
    StageFixture fixture;
    const auto room = fixture.folder ("room1");
    StageFixture::writeRoom (room, 1);
    juce::StringArray stage, plan;
    // The widths run from 100 to 139, so the last one kept shows that the list was cut at its end
    // and not somewhere else.
    for (int i = 0; i < 40; ++i)
        stage.add (StageFixture::resolution (100 + i, 100, "stage_1920"));
    for (int i = 0; i < 3; ++i)
        plan.add (StageFixture::resolution (200 + i, 100, "stage_1920"));
    StageFixture::writeText (room.getChildFile ("cameras.json"),
                             "{ \"room\": 1, \"cameras\": { \"stage\": " + StageFixture::orthoCamera (stage.joinIntoString (", "))
                                 + ", \"plan\": " + StageFixture::orthoCamera (plan.joinIntoString (", ")) + " } }");

    // Opens of the plate file, as the file system reports them.
    const int watch = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (watch, 0);
    ASSERT_GE (::inotify_add_watch (watch, room.getFullPathName().toRawUTF8(), IN_OPEN), 0);

    juce::StringArray notes;
    // Reads the cameras alone, without loading the room's sprites.
    const auto cameras = readStageRoomCameras (room, &notes);

    int opens = 0;
    alignas (inotify_event) char events[64 * 1024];
    for (ssize_t n; (n = ::read (watch, events, sizeof (events))) > 0;)
        for (char* p = events; p < events + n;)
        {
            // Events vary in length: a fixed part, then a name of len bytes. An event for the
            // folder itself has no name, hence the test of len before the name is read, and each
            // step must add both parts.
            const auto* event = reinterpret_cast<const inotify_event*> (p);
            opens += event->len > 0 && juce::String (event->name) == "stage_1920.jpg";
            p += sizeof (inotify_event) + event->len;
        }
    ::close (watch);

    // The 16 entries kept for the stage and the 3 for the plan name the same file, so one open
    // shows that the header's result is shared across the views as well as within one.
    EXPECT_EQ (opens, 1);
    ASSERT_EQ (cameras.views[STAGE].plates.size(), (size_t) maxStageResolutionsPerView);
    // With a limit of 16 this is 100 + 16 - 1 = 115.
    EXPECT_EQ (cameras.views[STAGE].plates.back().width, 100 + maxStageResolutionsPerView - 1); // the first ones
    EXPECT_EQ (cameras.views[PLAN].plates.size(), 3u);
    EXPECT_EQ (notes, juce::StringArray ("cameras.json: the stage camera lists 40 resolutions; only the first 16 are read"));
}

TEST (StageAssets, SingularCameraLeavesTheViewWithoutOne)
{
    StageFixture fixture;
    const auto room = fixture.folder ("room1");
    StageFixture::writeRoom (room, 1);
    auto camera = StageFixture::orthoCamera (StageFixture::resolution (960, 540, "stage_960"));
    // Zeroing this row of the camera's matrix leaves it without an inverse. The replacement needs
    // the fixture to write the row in exactly this form; otherwise the camera stays usable and the
    // first expectation below fails.
    camera = camera.replace ("[0,0,1,-10]", "[0,0,0,-10]");
    StageFixture::writeText (room.getChildFile ("cameras.json"), camerasWith (camera));

    juce::StringArray notes;
    const auto assets = loadStageAssets (room, &notes);
    EXPECT_FALSE (assets.views[STAGE].hasCamera);
    EXPECT_FALSE (assets.views[STAGE].camera.ortho); // the default camera
    // Only the camera is refused. The plates stay, so code that draws a view must ask for the
    // camera and not infer it from the plates.
    EXPECT_EQ (assets.views[STAGE].plates.size(), 1u);
    EXPECT_TRUE (notes.joinIntoString ("\n").contains ("stage camera cannot project")) << notes.joinIntoString ("\n");
    EXPECT_FALSE (StageCamera::build (assets.views[STAGE].camera, 960, 540, 960, 540, 1.0f).valid);
}

TEST (StageAssets, DecodesJpegAndPngIntoOneFormat)
{
    StageFixture fixture;
    const auto folder = fixture.folder ("images");
    auto picture = solidImage (40, 30, { 200, 100, 50, 255 });
    StageFixture::writeJpeg (folder.getChildFile ("a.jpg"), picture);
    auto translucent = solidImage (5, 4, { 50, 40, 30, 128 });
    StageFixture::writePng (folder.getChildFile ("b.png"), translucent);

    const auto jpeg = decodeStageImage (folder.getChildFile ("a.jpg"));
    ASSERT_TRUE (jpeg.isValid());
    EXPECT_EQ (jpeg.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (jpeg.getBounds(), juce::Rectangle<int> (40, 30));
    const auto p = bytesAt (jpeg, 20, 15);
    // JPEG is lossy, so even a plain colour may come back a few steps off; the alpha, which JPEG
    // does not hold, must be exactly 255.
    EXPECT_NEAR (p[0], 200, 4);
    EXPECT_NEAR (p[2], 50, 4);
    EXPECT_EQ (p[3], 255);

    const auto png = decodeStageImage (folder.getChildFile ("b.png"));
    ASSERT_TRUE (png.isValid());
    EXPECT_EQ (png.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (bytesAt (png, 2, 2)[3], 128);
    // JUCE keeps ARGB colours multiplied by their alpha: 50 at alpha 128 is stored as about 25,
    // and turning it back can be off by one.
    EXPECT_NEAR (bytesAt (png, 2, 2)[0], 50, 1);

    // A cut JPEG is refused rather than padded with grey.
    juce::MemoryBlock bytes;
    folder.getChildFile ("a.jpg").loadFileAsData (bytes);
    folder.getChildFile ("cut.jpg").replaceWithData (bytes.getData(), bytes.getSize() - 40);
    // The empty name stands for a default File with no path, which must give a null image just as
    // a missing file does.
    for (const auto* name : { "cut.jpg", "missing.png", "" })
        EXPECT_FALSE (decodeStageImage (juce::String (name).isEmpty() ? juce::File() : folder.getChildFile (name)).isValid()) << name;
    // The folder exists but is not a file, so testing for existence alone would not be enough.
    EXPECT_FALSE (decodeStageImage (folder).isValid());
}
