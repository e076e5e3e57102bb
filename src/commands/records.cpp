/*
 * Lists each record description under its name and source table. The table is a static array of
 * six entries, so the returned span stays valid for the whole program.
 */
#include "commands/records.hpp"

#include "commands/event_record.hpp"
#include "commands/finance_records.hpp"
#include "commands/group_record.hpp"
#include "commands/member_record.hpp"

namespace talmora {

std::span<const NamedRecord> record_descriptions() {
  static const NamedRecord list[] = {
      {"member", "club_members", kMemberRecord},
      {"group", "groups", kGroupRecord},
      {"event", "events", kEventRecord},
      {"fee_category", "fee_categories", kFeeCategoryRecord},
      {"fee_item", "member_fees", kFeeItemRecord},
      {"cashbook_entry", "cashbook_entries", kCashbookEntryRecord},
  };
  return list;
}

}  // namespace talmora
