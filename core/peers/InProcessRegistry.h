#pragma once
#include "core/peers/TableBus.h"

namespace sennwick::peers
{
/** The slot table of this process, in its own static memory: how the instances of one process
    always find each other. Its slots are never taken over and owners are never queried; a
    record goes stale by its heartbeat alone. One per process, made on first use, never
    destroyed before the process ends. */
class InProcessRegistry : public TableBus
{
public:
    /** The process's registry, bound to its table (thread-safe on first use). */
    static InProcessRegistry& instance();

    const char* name() const noexcept override { return "in-process"; }

private:
    InProcessRegistry() noexcept;
};
} // namespace sennwick::peers
