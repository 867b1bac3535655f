/*
 * Keeps each record and the row derived from it at the same index, so a scan of the rows can fetch
 * the matching record.
 */
#include "core/member/StageRecords.h"

namespace sennwick::stage
{
StageRecords::StageRecords (std::span<const MemberRecord> given)
{
    records.reserve (given.size());
    rows.reserve (given.size());
    for (const auto& r : given)
        add (r);
}

void StageRecords::clear() noexcept
{
    records.clear();
    rows.clear();
}

void StageRecords::add (const MemberRecord& record)
{
    records.push_back (record);
    rows.push_back (Row::of (record));
}
} // namespace sennwick::stage
