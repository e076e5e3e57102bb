#include "commands/member_queries.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <set>
#include <vector>

#include "commands/member_record.hpp"
#include "commands/member_search_text.hpp"
#include "commands/ownership.hpp"
#include "core/error.hpp"
#include "core/search.hpp"
#include "core/transaction.hpp"

namespace talmora {

namespace {

constexpr std::array<std::string_view, 6> kBirthdayFields = {
    "id", "first_name", "last_name", "date_of_birth", "days_until", "age"};

// A count that cannot be read counts as 0: the statistics screen shows figures, not errors.
int64_t count_or_zero(const Db& db, std::string_view sql, const std::string& club_id) {
  try {
    return db.query_int(sql, {club_id});
  } catch (const CommandError&) {
    return 0;
  }
}

// Rows of (text, count) as two-element arrays, in the order SQLite returns them.
Json pairs(const Db& db, std::string_view sql, const std::string& club_id) {
  Stmt st = db.prepare(sql);
  st.bind(1, club_id);
  Json out = Json::array();
  while (st.step()) out.push_back(Json::array({st.value(0), st.int64(1)}));
  return out;
}

// Strict YYYY-MM-DD: exactly ten characters, digits where digits belong, a real calendar date.
std::optional<std::chrono::year_month_day> parse_date(const std::string& s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  auto number = [&](size_t from, size_t len) -> std::optional<int> {
    int v = 0;
    for (size_t i = from; i < from + len; ++i) {
      if (s[i] < '0' || s[i] > '9') return std::nullopt;
      v = v * 10 + (s[i] - '0');
    }
    return v;
  };
  auto y = number(0, 4);
  auto m = number(5, 2);
  auto d = number(8, 2);
  if (!y || !m || !d) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year{*y},
                                  std::chrono::month{static_cast<unsigned>(*m)},
                                  std::chrono::day{static_cast<unsigned>(*d)}};
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

// The birthday of someone born on `birth` as celebrated in `year`. Someone born on 29 February
// celebrates on 28 February in years without that day: under German civil law (§ 188 Abs. 3 BGB)
// the new year of life is completed with the end of 28 February then, so that is the day the
// new age is reached.
std::chrono::year_month_day birthday_in(std::chrono::year_month_day birth, std::chrono::year year) {
  std::chrono::year_month_day d{year, birth.month(), birth.day()};
  if (!d.ok()) d = std::chrono::year_month_day{year, std::chrono::February, std::chrono::day{28}};
  return d;
}

JsonText list_members(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  Record filters = args.record("filters");
  auto status = filters.opt_str("status");
  auto role = filters.opt_str("role");
  auto search = filters.opt_str("search");
  auto group_id = filters.opt_str("group_id");

  // Only fixed text goes into the statement; every caller value is bound.
  std::string sql =
      "SELECT " + std::string(MEMBER_COLUMNS) + " FROM club_members WHERE club_id = ?";
  std::vector<SqlValue> params{club_id};
  if (status) {
    sql += " AND status = ?";
    params.emplace_back(*status);
  }
  if (role) {
    sql += " AND role = ?";
    params.emplace_back(*role);
  }
  if (search) {
    // Every word somewhere in name, number or e-mail, in any order, case and umlauts folded
    // ("Vogel, Felix", "felix vogel", "vogel f"). The fields are joined by a line break, which
    // no typed word holds, so a word never matches across two fields. The folded text stored
    // with the row is used where there is one (it is never stale); a row without is folded here.
    for (const auto& word : search_words(*search)) {
      sql += " AND instr(" + std::string(kMemberSearchTextOrFold) + ", ?) > 0";
      params.emplace_back(word);
    }
  }
  if (group_id) {
    sql += " AND id IN (SELECT member_id FROM group_memberships WHERE group_id = ?)";
    params.emplace_back(*group_id);
  }
  sql += " ORDER BY last_name, first_name";
  return app.db().records_json(sql, kMemberFields, params);
}

Json bulk_update_member_status(AppDb& app, const Args& args) {
  std::vector<std::string> ids = args.str_list("memberIds");
  std::string status = args.str("status");
  std::string now = app.timestamp();
  Db db = app.db();
  return bulk_write(db, [&] {
    Stmt st = db.prepare("UPDATE club_members SET status = ?1, updated_at = ?2 WHERE id = ?3");
    int64_t changed = 0;
    for (const auto& id : ids) {
      // reset() clears the bindings, so every row binds all three.
      st.bind(1, status);
      st.bind(2, now);
      st.bind(3, id);
      changed += st.run();
      st.reset();
    }
    return changed;
  });
}

Json bulk_add_to_group(AppDb& app, const Args& args) {
  std::vector<std::string> ids = args.str_list("memberIds");
  std::string group_id = args.str("groupId");
  Db db = app.db();
  require_club_of(db, Owned::group, group_id, Owned::member, ids);
  return bulk_write(db, [&] {
    Stmt st = db.prepare(
        "INSERT OR IGNORE INTO group_memberships (id, group_id, member_id) VALUES (?1, ?2, ?3)");
    int64_t added = 0;
    for (const auto& id : ids) {
      st.bind(1, new_uuid());
      st.bind(2, group_id);
      st.bind(3, id);
      added += st.run();
      st.reset();
    }
    return added;
  });
}

// Member columns a confirmed bulk change may set (the names are this list's own text, never the
// caller's). Each bulk change hands back what it replaced, so that "Rückgängig" can restore it.
constexpr std::array<std::string_view, 5> kBulkFields = {"status", "exit_date", "role",
                                                         "sepa_mandate_ref", "sepa_mandate_date"};

std::string bulk_field_list() {
  std::string out;
  for (auto f : kBulkFields) out += (out.empty() ? "" : ", ") + std::string(f);
  return out;
}

// bulk_update_members: sets the given fields of every listed member, all or none. The result
// holds, per member changed, the fields set, their values before and the new updated_at; handed
// to undo_member_changes unchanged, it puts those values back.
Json bulk_update_members(AppDb& app, const Args& args) {
  std::vector<std::string> ids = args.str_list("memberIds");
  Record data = args.record("data");
  std::vector<size_t> fields;  // positions in kBulkFields
  std::vector<std::string> values;
  for (size_t i = 0; i < kBulkFields.size(); ++i) {
    if (auto v = data.opt_str(kBulkFields[i])) {
      fields.push_back(i);
      values.push_back(*v);
    }
  }
  if (fields.empty()) throw CommandError("Keine Änderung angegeben.");
  std::string now = app.timestamp();
  Db db = app.db();
  return atomic(db, [&] {
    Stmt read = db.prepare("SELECT " + bulk_field_list() + " FROM club_members WHERE id = ?1");
    std::string sql = "UPDATE club_members SET ";
    for (size_t f : fields) sql += std::string(kBulkFields[f]) + " = ?, ";
    sql += "updated_at = ? WHERE id = ?";
    Stmt update = db.prepare(sql);
    Json undo = Json::array();
    int64_t changed = 0;
    std::set<std::string> seen;
    for (const auto& id : ids) {
      if (!seen.insert(id).second) continue;
      read.bind(1, id);
      if (!read.step()) {
        read.reset();
        continue;
      }
      Json entry = Json::object();
      entry["id"] = id;
      entry["updated_at"] = now;
      Json names = Json::array();
      for (size_t f : fields) {
        names.push_back(kBulkFields[f]);
        entry[std::string(kBulkFields[f])] = read.value(static_cast<int>(f));
      }
      entry["fields"] = std::move(names);
      read.reset();
      int index = 1;
      for (const auto& v : values) update.bind(index++, v);
      update.bind(index++, now);
      update.bind(index, id);
      changed += update.run();
      update.reset();
      undo.push_back(std::move(entry));
    }
    Json out = Json::object();
    out["changed"] = changed;
    out["undo"] = std::move(undo);
    return out;
  });
}

// undo_member_changes: puts back the values a bulk change replaced, in one transaction, and only
// when none of the members was changed (or deleted) since; otherwise nothing is touched.
Json undo_member_changes(AppDb& app, const Args& args) {
  const std::string invalid = "Die Angaben zum Rückgängigmachen sind unvollständig.";
  struct Entry {
    std::string id;
    std::string updated_at;
    std::vector<std::pair<std::string_view, SqlValue>> values;
  };
  std::vector<Entry> entries;
  for (const Record& r : args.record_list("undo")) {
    Entry e{r.str("id"), r.str("updated_at"), {}};
    for (const auto& name : r.str_list("fields")) {
      auto f = std::find(kBulkFields.begin(), kBulkFields.end(), name);
      if (f == kBulkFields.end()) throw CommandError(invalid);
      // A value that was empty (null) before is absent here and goes back to null.
      e.values.emplace_back(*f, sql_opt(r.opt_str(*f)));
    }
    if (e.values.empty()) throw CommandError(invalid);
    entries.push_back(std::move(e));
  }
  std::string now = app.timestamp();
  Db db = app.db();
  return atomic(db, [&] {
    int64_t changed_since = 0;
    for (const auto& e : entries) {
      auto stored = db.query_opt_text("SELECT updated_at FROM club_members WHERE id = ?1", {e.id});
      if (!stored || *stored != e.updated_at) ++changed_since;
    }
    if (changed_since > 0) {
      throw CommandError("Rückgängig ist nicht mehr möglich: " +
                         (changed_since == 1
                              ? std::string("1 der Mitglieder wurde")
                              : std::to_string(changed_since) + " der Mitglieder wurden") +
                         " inzwischen geändert oder gelöscht. Es wurde nichts zurückgesetzt.");
    }
    int64_t restored = 0;
    for (const auto& e : entries) {
      std::string sql = "UPDATE club_members SET ";
      std::vector<SqlValue> params;
      for (const auto& [field, value] : e.values) {
        sql += std::string(field) + " = ?, ";
        params.push_back(value);
      }
      sql += "updated_at = ? WHERE id = ?";
      params.emplace_back(now);
      params.emplace_back(e.id);
      restored += db.execute(sql, params);
    }
    return restored;
  });
}

// add_members_to_group: as bulk_add_to_group, all or none, and names the memberships it made so
// that undo_group_additions can take exactly those back.
Json add_members_to_group(AppDb& app, const Args& args) {
  std::vector<std::string> ids = args.str_list("memberIds");
  std::string group_id = args.str("groupId");
  Db db = app.db();
  require_club_of(db, Owned::group, group_id, Owned::member, ids);
  return atomic(db, [&] {
    Stmt st = db.prepare(
        "INSERT OR IGNORE INTO group_memberships (id, group_id, member_id) VALUES (?1, ?2, ?3)");
    Json made = Json::array();
    for (const auto& id : ids) {
      std::string membership = new_uuid();
      st.bind(1, membership);
      st.bind(2, group_id);
      st.bind(3, id);
      if (st.run() > 0) made.push_back(membership);
      st.reset();
    }
    Json out = Json::object();
    out["added"] = made.size();
    out["membershipIds"] = std::move(made);
    return out;
  });
}

Json undo_group_additions(AppDb& app, const Args& args) {
  std::vector<std::string> ids = args.str_list("membershipIds");
  Db db = app.db();
  return atomic(db, [&] {
    int64_t removed = 0;
    for (const auto& id : ids)
      removed += db.execute("DELETE FROM group_memberships WHERE id = ?1", {id});
    return removed;
  });
}

Json get_member_statistics(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  Db db = app.db();
  Json rec = Json::object();
  rec["total"] = count_or_zero(db, "SELECT COUNT(*) FROM club_members WHERE club_id = ?1", club_id);
  for (const char* status : {"active", "inactive", "exited"}) {
    // The status names are fixed text of this function, never caller input.
    rec[status] = count_or_zero(db,
                                std::string("SELECT COUNT(*) FROM club_members WHERE club_id = ?1 "
                                            "AND status = '") +
                                    status + "'",
                                club_id);
  }
  rec["by_gender"] = pairs(db,
                           "SELECT COALESCE(gender, 'unbekannt'), COUNT(*) FROM club_members "
                           "WHERE club_id = ?1 GROUP BY gender",
                           club_id);
  rec["by_role"] = pairs(
      db, "SELECT role, COUNT(*) FROM club_members WHERE club_id = ?1 GROUP BY role", club_id);
  rec["by_age_group"] = Json::array();
  return rec;
}

Json get_upcoming_birthdays(AppDb& app, const Args& args) {
  using namespace std::chrono;
  std::string club_id = args.str("clubId");
  int64_t days = args.opt_i64("days").value_or(30);

  Stmt st = app.db().prepare(
      "SELECT id, first_name, last_name, date_of_birth FROM club_members "
      "WHERE club_id = ?1 AND status = 'active' AND date_of_birth IS NOT NULL");
  st.bind(1, club_id);

  LocalDate local = app.today_local();
  year_month_day today{year{local.year}, month{local.month}, day{local.day}};

  struct Entry {
    int64_t days_until;
    Json record;
  };
  std::vector<Entry> kept;
  while (st.step()) {
    std::string dob = st.text(3);
    auto birth = parse_date(dob);
    if (!birth) continue;
    year_month_day next = birthday_in(*birth, today.year());
    if (sys_days{next} < sys_days{today}) next = birthday_in(*birth, today.year() + years{1});
    int64_t days_until = (sys_days{next} - sys_days{today}).count();
    if (days_until > days) continue;
    Json rec = Json::object();
    rec[kBirthdayFields[0]] = st.text(0);
    rec[kBirthdayFields[1]] = st.text(1);
    rec[kBirthdayFields[2]] = st.text(2);
    rec[kBirthdayFields[3]] = dob;
    rec[kBirthdayFields[4]] = days_until;
    rec[kBirthdayFields[5]] = int{next.year()} - int{birth->year()};
    kept.push_back({days_until, std::move(rec)});
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Entry& a, const Entry& b) { return a.days_until < b.days_until; });
  Json out = Json::array();
  for (auto& e : kept) out.push_back(std::move(e.record));
  return out;
}

}  // namespace

std::span<const Command> member_query_commands() {
  static const Command table[] = {
      {"list_members", "Listet die Mitglieder eines Vereins mit Filtern", list_members},
      {"bulk_update_member_status", "Setzt den Status mehrerer Mitglieder",
       bulk_update_member_status},
      {"bulk_add_to_group", "Nimmt mehrere Mitglieder in eine Gruppe auf", bulk_add_to_group},
      {"bulk_update_members", "Ändert Status, Austrittsdatum o. Ä. mehrerer Mitglieder",
       bulk_update_members},
      {"undo_member_changes", "Macht eine Sammeländerung von Mitgliedern rückgängig",
       undo_member_changes},
      {"add_members_to_group", "Nimmt mehrere Mitglieder in eine Gruppe auf, rückgängig machbar",
       add_members_to_group},
      {"undo_group_additions", "Nimmt die Aufnahme in eine Gruppe zurück", undo_group_additions},
      {"get_member_statistics", "Zählt die Mitglieder nach Status, Geschlecht und Rolle",
       get_member_statistics},
      {"get_upcoming_birthdays", "Listet die Geburtstage der nächsten Tage",
       get_upcoming_birthdays},
  };
  return table;
}

}  // namespace talmora
