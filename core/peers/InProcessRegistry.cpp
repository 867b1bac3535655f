#include "core/peers/InProcessRegistry.h"

namespace sennwick::peers
{
namespace
{
    // Header and slots in one zero-initialised block: every slot starts free, generation 0,
    // with every cell's sequence 0. Declared as words so that each shared word is a real,
    // aligned 64-bit object.
    alignas (layout::kCacheLine) std::uint64_t inProcessTable[layout::tableBytes (layout::kSlotCount) / 8];
} // namespace

InProcessRegistry::InProcessRegistry() noexcept
{
    auto* base = reinterpret_cast<std::uint8_t*> (inProcessTable);
    if (layout::sharedWord (base, layout::kHeaderMagic).load (std::memory_order_acquire) != layout::kMagic)
        initTableHeader (base, layout::kSlotCount, ownProcessId());
    bind (base, base + layout::kHeaderSize, layout::kSlotCount, false);
}

InProcessRegistry& InProcessRegistry::instance()
{
    // Never destroyed: the process's hub is made before its registry and so would be
    // destroyed after it at exit, while it still releases its members' slots.
    static auto* registry = new InProcessRegistry();
    return *registry;
}
} // namespace sennwick::peers
