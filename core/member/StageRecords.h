#pragma once
#include "core/peers/StageFindings.h"
#include "core/stage/MemberRecord.h"

#include <cstddef>
#include <span>
#include <vector>

namespace sennwick::stage
{
/** The verified records of one snapshot of the stage, in snapshot order, each beside its row:
    the fields the stage's rules compare, read out of the record's bytes once.

    Every member of a process compares itself with every record on each tick, so the members
    share one of these per snapshot of the hub instead of each copying and reading the whole
    stage. It holds nothing of any member's own: each member judges the records against its own
    record. Once shared it never changes. */
class StageRecords
{
public:
    using Row = peers::FindingsRow;

    StageRecords() = default;

    /** The given records, in their order. */
    explicit StageRecords (std::span<const MemberRecord> records);

    /** Empties it, keeping its capacity. Only for its maker, before it is shared again. */
    void clear() noexcept;

    /** Appends a record and its row. Only for its maker, before it is shared. */
    void add (const MemberRecord& record);

    std::size_t size() const noexcept { return records.size(); }
    const MemberRecord& record (std::size_t i) const noexcept { return records[i]; }
    const Row& row (std::size_t i) const noexcept { return rows[i]; }
    std::span<const MemberRecord> all() const noexcept { return records; }

private:
    std::vector<MemberRecord> records;
    std::vector<Row> rows;
};
} // namespace sennwick::stage
