#pragma once
#include <juce_core/juce_core.h>

#include <memory>

namespace tavik4::ui
{
/** The one object of type T in this process while anyone holds it: hands out the living
    object, or makes a new one with make() once the last holder let go. The spin lock guards
    only the weak reference and the making, so holders never wait on each other's work.
    Each T has its own lock and reference. Safe on any thread. */
namespace detail
{
    template <typename T>
    struct SharedSlot
    {
        static inline juce::SpinLock lock;
        static inline std::weak_ptr<T> instance;
    };
} // namespace detail

template <typename T, typename Make>
std::shared_ptr<T> sharedWhileHeld (Make&& make)
{
    using Slot = detail::SharedSlot<T>;
    const juce::SpinLock::ScopedLockType held (Slot::lock);

    if (auto alive = Slot::instance.lock())
        return alive;

    std::shared_ptr<T> made = make();
    Slot::instance = made;
    return made;
}
} // namespace tavik4::ui
