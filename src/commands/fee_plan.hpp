// Which fee items a fee run creates: the rules, without writing anything.
//
// A member is billed for exactly one category: their own (club_members.fee_category_id), or else
// the one active category whose age range (age_from..age_to, both inclusive, each optional)
// contains their age on 1 January of the run's year. A member marked fee_exempt is never billed; a
// member for whom no single category applies is not billed and is listed with the reason.
// The category's interval splits the year into 1, 2, 4 or 12 periods, one item each at the
// category's amount. Periods ending before the join date, or starting after the exit date, are not
// billed. A period that overlaps an item the member already has (any status, any category: one
// category applies at a time) is skipped, so a run can be repeated without billing anyone twice.
//
// preview_fee_run and generate_fee_run both call plan_fee_run under the same lock, so the preview
// shows exactly what the run with the same options writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app_db.hpp"
#include "core/args.hpp"
#include "core/json.hpp"

namespace talmora {

// Optional arguments that Args has no reader for; absent and null both give nullopt, a value of
// another type fails with the frame's argument error.
std::optional<bool> optional_bool(const Args& args, std::string_view key);
std::optional<std::vector<std::string>> optional_str_list(const Args& args, std::string_view key);

struct FeeRunOptions {
  std::string club_id;
  int32_t year = 0;
  std::optional<std::vector<std::string>> category_ids;  // none: every active category
  std::string yearly_due_date;                           // due date of yearly items
  int32_t due_day = 1;  // day of the period's first month for shorter periods
};

// Reads `clubId`, `year`, `categoryIds`, `yearlyDueDate` and `dueDay`; the year defaults to the
// current one, and from 1 October on to the next. Refuses values a run cannot use.
FeeRunOptions read_fee_run_options(const AppDb& app, const Args& args);

struct PlannedItem {
  std::string member_id;
  std::string category_id;
  int64_t amount;
  std::string period_start;
  std::string period_end;
  std::string due_date;
};

struct CategoryTotal {
  std::string id;
  std::string name;
  std::string interval;
  int64_t amount = 0;    // per item
  uint64_t members = 0;  // members with at least one new item
  uint64_t count = 0;    // new items
  int64_t total = 0;     // sum of the new items
};

struct UnclearMember {
  std::string member_id;
  std::string name;
  std::string member_number;
  std::string reason;
};

struct FeePlan {
  std::vector<PlannedItem> items;
  std::vector<CategoryTotal> categories;  // the run's categories, in name order
  std::vector<UnclearMember> unclear;     // "ohne eindeutige Beitragskategorie"
  uint64_t skipped_existing = 0;          // periods already billed
  uint64_t exempt = 0;                    // members marked beitragsfrei
  uint64_t other_category = 0;            // members whose category is not part of this run
  int64_t total = 0;
};

FeePlan plan_fee_run(const Db& db, const FeeRunOptions& options);

// Age in whole years on `on` (YYYY-MM-DD) of someone born on `birth`; nullopt for a date that is
// not a valid YYYY-MM-DD or lies after `on`.
std::optional<int> age_on(const std::string& birth, const std::string& on);

// The periods of one year for an interval ("yearly", "half-yearly", "quarterly", "monthly"; any
// other text is billed yearly) as pairs of first and last day.
std::vector<std::pair<std::string, std::string>> periods_of(const std::string& interval,
                                                            int32_t year);

// The preview as sent to the interface.
Json plan_to_json(const FeePlan& plan, int32_t year);

}  // namespace talmora
