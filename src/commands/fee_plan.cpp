/*
 * Plans a fee run without writing anything. read_fee_run_options refuses unusable options.
 * plan_fee_run loads the club's active categories, active members and the member_fees items
 * overlapping the run's year, then decides for each member which category and which periods get a
 * new item. Small helpers parse and format YYYY-MM-DD text and split a year into periods; dates
 * are compared as text, which works because all share that fixed-width form. The resulting FeePlan
 * holds the items, per-category totals and counts of skipped, exempt, unclear and other-category
 * members, and plan_to_json shapes it for the interface.
 */
#include "commands/fee_plan.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>

#include "core/error.hpp"
#include "core/money.hpp"

namespace talmora {

namespace {

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool leap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int days_in_month(int y, int m) {
  // m must lie in 1..12; parse_iso checks the month before it calls this, and periods_of passes
  // only months it computes itself.
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && leap(y)) ? 29 : kDays[m - 1];
}

std::string iso(int y, int m, int d) {
  // Zero-padded, so 2025, 3, 1 gives 2025-03-01, the form in which all dates here are compared.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

// Year, month and day of a valid YYYY-MM-DD text.
std::optional<std::array<int, 3>> parse_iso(const std::string& s) {
  // The shape is checked first, so stoi only ever sees digits.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
  }
  int y = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(5, 2)), d = std::stoi(s.substr(8, 2));
  // The day is checked against the real month length: 2023-02-29 is refused, 2024-02-29 accepted.
  if (m < 1 || m > 12 || d < 1 || d > days_in_month(y, m)) return std::nullopt;
  return std::array<int, 3>{y, m, d};
}

// An active fee category as loaded by plan_fee_run.
struct Category {
  std::string id, name, interval;
  int64_t amount;
  std::optional<int64_t> age_from, age_to;
  bool has_range() const { return age_from || age_to; }
  // A category without an age range fits everyone, even a member without a known age. A category
  // with a range never fits an unknown age. Bounds are inclusive: age_from 6 and age_to 17 take
  // both 6 and 17.
  bool fits(std::optional<int> age) const {
    if (!has_range()) return true;
    if (!age) return false;
    return (!age_from || *age >= *age_from) && (!age_to || *age <= *age_to);
  }
};

// An active member row; exempt comes from fee_exempt and own_category from fee_category_id.
struct Member {
  std::string id, name, number;
  std::optional<std::string> birth, join, exit, own_category;
  bool exempt;
};

// Reads a nullable integer column as an optional.
std::optional<int64_t> opt_int(const Stmt& q, int col) {
  if (q.is_null(col)) return std::nullopt;
  return q.int64(col);
}

// True when `key` is given with a value other than null, whatever its type: opt_str answers
// nullopt only for absent and null, and refuses every other non-text value.
bool given(const Args& args, std::string_view key) {
  try {
    return args.opt_str(key).has_value();
  } catch (const CommandError&) {
    // Some other value is present; counting it as given lets the typed reader report it with its
    // own error.
    return true;
  }
}

}  // namespace

std::optional<bool> optional_bool(const Args& args, std::string_view key) {
  if (!given(args, key)) return std::nullopt;
  return args.boolean(key);
}

std::optional<std::vector<std::string>> optional_str_list(const Args& args, std::string_view key) {
  if (!given(args, key)) return std::nullopt;
  return args.str_list(key);
}

std::optional<int> age_on(const std::string& birth, const std::string& on) {
  auto b = parse_iso(birth);
  auto d = parse_iso(on);
  // birth > on is a text comparison, valid because both have already passed the fixed-width parse.
  if (!b || !d || birth > on) return std::nullopt;
  int age = (*d)[0] - (*b)[0];
  // A birthday later in the year than `on` has not been reached yet: born 2010-06-15, on
  // 2025-01-01 gives 15 - 1 = 14.
  if ((*d)[1] < (*b)[1] || ((*d)[1] == (*b)[1] && (*d)[2] < (*b)[2])) --age;
  return age;
}

std::vector<std::pair<std::string, std::string>> periods_of(const std::string& interval,
                                                            int32_t year) {
  // Any other interval text keeps n = 1, a single yearly period.
  int n = 1;
  if (interval == "half-yearly") n = 2;
  if (interval == "quarterly") n = 4;
  if (interval == "monthly") n = 12;
  // Each n divides 12; quarterly gives 3 months per period, from January to March, April to June,
  // and so on.
  int months = 12 / n;
  std::vector<std::pair<std::string, std::string>> out;
  for (int i = 0; i < n; ++i) {
    int first = i * months + 1, last = first + months - 1;
    // The last day comes from days_in_month, so the monthly February period of 2024 ends
    // 2024-02-29.
    out.emplace_back(iso(year, first, 1), iso(year, last, days_in_month(year, last)));
  }
  return out;
}

FeeRunOptions read_fee_run_options(const AppDb& app, const Args& args) {
  FeeRunOptions o;
  o.club_id = args.str("clubId");
  LocalDate today = app.today_local();
  // From October on, the default is the next year: today 2025-10-02 gives 2026, while 2025-09-30
  // gives 2025.
  o.year = args.opt_i32("year").value_or(today.month >= 10 ? today.year + 1 : today.year);
  if (o.year < 1900 || o.year > 9999) {
    throw CommandError("Das Jahr des Beitragslaufs muss zwischen 1900 und 9999 liegen.");
  }
  o.category_ids = optional_str_list(args, "categoryIds");
  // An explicit empty list is refused, not read as "every category".
  if (o.category_ids && o.category_ids->empty()) {
    throw CommandError("Bitte mindestens eine Beitragskategorie für den Beitragslauf wählen.");
  }
  // The default yearly due date is 1 March of the run's year.
  o.yearly_due_date = args.opt_str("yearlyDueDate").value_or(iso(o.year, 3, 1));
  auto due = parse_iso(o.yearly_due_date);
  if (!due) {
    throw CommandError("Das Fälligkeitsdatum „" + o.yearly_due_date +
                       "“ ist kein gültiges Datum (JJJJ-MM-TT).");
  }
  o.due_day = args.opt_i32("dueDay").value_or(1);
  // Capped at 28 so that iso(year, month, due_day) is a real date in every month.
  if (o.due_day < 1 || o.due_day > 28) {
    throw CommandError("Der Fälligkeitstag muss zwischen 1 und 28 liegen.");
  }
  return o;
}

FeePlan plan_fee_run(const Db& db, const FeeRunOptions& o) {
  FeePlan plan;
  std::vector<Category> categories;
  {
    // Ordered by name, then id, which gives plan.categories its order.
    Stmt q = db.prepare(
        "SELECT id, name, interval, amount, age_from, age_to FROM fee_categories "
        "WHERE club_id = ?1 AND is_active = 1 ORDER BY name, id");
    q.bind(1, o.club_id);
    while (q.step()) {
      categories.push_back(
          {q.text(0), q.text(1), q.text(2), q.int64(3), opt_int(q, 4), opt_int(q, 5)});
    }
  }
  std::set<std::string> included;
  for (const auto& c : categories) {
    // Without a list, every active category is included.
    if (!o.category_ids ||
        std::find(o.category_ids->begin(), o.category_ids->end(), c.id) != o.category_ids->end()) {
      included.insert(c.id);
      plan.categories.push_back({c.id, c.name, c.interval, c.amount, 0, 0, 0});
    }
  }
  // Duplicates collapse in the set, so only ids that are not an active category of this club cause
  // the refusal; ["a", "a"] against an included {a} passes.
  if (o.category_ids &&
      included.size() !=
          std::set<std::string>(o.category_ids->begin(), o.category_ids->end()).size()) {
    throw CommandError(
        "Eine gewählte Beitragskategorie gibt es in diesem Verein nicht (mehr). Bitte die Liste "
        "neu laden.");
  }

  std::vector<Member> members;
  {
    // Only active members are considered, in name order, which the unclear list follows.
    Stmt q = db.prepare(
        "SELECT id, first_name || ' ' || last_name, COALESCE(member_number, ''), date_of_birth, "
        "join_date, exit_date, fee_category_id, fee_exempt FROM club_members "
        "WHERE club_id = ?1 AND status = 'active' ORDER BY last_name, first_name, id");
    q.bind(1, o.club_id);
    while (q.step()) {
      members.push_back({q.text(0), q.text(1), q.text(2), q.opt_text(3), q.opt_text(4),
                         q.opt_text(5), q.opt_text(6), q.int64(7) != 0});
    }
  }

  // Items of the year that already exist, by member, of any category: a member owes one category
  // at a time, so an item from before a change of category (or from a file of an earlier
  // version, which billed every category) still counts as billed.
  std::string year_start = iso(o.year, 1, 1), year_end = iso(o.year, 12, 31);
  // Holds any item that overlaps the year: one running from 2024-12-01 to 2025-11-30 is found for
  // a 2025 run.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> existing;
  {
    Stmt q = db.prepare(
        "SELECT mf.member_id, mf.fee_category_id, mf.period_start, mf.period_end "
        "FROM member_fees mf JOIN club_members cm ON mf.member_id = cm.id "
        "WHERE cm.club_id = ?1 AND mf.period_start <= ?2 AND mf.period_end >= ?3");
    q.bind(1, o.club_id);
    q.bind(2, year_end);
    q.bind(3, year_start);
    while (q.step()) existing[q.text(0)].emplace_back(q.text(2), q.text(3));
  }

  // Category id to its position in plan.categories, for updating totals.
  std::map<std::string, size_t> total_index;
  for (size_t i = 0; i < plan.categories.size(); ++i) total_index[plan.categories[i].id] = i;

  for (const auto& m : members) {
    // Exempt members are counted before any category lookup, so they never show up as unclear.
    if (m.exempt) {
      ++plan.exempt;
      continue;
    }
    const Category* cat = nullptr;
    // An own category wins over age matching, even when the member's age would fit another
    // category.
    if (m.own_category) {
      for (const auto& c : categories) {
        if (c.id == *m.own_category) cat = &c;
      }
      // Own categories are looked up among the active ones only; a retired one makes the member
      // unclear.
      if (!cat) {
        plan.unclear.push_back(
            {m.id, m.name, m.number, "Die eigene Beitragskategorie ist nicht mehr aktiv."});
        continue;
      }
    } else {
      std::optional<int> age;
      // Age is taken on 1 January of the run's year; a missing or invalid birth date leaves it
      // empty.
      if (m.birth) age = age_on(*m.birth, year_start);
      std::vector<const Category*> fitting;
      for (const auto& c : categories) {
        if (c.fits(age)) fitting.push_back(&c);
      }
      // Exactly one fitting category is required; none or several make the member unclear, with
      // the reason built below.
      if (fitting.size() != 1) {
        std::string reason;
        if (categories.empty()) {
          reason = "Der Verein hat keine aktive Beitragskategorie.";
        } else if (fitting.empty() && !age) {
          reason = "Kein gültiges Geburtsdatum; die Kategorien richten sich nach dem Alter.";
        } else if (fitting.empty()) {
          reason = "Keine Kategorie passt zum Alter " + std::to_string(*age) + ".";
        } else {
          reason = "Mehrere Kategorien passen: ";
          for (size_t i = 0; i < fitting.size(); ++i) {
            reason += (i ? ", " : "") + fitting[i]->name;
          }
          reason += ".";
        }
        plan.unclear.push_back({m.id, m.name, m.number, reason});
        continue;
      }
      cat = fitting.front();
    }
    // A member whose category is known but not chosen for this run is counted, not billed.
    if (!included.count(cat->id)) {
      ++plan.other_category;
      continue;
    }

    CategoryTotal& totals = plan.categories[total_index[cat->id]];
    // operator[] gives an empty list for members without existing items.
    const auto& had = existing[m.id];
    bool billed = false;
    auto periods = periods_of(cat->interval, o.year);
    for (const auto& [start, end] : periods) {
      // Join and exit are compared as text: a join on 2025-05-10 skips the quarter ending
      // 2025-03-31 but bills April to June.
      if (m.join && end < *m.join) continue;
      if (m.exit && start > *m.exit) continue;
      // Any overlap counts: an existing item from 2025-01-01 to 2025-12-31 covers all four
      // quarters, so each is skipped.
      bool exists = std::any_of(had.begin(), had.end(),
                                [&](const auto& p) { return p.first <= end && p.second >= start; });
      if (exists) {
        ++plan.skipped_existing;
        continue;
      }
      // Yearly items fall due on the run's yearly date, shorter ones on the chosen day of their
      // period's first month.
      std::string due = periods.size() == 1 ? o.yearly_due_date
                                            : iso(o.year, std::stoi(start.substr(5, 2)), o.due_day);
      // Example: quarterly with due_day 15 makes the second quarter due on 2025-04-15.
      plan.items.push_back({m.id, cat->id, cat->amount, start, end, due});
      plan.total = checked_add(plan.total, cat->amount);
      totals.total = checked_add(totals.total, cat->amount);
      ++totals.count;
      billed = true;
    }
    // Counted once per member, however many of their periods were billed.
    if (billed) ++totals.members;
  }
  return plan;
}

// Field names as the interface reads them; item and member counts are sent as unsigned integers.
Json plan_to_json(const FeePlan& plan, int32_t year) {
  Json out = Json::object();
  out["year"] = year;
  out["count"] = static_cast<uint64_t>(plan.items.size());
  out["total_amount"] = plan.total;
  out["skipped_existing"] = plan.skipped_existing;
  out["exempt"] = plan.exempt;
  out["other_category"] = plan.other_category;
  Json cats = Json::array();
  for (const auto& c : plan.categories) {
    cats.push_back({{"category_id", c.id},
                    {"name", c.name},
                    {"interval", c.interval},
                    {"amount", c.amount},
                    {"members", c.members},
                    {"count", c.count},
                    {"total_amount", c.total}});
  }
  out["categories"] = cats;
  Json unclear = Json::array();
  for (const auto& u : plan.unclear) {
    unclear.push_back({{"member_id", u.member_id},
                       {"member_name", u.name},
                       {"member_number", u.member_number},
                       {"reason", u.reason}});
  }
  out["unclear"] = unclear;
  return out;
}

}  // namespace talmora
