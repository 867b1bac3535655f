/*
 * Puts the slot table in named shared memory and hands it to the base class, which does the
 * further work on it. segmentName() derives a name from the layout constants and
 * sharedMemoryName() turns it into a per-user object name. open() maps that object, writes the
 * header if this process created it or if it stayed blank, checks the header, and only then binds
 * the slots. Closing goes the other way: unbind first, then unmap.
 */
#include "core/peers/WinSegment.h"

#include "core/stage/Fnv.h"
#include "core/peers/RecordSanitiser.h"
#include "platform/Clock.h"
#include "platform/ProcessInfo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sennwick::peers
{
using namespace layout;

namespace
{
    constexpr const char* kLocalPrefix = "Local\\";
    constexpr std::size_t kMaxNameBytes = 127;

    std::uint32_t low32 (std::uint64_t w) noexcept { return static_cast<std::uint32_t> (w); }
    std::uint32_t high32 (std::uint64_t w) noexcept { return static_cast<std::uint32_t> (w >> 32); }

    // The acquire load pairs with initTableHeader() writing the magic last, so the relaxed loads
    // after it read finished fields. The version is tested before the sizes, so a table of another
    // version reports otherVersion even when its sizes differ too.
    HeaderCode checkHeader (std::uint8_t* view, std::size_t viewSize, std::uint32_t slotCount) noexcept
    {
        const auto magic = sharedWord (view, kHeaderMagic).load (std::memory_order_acquire);
        if (magic == 0)
            return HeaderCode::magicZero;
        if (magic != kMagic)
            return HeaderCode::foreignMagic;
        const auto versionWord = sharedWord (view, kHeaderVersion).load (std::memory_order_relaxed);
        if (low32 (versionWord) != kFormatVersion)
            return HeaderCode::otherVersion;
        const auto sizes = sharedWord (view, kHeaderSlotSize).load (std::memory_order_relaxed);
        const auto record = sharedWord (view, kHeaderRecordSize).load (std::memory_order_relaxed);
        const auto cells = sharedWord (view, kHeaderCells).load (std::memory_order_relaxed);
        if (high32 (versionWord) != slotCount || low32 (sizes) != kSlotSize || high32 (sizes) != kHeaderSize
            || low32 (record) != kRecordSize || high32 (record) != kCommandSize || low32 (cells) != kMailboxCells
            || viewSize < tableBytes (slotCount))
            return HeaderCode::otherLayout;
        return HeaderCode::ok;
    }
} // namespace

std::string segmentName()
{
    std::uint8_t words[kPeerLayout.size() * 8];
    for (std::size_t i = 0; i < kPeerLayout.size(); ++i)
        std::memcpy (words + 8 * i, &kPeerLayout[i], 8); // little-endian, as the table is
    // The 64-bit hash is folded to 32 bits by XOR of its halves: 0x1234567800000001 gives
    // 0x12345679. Because the hash covers the layout numbers, a changed layout normally leads to a
    // different object instead of a refused one.
    const auto h = stage::fnvWords64 (words, sizeof (words));
    const auto x = static_cast<std::uint32_t> (h >> 32) ^ static_cast<std::uint32_t> (h);
    char name[128];
    std::snprintf (name, sizeof (name), "Local\\orvn.stg.v%u.%08x", kFormatVersion, x);
    return name;
}

std::string sharedMemoryName (const std::string& segment)
{
    std::string part = segment;
    if (part.rfind (kLocalPrefix, 0) == 0)
        part.erase (0, std::strlen (kLocalPrefix));
    // The length limit counts the prefix too, while separators are looked for after its removal,
    // so "Local\abc" passes and "Global\abc" does not.
    if (part.empty() || segment.size() > kMaxNameBytes || part.find_first_of ("/\\") != std::string::npos
        || validUtf8Prefix (reinterpret_cast<const std::uint8_t*> (part.data()), part.size()) != part.size())
        return {};
    return "/" + part + ".u" + std::to_string (platform::SharedMemory::userId());
}

WinSegment::~WinSegment() { close(); }

void WinSegment::close() noexcept
{
    unbind();
    memory.close();
}

bool WinSegment::open (const std::string& name, const SegmentOptions& options)
{
    close();
    segmentStatus = {};
    segmentText = name.substr (0, kMaxNameBytes);

    const auto pageSize = platform::SharedMemory::pageSize();
    // Rounded up to whole pages: with 4096-byte pages, 10000 bytes become 12288.
    const auto size = (tableBytes (options.slotCount) + pageSize - 1) / pageSize * pageSize;
    segmentStatus.requestedSize = size;

    const auto fail = [this] (const char* step, int error, HeaderCode code) {
        segmentStatus.step = step;
        segmentStatus.error = error;
        segmentStatus.header = code;
        return false;
    };

    const auto objectName = sharedMemoryName (name);
    if (objectName.empty() || options.slotCount == 0)
        return fail ("MultiByteToWideChar", EINVAL, HeaderCode::magicZero);

    // Taken before the mapping is opened, so time spent there counts against the wait for the
    // header below.
    const auto start = platform::monotonicMillis();
    if (! memory.open (objectName.c_str(), size, options.waitMillis))
    {
        switch (memory.failure())
        {
            case platform::SharedMemory::Failure::tooSmall: return fail ("header", kInvalidDataError, HeaderCode::otherLayout);
            case platform::SharedMemory::Failure::map: return fail ("MapViewOfFile", memory.error(), HeaderCode::otherLayout);
            case platform::SharedMemory::Failure::name: return fail ("MultiByteToWideChar", memory.error(), HeaderCode::magicZero);
            default: return fail ("CreateFileMapping", memory.error(), HeaderCode::magicZero);
        }
    }
    segmentStatus.created = memory.created();
    auto* base = view();

    if (memory.created())
    {
        initTableHeader (base, options.slotCount, platform::currentProcessId());
    }
    else
    {
        while (sharedWord (base, kHeaderMagic).load (std::memory_order_acquire) == 0
               && platform::monotonicMillis() - start < options.waitMillis)
            platform::sleepMillis (1);
        if (sharedWord (base, kHeaderMagic).load (std::memory_order_acquire) == 0)
        {
            // The magic stayed zero for the whole wait, as when a creator ended before finishing.
            // This opener fills the header itself, so the object does not stay unusable.
            initTableHeader (base, options.slotCount, platform::currentProcessId());
            segmentStatus.initialisedAfterWaiting = true;
        }
    }

    const auto code = checkHeader (base, memory.size(), options.slotCount);
    if (code != HeaderCode::ok)
    {
        memory.close();
        return fail ("header", kInvalidDataError, code);
    }

    segmentStatus.header = HeaderCode::ok;
    // Adding zero is a write access that changes no value, so each page is faulted in now without
    // disturbing what other processes have stored there.
    if (options.preTouch)
        for (std::size_t offset = 0; offset < memory.size(); offset += pageSize)
            sharedWord (base, offset).fetch_add (0, std::memory_order_relaxed);
    // Counted after the header check, because this is a write and a refused table must not be
    // written to.
    sharedWord (base, kHeaderAttach).fetch_add (1, std::memory_order_acq_rel);
    bind (base, base + kHeaderSize, options.slotCount, true);
    segmentStatus.ok = true;
    return true;
}
} // namespace sennwick::peers
