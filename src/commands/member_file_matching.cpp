// Recognising the members a list names, for the preview and for an import that updates.
#include <algorithm>

#include "commands/erased_people.hpp"
#include "commands/mandates.hpp"
#include "commands/member_file_parts.hpp"
#include "commands/member_record.hpp"
#include "core/dates.hpp"
#include "core/error.hpp"
#include "core/transaction.hpp"
#include "core/utf8.hpp"
#include "services/spreadsheet/cell_text.hpp"

namespace talmora::member_files {

namespace ss = spreadsheet;

namespace {

// ---- Recognising members already stored -------------------------------------------------------
//
// A file row names a stored member when its member number is the member's; a row without a
// number, or with one no member of the club holds, names the member with the same first name,
// last name and birth date, compared without case and surrounding blanks (a missing birth date
// equals a missing one). A row that names a member whose personal data was erased fails: writing
// the file's data back into that row would undo the erasure. A row that names two or more members,
// and every later row that names a member an earlier row already named (or the same new person as
// an earlier row), is reported as failing: which of them the user meant cannot be told, and
// applying both would let the last row win and change the member again on every import.

struct StoredMember {
  std::string id;
  ImportedMember values;  // stored columns; NULL as nullopt
};

std::vector<StoredMember> stored_members(const Db& db, const std::string& club_id) {
  std::string sql = "SELECT id";
  for (size_t f = 0; f < kFieldCount; ++f) {
    sql += ", " + std::string(f == kFeeCategory ? kFeeCategoryExpr : column_of(Field(f)));
  }
  Stmt st = db.prepare(sql + " FROM club_members WHERE club_id = ?1 ORDER BY rowid");
  st.bind(1, club_id);
  std::vector<StoredMember> out;
  while (st.step()) {
    StoredMember m{st.text(0), {}};
    for (size_t f = 0; f < kFieldCount; ++f) {
      int col = static_cast<int>(f) + 1;
      if (!st.is_null(col)) m.values[f] = st.text(col);
    }
    out.push_back(std::move(m));
  }
  return out;
}

std::string folded(const std::optional<std::string>& v) {
  return v ? fold_case(ss::trim(*v)) : std::string();
}

std::string number_key(const ImportedMember& m) {
  return folded(m[kMemberNumber]);
}

// First name, last name and birth date; a stored birth date typed as 12.04.1961 counts as the
// ISO date the import makes of the same text.
std::string person_key(const ImportedMember& m) {
  std::string birth = folded(m[kDateOfBirth]);
  if (auto iso = ss::german_date_to_iso(birth)) birth = *iso;
  return folded(m[kFirstName]) + '\x1f' + folded(m[kLastName]) + '\x1f' + birth;
}

std::string member_label(const StoredMember& m) {
  std::string label = m.values[kFirstName].value_or("") + " " + m.values[kLastName].value_or("");
  if (m.values[kMemberNumber] && !m.values[kMemberNumber]->empty()) {
    label += " (Nr. " + *m.values[kMemberNumber] + ")";
  }
  return label;
}

struct RowPlan {
  enum Kind { fresh, match, failing } kind = fresh;
  int number = 0;
  const ReadRow* row = nullptr;          // null for a row the reader already refused
  const StoredMember* member = nullptr;  // for a match
  std::vector<Field> changes;            // for a match: fields the row gives differently
  std::string error;                     // for a failing row
  bool held_back = false;  // failing: an erased member's row, importable once confirmed
};

// The fields a row would change: those it gives (not empty) with another value than stored,
// compared as the matching compares, without case and surrounding blanks. Lists from other
// programs write names in capitals or e-mail addresses in lower case; taking that over would
// change every member on every import. A join date the file does not give is today's only for a
// new member, never a change.
std::vector<Field> changed_fields(const ReadRow& row, const StoredMember& member) {
  std::vector<Field> out;
  for (size_t f = 0; f < kFieldCount; ++f) {
    if (!row.values[f] || (f == kJoinDate && !row.join_date_given)) continue;
    if (!member.values[f] || folded(row.values[f]) != folded(member.values[f])) {
      out.push_back(static_cast<Field>(f));
    }
  }
  return out;
}

// One plan per file row, in row order.
std::vector<RowPlan> plan_rows(const ReadOutcome& read, const std::vector<StoredMember>& stored) {
  std::map<std::string, std::vector<const StoredMember*>> by_number, by_person;
  for (const StoredMember& m : stored) {
    if (std::string n = number_key(m.values); !n.empty()) by_number[n].push_back(&m);
    by_person[person_key(m.values)].push_back(&m);
  }
  std::map<const StoredMember*, int> named_in_row;  // member → first row naming it
  std::map<std::string, int> new_in_row;            // new person → first row naming them

  std::vector<RowPlan> plans;
  for (const RowError& e : read.errors) {
    plans.push_back({RowPlan::failing,
                     e.number,
                     nullptr,
                     nullptr,
                     {},
                     e.text,
                     read.held_back.count(e.number) > 0});
  }
  for (const ReadRow& row : read.members) {
    RowPlan plan{RowPlan::fresh, row.number, &row, nullptr, {}, {}, false};
    std::string prefix = "Zeile " + std::to_string(row.number) + ": ";
    std::string number = number_key(row.values);
    std::string person = person_key(row.values);
    const std::vector<const StoredMember*>* found = nullptr;
    if (!number.empty()) {
      auto it = by_number.find(number);
      if (it != by_number.end()) found = &it->second;
    }
    if (!found) {
      auto it = by_person.find(person);
      if (it != by_person.end()) found = &it->second;
    }
    if (found && found->size() > 1) {
      std::string names;
      for (const StoredMember* m : *found) names += (names.empty() ? "" : ", ") + member_label(*m);
      plan.kind = RowPlan::failing;
      plan.error = prefix + "passt zu mehreren Mitgliedern (" + names +
                   "); bitte die Mitgliedsnummer in der Datei eintragen";
    } else if (found) {
      const StoredMember* m = found->front();
      auto [it, first] = named_in_row.emplace(m, row.number);
      if (m->values[kFirstName] == kErasedFirstName) {
        plan.kind = RowPlan::failing;
        plan.error = prefix + "gehört zu " + member_label(*m) +
                     ", dessen personenbezogene Daten gelöscht wurden";
      } else if (first) {
        plan.kind = RowPlan::match;
        plan.member = m;
        plan.changes = changed_fields(row, *m);
      } else {
        plan.kind = RowPlan::failing;
        plan.error = prefix + "dasselbe Mitglied wie Zeile " + std::to_string(it->second) + " (" +
                     member_label(*m) + ")";
      }
    } else {
      std::string key = number.empty() ? "p" + person : "n" + number;
      auto [it, first] = new_in_row.emplace(key, row.number);
      if (!first) {
        plan.kind = RowPlan::failing;
        plan.error = prefix + "dieselbe Person wie Zeile " + std::to_string(it->second);
      }
    }
    plans.push_back(std::move(plan));
  }
  std::stable_sort(plans.begin(), plans.end(),
                   [](const RowPlan& a, const RowPlan& b) { return a.number < b.number; });
  return plans;
}

Json opt_json(const std::optional<std::string>& v) {
  return v ? Json(*v) : Json();
}

Json preview_json(const std::vector<RowPlan>& plans) {
  int64_t fresh = 0, matching = 0, changed = 0, failing = 0;
  Json rows = Json::array();
  for (const RowPlan& p : plans) {
    Json changes = Json::array();
    std::string kind, text;
    switch (p.kind) {
      case RowPlan::fresh:
        ++fresh;
        kind = "new";
        text = "neu";
        break;
      case RowPlan::match:
        ++matching;
        if (!p.changes.empty()) ++changed;
        kind = "match";
        text = "passt zu Mitglied " + member_label(*p.member);
        for (Field f : p.changes) {
          changes.push_back(Json{{"field", kFileFields[f].name},
                                 {"label", kFileFields[f].caption},
                                 {"old", opt_json(p.member->values[f])},
                                 {"new", *p.row->values[f]}});
        }
        break;
      case RowPlan::failing:
        ++failing;
        kind = "error";
        text = p.error;
        break;
    }
    auto value = [&](Field f) { return p.row ? opt_json(p.row->values[f]) : Json(); };
    rows.push_back(Json{{"row", p.number},
                        {"kind", kind},
                        {"text", text},
                        {"first_name", value(kFirstName)},
                        {"last_name", value(kLastName)},
                        {"member_number", value(kMemberNumber)},
                        {"member_id", p.member ? Json(p.member->id) : Json()},
                        {"held_back", p.held_back},
                        {"changes", std::move(changes)}});
  }
  return Json{{"new", fresh},
              {"matching", matching},
              {"changed", changed},
              {"failing", failing},
              {"rows", std::move(rows)}};
}

}  // namespace

ImportMode import_mode(const Args& args) {
  std::optional<std::string> mode = args.opt_str("mode");
  if (!mode || *mode == "insert") return ImportMode::insert;
  if (*mode == "new") return ImportMode::only_new;
  if (*mode == "update") return ImportMode::update;
  throw CommandError("Unbekannte Importart „" + *mode +
                     "“: erlaubt sind „insert“ (alle Zeilen neu anlegen), „new“ (nur neue "
                     "Mitglieder anlegen) und „update“ (neue anlegen, vorhandene aktualisieren).");
}

Json preview_import(const ReadOutcome& read, const Db& db, const std::string& club_id) {
  return preview_json(plan_rows(read, stored_members(db, club_id)));
}

namespace {

// What update_member_fields needs beside the row: the club's rules at the time of the import.
struct UpdateContext {
  const Db& db;
  const std::string& club_id;
  const std::string& now;
  const std::string& today;
  const FeeCategoryNames& categories;
};

// Applies one row's changes to its member; false when SQLite or a rule refused (message in
// `errors`).
bool update_member_fields(const UpdateContext& ctx, const RowPlan& plan,
                          std::vector<std::string>& errors) {
  const Db& db = ctx.db;
  std::string sql = "UPDATE club_members SET ";
  std::vector<SqlValue> values;
  auto changes = [&](Field f) {
    return std::find(plan.changes.begin(), plan.changes.end(), f) != plan.changes.end();
  };
  try {
    if (changes(kMandateRef) || changes(kMandateDate)) {
      check_mandate(db, ctx.club_id, plan.member->id,
                    changes(kMandateRef) ? plan.row->values[kMandateRef] : std::nullopt,
                    changes(kMandateDate) ? plan.row->values[kMandateDate] : std::nullopt,
                    ctx.today);
    }
    for (Field f : plan.changes) {
      if (f == kFeeCategory) {
        FeeCategoryNames::Choice choice = ctx.categories.find(*plan.row->values[f]);
        sql += "fee_category_id = ?, fee_exempt = ?, ";
        values.push_back(sql_opt(choice.category_id));
        values.emplace_back(int64_t{choice.exempt ? 1 : 0});
        continue;
      }
      sql += std::string(column_of(f)) + " = ?, ";
      values.emplace_back(*plan.row->values[f]);
    }
    sql += "updated_at = ? WHERE id = ?";
    values.emplace_back(ctx.now);
    values.emplace_back(plan.member->id);
    db.execute(sql, values);
    return true;
  } catch (const CommandError& e) {
    if (!db.in_transaction()) throw;
    errors.push_back(*plan.row->values[kFirstName] + " " + *plan.row->values[kLastName] + ": " +
                     e.what());
    return false;
  }
}

}  // namespace

// Stores the rows that name no member and, in update mode, the changes of the rows that name
// one, all in one transaction. A member whose row changes nothing is not written, so importing
// the same file again leaves every row (and its updated_at) as it is.
Json store_with_matching(AppDb& app, const std::string& club_id, const ReadOutcome& read,
                         ImportMode mode, const std::set<int64_t>& confirmed,
                         TaskProgress* progress) {
  Db db = app.db();
  std::string now = app.timestamp();
  std::string today = local_iso_date(app.now());
  int64_t imported = 0, updated = 0, unchanged = 0, skipped = 0;
  std::vector<std::string> row_errors, write_errors;
  ReadOutcome screened = read;
  std::vector<StoredMember> stored;
  std::vector<RowPlan> plans;
  // The stored members are read and matched inside the write transaction: another program
  // (an erasure in a second window) cannot change them between the plan and its writes.
  atomic(db, [&] {
    screen_rows(screened, db, club_id, confirmed);
    stored = stored_members(db, club_id);
    plans = plan_rows(screened, stored);
    std::vector<const ImportedMember*> fresh;
    for (const RowPlan& p : plans) {
      if (p.kind == RowPlan::failing) {
        ++skipped;
        row_errors.push_back(p.error);
      } else if (p.kind == RowPlan::fresh) {
        fresh.push_back(&p.row->values);
      }
    }
    // Changes first: a number the file gives a member counts when numbering the new rows.
    FeeCategoryNames categories(db, club_id);
    const UpdateContext ctx{db, club_id, now, today, categories};
    if (progress) progress->set_total(static_cast<int64_t>(plans.size()));
    for (const RowPlan& p : plans) {
      if (p.kind != RowPlan::match) continue;
      if (progress) progress->step();
      if (mode != ImportMode::update || p.changes.empty()) {
        ++unchanged;
      } else if (update_member_fields(ctx, p, write_errors)) {
        ++updated;
      } else {
        ++skipped;
      }
    }
    if (fresh.empty()) return;
    MemberInserter inserter(db, club_id, now, today,
                            next_free_number(db, club_id, count_unnumbered(fresh)));
    for (const ImportedMember* m : fresh) {
      if (progress) progress->step();
      if (inserter.insert(*m, write_errors)) {
        ++imported;
      } else {
        ++skipped;
      }
    }
  });

  Json errors = Json::array();
  for (const auto& e : row_errors) errors.push_back(e);
  for (const auto& e : write_errors) errors.push_back(e);
  return Json{{"imported", imported},
              {"updated", updated},
              {"unchanged", unchanged},
              {"skipped", skipped},
              {"errors", std::move(errors)}};
}

}  // namespace talmora::member_files
