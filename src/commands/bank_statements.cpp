// Bank statements: read a camt.053 / MT940 file (or a ZIP of them), propose what each entry
// means for the club's fees (commands/bank_statement_matching.hpp) and book what the user
// accepts.
//
// `preview_bank_statement` {clubId, path}: writes nothing; the statements read and one row per
// entry with its proposal, its reason and, where a member is known or guessed, their open items.
// `import_bank_statement` {clubId, path, decisions?, bookInCashbook?, categories?}: books in one
// transaction, all or nothing. Without `decisions` it books exactly the certain proposals
// (direct debits of our own files and their returns), so a script can run it. With them, each
// decision {key, action, feeIds?, category?} names an entry by the key the preview gave it:
//   pay      the entry's amount pays the items in `feeIds` in order, each up to its open rest
//            (the last one takes a part payment); method Lastschrift for our own direct debits,
//            else Überweisung. Payments go through record_fee_payment, as in the payment dialog.
//   return   the items in `feeIds` lose the direct-debit payment the entry returns and are open
//            again, with the reason and the bank's fee in their notes.
//   cashbook only a cash-book entry (with `category`), for entries that are no fee.
//   skip     remembered as looked at, nothing booked.
// Entries without a decision are left open: not remembered, offered again at the next import.
// Every booked or skipped entry is stored with its identity (entry_key), which is UNIQUE per
// club: an entry stored once is never booked again, however often its file is read.
// With `bookInCashbook` every booked entry also becomes a cash-book entry: payments as income
// "Mitgliedsbeiträge", returns as expense "Rücklastschrift" and their fee as "Bankgebühren"
// (`categories` {payment, return, charges} may name others).
// `list_bank_statements` {clubId}: the statements imported, newest period first.
#include "commands/bank_statements.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "commands/bank_statement_booking.hpp"
#include "commands/bank_statement_matching.hpp"
#include "commands/cashbook.hpp"
#include "commands/fee_plan.hpp"
#include "commands/fees.hpp"
#include "core/dates.hpp"
#include "core/error.hpp"
#include "core/ids.hpp"
#include "core/money.hpp"
#include "core/progress.hpp"
#include "core/transaction.hpp"
#include "services/bank_statement/bank_statement.hpp"
#include "services/pdf_generator/pdf_text.hpp"

namespace talmora {

namespace {

using bank_booking::Booker;
using bank_booking::Categories;
using bank_booking::Counts;
using bank_booking::Decision;
using bank_booking::Planned;

std::vector<Planned> plan(const Matcher& matcher, const std::vector<bank::Statement>& statements) {
  std::vector<Planned> out;
  for (size_t s = 0; s < statements.size(); ++s) {
    std::map<std::string, int> seen;  // keys without a bank reference, counted per statement
    for (const bank::Entry& e : statements[s].entries) {
      std::string first = entry_key(statements[s].account_iban, e, 0);
      int occurrence = e.bank_reference.empty() ? seen[first]++ : 0;
      std::string key =
          occurrence == 0 ? first : entry_key(statements[s].account_iban, e, occurrence);
      Proposal p = matcher.propose(key, e);
      out.push_back({s, &e, std::move(key), std::move(p)});
    }
  }
  return out;
}

void require_club(const Db& db, const std::string& club_id) {
  if (db.query_int("SELECT COUNT(*) FROM clubs WHERE id = ?1", {club_id}) == 0) {
    throw CommandError("Der Verein wurde nicht gefunden.");
  }
}

Json statement_json(const bank::Statement& st) {
  Json j = Json::object();
  j["account_iban"] = st.account_iban;
  j["reference"] = st.reference;
  j["period_from"] = st.period_from;
  j["period_to"] = st.period_to;
  j["source"] = st.source;
  j["entry_count"] = static_cast<uint64_t>(st.entries.size());
  return j;
}

Json entry_json(const Planned& pl, const Matcher& matcher) {
  const bank::Entry& e = *pl.entry;
  const Proposal& p = pl.proposal;
  Json j = Json::object();
  j["key"] = pl.key;
  j["statement"] = static_cast<uint64_t>(pl.statement);
  j["booking_date"] = e.booking_date;
  j["value_date"] = e.value_date;
  j["amount"] = e.amount;
  j["counterparty_name"] = e.counterparty_name;
  j["counterparty_iban"] = e.counterparty_iban;
  j["purpose"] = e.purpose;
  j["end_to_end_id"] = e.end_to_end_id;
  j["mandate_id"] = e.mandate_id;
  j["bank_reference"] = e.bank_reference;
  j["return_code"] = e.return_code;
  j["return_reason"] = e.return_code.empty() ? "" : bank::return_reason_text(e.return_code);
  j["kind"] = p.kind;
  j["certain"] = p.certain;
  j["reason"] = p.reason;
  j["member_id"] = p.member_id ? Json(*p.member_id) : Json(nullptr);
  j["member_name"] = p.member_name;
  j["fee_ids"] = p.fee_ids;
  j["principal"] = p.principal;
  j["charges"] = p.charges;
  Json items = Json::array();
  if (p.member_id) {
    for (const OpenItem& i : matcher.open_items(*p.member_id)) {
      items.push_back(
          {{"fee_id", i.fee_id}, {"label", i.label}, {"rest", i.rest}, {"due_date", i.due_date}});
    }
  }
  j["open_items"] = std::move(items);
  return j;
}

std::vector<bank::Statement> read_statements(const std::string& path) {
  std::vector<bank::Statement> statements = bank::read_bank_statement(path);
  size_t entries = 0;
  for (const auto& st : statements) entries += st.entries.size();
  if (entries > bank::kMaxEntries) {
    throw CommandError("Die Datei enthält mehr als " + std::to_string(bank::kMaxEntries) +
                       " Buchungen und wird nicht gelesen.");
  }
  return statements;
}

// Runs without AppDb's mutex (Locking::by_command): the file is read first.
Json preview_bank_statement(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  std::vector<bank::Statement> statements = read_statements(args.str("path"));
  std::lock_guard lock(app.mutex);
  Db db = app.db();
  require_club(db, club_id);
  Matcher matcher(db, club_id);
  std::vector<Planned> planned = plan(matcher, statements);
  Json out = Json::object();
  Json sts = Json::array();
  for (const auto& st : statements) sts.push_back(statement_json(st));
  Json entries = Json::array();
  int64_t certain = 0;
  int64_t imported = 0;
  for (const Planned& pl : planned) {
    certain += pl.proposal.certain ? 1 : 0;
    imported += pl.proposal.kind == "imported" ? 1 : 0;
    entries.push_back(entry_json(pl, matcher));
  }
  out["statements"] = std::move(sts);
  out["entries"] = std::move(entries);
  out["certain_count"] = certain;
  out["imported_count"] = imported;
  return out;
}

// Whether the optional argument `key` is given: opt_bool is nullopt for an absent or null value
// and refuses any present value that is no truth value, so a refusal means "given".
bool given(const Args& args, std::string_view key) {
  try {
    return args.opt_bool(key).has_value();
  } catch (const CommandError&) {
    return true;
  }
}

std::string statement_row(const Db& db, const std::string& club_id, const bank::Statement& st,
                          const std::string& file_name, const std::string& now) {
  auto id = db.query_opt_text(
      "SELECT id FROM bank_statements WHERE club_id = ?1 AND account_iban = ?2 AND reference = "
      "?3 AND period_from = ?4 AND period_to = ?5",
      {club_id, st.account_iban, st.reference, st.period_from, st.period_to});
  if (id) return *id;
  std::string made = new_uuid();
  db.execute(
      "INSERT INTO bank_statements (id, club_id, account_iban, reference, period_from, "
      "period_to, file_name, imported_at, entry_count) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
      "?9)",
      {made, club_id, st.account_iban, st.reference, st.period_from, st.period_to, file_name, now,
       static_cast<int64_t>(st.entries.size())});
  return made;
}

std::map<std::string, Decision> decisions_of(const Args& args) {
  std::map<std::string, Decision> out;
  for (const Record& r : args.record_list("decisions")) {
    Decision d;
    d.action = r.str("action");
    d.fee_ids = r.opt_str_list("feeIds").value_or(std::vector<std::string>{});
    d.category = r.opt_str("category");
    if (d.category && d.category->empty()) d.category.reset();
    out[r.str("key")] = std::move(d);
  }
  return out;
}

Json import_bank_statement(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  std::string path = args.str("path");
  bool cashbook = optional_bool(args, "bookInCashbook").value_or(false);
  std::optional<std::map<std::string, Decision>> decisions;
  if (given(args, "decisions")) decisions = decisions_of(args);
  Categories categories;
  if (given(args, "categories")) {
    Record c = args.record("categories");
    categories.payment = c.opt_str("payment").value_or(categories.payment);
    categories.returned = c.opt_str("return").value_or(categories.returned);
    categories.charges = c.opt_str("charges").value_or(categories.charges);
  }
  std::vector<bank::Statement> statements = read_statements(path);
  std::string file_name = std::filesystem::path(path).filename().string();

  // Everything is booked in one transaction: "Abbrechen" rolls it back whole.
  TaskProgress progress(args, "Kontoauszug wird gebucht", true);
  std::lock_guard lock(app.mutex);
  Db db = app.db();
  require_club(db, club_id);
  std::string now = app.timestamp();
  return atomic(db, [&]() -> Json {
    Matcher matcher(db, club_id);
    std::vector<Planned> planned = plan(matcher, statements);
    if (decisions) {
      std::set<std::string> keys;
      for (const Planned& pl : planned) keys.insert(pl.key);
      for (const auto& [key, d] : *decisions) {
        if (!keys.count(key)) {
          throw CommandError(
              "Eine Entscheidung nennt eine Buchung, die nicht in dieser Datei "
              "steht. Bitte die Vorschau neu laden. Es wurde nichts gebucht.");
        }
      }
    }
    Booker booker(db, club_id, now, cashbook, categories);
    Counts counts;
    std::set<std::string> done;
    // Every statement read is listed, also one of which nothing was booked yet.
    std::vector<std::string> statement_ids;
    for (const auto& st : statements) {
      statement_ids.push_back(statement_row(db, club_id, st, file_name, now));
    }
    std::map<std::string, std::pair<int64_t, int64_t>> per_statement;  // booked, skipped
    // Money in first, then money out: a return listed before the credit it takes back (the same
    // day, in whatever order the bank wrote them) must not leave the item paid.
    std::vector<const Planned*> order;
    for (const Planned& pl : planned) {
      if (pl.entry->amount >= 0) order.push_back(&pl);
    }
    for (const Planned& pl : planned) {
      if (pl.entry->amount < 0) order.push_back(&pl);
    }
    progress.set_total(static_cast<int64_t>(order.size()));
    for (const Planned* next : order) {
      progress.step();
      const Planned& pl = *next;
      if (pl.proposal.kind == "imported" || done.count(pl.key)) {
        ++counts.already;
        continue;
      }
      std::optional<Decision> d;
      if (decisions) {
        auto it = decisions->find(pl.key);
        if (it != decisions->end()) d = it->second;
      } else if (pl.proposal.certain) {
        d = Decision{pl.proposal.kind == "return" ? "return" : "pay", pl.proposal.fee_ids, {}};
      }
      if (!d) {
        ++counts.left_open;
        continue;
      }
      std::optional<std::string> member_id = pl.proposal.member_id;
      std::optional<std::string> outcome = booker.book(pl, *d, member_id);
      auto links = booker.take_links();
      if (!outcome) {
        ++counts.left_open;
        continue;
      }
      done.insert(pl.key);
      const std::string& sid = statement_ids[pl.statement];
      const bank::Entry& e = *pl.entry;
      std::string entry_id = new_uuid();
      db.execute(
          "INSERT INTO bank_statement_entries (id, club_id, statement_id, entry_key, "
          "booking_date, value_date, amount, charges, counterparty_name, counterparty_iban, "
          "purpose, end_to_end_id, mandate_id, bank_reference, return_code, outcome, member_id, "
          "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
          "?13, ?14, ?15, ?16, ?17, ?18, ?18)",
          {entry_id, club_id, sid, pl.key, e.booking_date, e.value_date, e.amount,
           pl.proposal.charges > 0 ? pl.proposal.charges : e.charges, e.counterparty_name,
           e.counterparty_iban, e.purpose, e.end_to_end_id, e.mandate_id, e.bank_reference,
           e.return_code, *outcome, sql_opt(member_id), now});
      for (const auto& l : links) {
        db.execute(
            "INSERT INTO bank_statement_links (id, entry_id, member_fee_id, fee_payment_id, "
            "cashbook_entry_id, amount) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            {new_uuid(), entry_id, sql_opt(l.fee_id), sql_opt(l.payment_id), sql_opt(l.cashbook_id),
             l.amount});
      }
      auto& [booked, skipped] = per_statement[sid];
      if (*outcome == "skipped") {
        ++counts.skipped;
        ++skipped;
      } else {
        ++counts.booked;
        ++booked;
      }
    }
    for (const auto& [sid, c] : per_statement) {
      db.execute(
          "UPDATE bank_statements SET booked_count = booked_count + ?2, skipped_count = "
          "skipped_count + ?3 WHERE id = ?1",
          {sid, c.first, c.second});
    }
    Json out = Json::object();
    out["booked"] = counts.booked;
    out["skipped"] = counts.skipped;
    out["left_open"] = counts.left_open;
    out["already_imported"] = counts.already;
    return out;
  });
}

constexpr std::string_view kStatementFields[] = {
    "id",        "account_iban", "reference",   "period_from",  "period_to",
    "file_name", "imported_at",  "entry_count", "booked_count", "skipped_count"};

JsonText list_bank_statements(AppDb& app, const Args& args) {
  return app.db().records_json(
      "SELECT id, account_iban, reference, period_from, period_to, file_name, imported_at, "
      "entry_count, booked_count, skipped_count FROM bank_statements WHERE club_id = ?1 "
      "ORDER BY period_to DESC, imported_at DESC, id",
      kStatementFields, {args.str("clubId")});
}

}  // namespace

std::span<const Command> bank_statement_commands() {
  static const Command table[] = {
      {"preview_bank_statement",
       "Liest einen Kontoauszug (camt.053, MT940, ZIP) und schlägt Buchungen vor",
       preview_bank_statement, Locking::by_command},
      {"import_bank_statement", "Bucht die Einträge eines Kontoauszugs (nie doppelt)",
       import_bank_statement, Locking::by_command},
      {"list_bank_statements", "Listet die eingelesenen Kontoauszüge eines Vereins",
       list_bank_statements},
  };
  return table;
}

}  // namespace talmora
