// The fee run: preview, write, list and undo; and each member's own fee category.
//
// A run is one row of fee_runs; its items carry its id in member_fees.fee_run_id. Writing a run is
// all or nothing. Undoing one removes only the items nobody has worked on yet (still open, no
// payment, no reminder, no cash-book booking), also all or nothing, and says what it kept.
#include "commands/fee_runs.hpp"

#include <array>
#include <cstdio>
#include <map>

#include "commands/fee_plan.hpp"
#include "core/dates.hpp"
#include "core/error.hpp"
#include "core/progress.hpp"
#include "core/transaction.hpp"
#include "services/pdf_generator/pdf_reports.hpp"

namespace talmora {

namespace {

// Same option reading and planning as generate_fee_run, but without a transaction and without
// writing.
Json preview_fee_run(AppDb& app, const Args& args) {
  FeeRunOptions options = read_fee_run_options(app, args);
  return plan_to_json(plan_fee_run(app.db(), options), options.year);
}

// Plans and writes the run and its items in one transaction, and returns the counts.
Json generate_fee_run(AppDb& app, const Args& args) {
  FeeRunOptions options = read_fee_run_options(app, args);
  std::string now = app.timestamp();
  std::string run_id = new_uuid();
  Db db = app.db();

  // The plan is made inside the write transaction, so nothing can change between the question
  // "billed already?" and the insert; a failure leaves no item of the run behind.
  // Each item is a step; "Abbrechen" rolls the whole run back.
  TaskProgress progress(args, "Beiträge werden angelegt", true);
  FeePlan plan = atomic(db, [&] {
    FeePlan p = plan_fee_run(db, options);
    // The total is known only after planning: one step per item.
    progress.set_total(static_cast<int64_t>(p.items.size()));
    // INSERT … SELECT writes the run row only when the club exists. For an unknown club the plan
    // is empty as well, because categories and members are filtered by club.
    db.execute(
        "INSERT INTO fee_runs (id, club_id, year, item_count, total_amount, created_at) "
        "SELECT ?1, id, ?2, ?3, ?4, ?5 FROM clubs WHERE id = ?6",
        {run_id, int64_t{options.year}, static_cast<int64_t>(p.items.size()), p.total, now,
         options.club_id});
    // Items start as 'open' and carry the run id, which list_fee_runs and delete_fee_run go by.
    Stmt insert = db.prepare(
        "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
        "period_end, status, due_date, created_at, updated_at, fee_run_id) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'open', ?7, ?8, ?9, ?10)");
    for (const auto& item : p.items) {
      // The step comes before the insert of its item.
      progress.step();
      std::array<SqlValue, 10> row = {new_uuid(),
                                      item.member_id,
                                      item.category_id,
                                      item.amount,
                                      item.period_start,
                                      item.period_end,
                                      item.due_date,
                                      now,
                                      now,
                                      run_id};
      insert.bind_all(row);
      insert.run();
      // Reset after each run so the statement can be bound again for the next item.
      insert.reset();
    }
    return p;
  });

  Json rec = Json::object();
  rec["count"] = static_cast<uint64_t>(plan.items.size());
  rec["total_amount"] = plan.total;
  // The new run's id is returned under the key preview_id.
  rec["preview_id"] = run_id;
  rec["year"] = options.year;
  rec["skipped_existing"] = plan.skipped_existing;
  rec["unclear"] = static_cast<uint64_t>(plan.unclear.size());
  return rec;
}

// Runs of a club, newest first. remaining counts the items still linked to the run, which is what
// an undo that kept some items leaves behind.
JsonText list_fee_runs(AppDb& app, const Args& args) {
  static constexpr std::array<std::string_view, 6> kFields = {
      "id", "year", "item_count", "total_amount", "created_at", "remaining"};
  // rowid DESC orders runs created with the same timestamp.
  return app.db().records_json(
      "SELECT r.id, r.year, r.item_count, r.total_amount, r.created_at, "
      "(SELECT COUNT(*) FROM member_fees WHERE fee_run_id = r.id) FROM fee_runs r "
      "WHERE r.club_id = ?1 ORDER BY r.created_at DESC, r.rowid DESC",
      kFields, {args.str("clubId")});
}

// Why an item of a run is kept by undo; the first that applies counts.
constexpr const char* kTouchedSql =
    "CASE WHEN mf.status <> 'open' THEN 'nicht mehr offen (bezahlt, erlassen …)' "
    "WHEN EXISTS (SELECT 1 FROM fee_payments fp WHERE fp.member_fee_id = mf.id) "
    "OR mf.paid_amount IS NOT NULL THEN 'mit Zahlung' "
    "WHEN mf.reminder_count > 0 THEN 'gemahnt' "
    "WHEN EXISTS (SELECT 1 FROM cashbook_entries ce WHERE ce.member_fee_id = mf.id) "
    "THEN 'im Kassenbuch gebucht' "
    "WHEN EXISTS (SELECT 1 FROM sepa_file_items si JOIN sepa_files sf ON sf.id = si.sepa_file_id "
    "WHERE si.member_fee_id = mf.id AND sf.cancelled_at IS NULL) THEN 'in einer Lastschriftdatei' "
    "ELSE NULL END";

// Undoes a run in one transaction: it counts the kept items and why, deletes the rest, and removes
// the run row only if nothing was kept.
Json delete_fee_run(AppDb& app, const Args& args) {
  std::string run_id = args.str("runId");
  Db db = app.db();
  return atomic(db, [&] {
    // An unknown id, or a run already removed, is refused before anything changes.
    if (db.query_int("SELECT COUNT(*) FROM fee_runs WHERE id = ?1", {run_id}) == 0) {
      throw CommandError(
          "Dieser Beitragslauf wurde nicht gefunden; vielleicht ist er schon "
          "rückgängig gemacht.");
    }
    std::map<std::string, uint64_t> kept;
    uint64_t kept_total = 0;
    {
      // Grouping by the CASE text gives one count per reason, in text order; items without a
      // reason are the ones deleted below.
      Stmt q = db.prepare(std::string("SELECT reason, COUNT(*) FROM (SELECT ") + kTouchedSql +
                          " AS reason FROM member_fees mf WHERE mf.fee_run_id = ?1) "
                          "WHERE reason IS NOT NULL GROUP BY reason ORDER BY reason");
      q.bind(1, run_id);
      while (q.step()) {
        kept[q.text(0)] = static_cast<uint64_t>(q.int64(1));
        kept_total += static_cast<uint64_t>(q.int64(1));
      }
    }
    // The same CASE expression decides the deletion, so within the transaction the kept counts and
    // the deleted rows cannot disagree.
    int64_t deleted = db.execute(std::string("DELETE FROM member_fees WHERE id IN (SELECT mf.id "
                                             "FROM member_fees mf WHERE mf.fee_run_id = ?1 AND ") +
                                     kTouchedSql + " IS NULL)",
                                 {run_id});
    // The run row stays while any of its items remain, so list_fee_runs still shows it with its
    // remaining count.
    if (kept_total == 0) db.execute("DELETE FROM fee_runs WHERE id = ?1", {run_id});

    // Example: 10 items, of which 2 are 'mit Zahlung' and 1 'gemahnt', give 7 deleted and a
    // message listing "1 gemahnt, 2 mit Zahlung" in the map's text order.
    std::string message = std::to_string(deleted) + " Beitrag/Beiträge des Laufs gelöscht.";
    Json reasons = Json::array();
    if (kept_total > 0) {
      message += " " + std::to_string(kept_total) + " behalten, weil schon bearbeitet: ";
      bool first = true;
      for (const auto& [reason, n] : kept) {
        message += (first ? "" : ", ") + std::to_string(n) + " " + reason;
        first = false;
        reasons.push_back({{"reason", reason}, {"count", n}});
      }
      message += ".";
    }
    Json rec = Json::object();
    rec["deleted"] = deleted;
    rec["kept"] = kept_total;
    rec["kept_reasons"] = reasons;
    rec["message"] = message;
    return rec;
  });
}

// ---- Reminder letters ----

// One PDF for the chosen items that are still open: a letter per member with their open items
// and what is still owed on each. Writes the file only; the reminders are recorded by
// send_fee_reminder once the letters exist.
Json export_fee_reminder_pdf(AppDb& app, const Args& args) {
  // feeIds lists the chosen items; path is where the PDF is saved.
  std::string club_id = args.str("clubId");
  std::vector<std::string> ids = args.str_list("feeIds");
  std::string path = args.str("path");
  // "Abbrechen" while the letters are laid out leaves no file.
  TaskProgress progress(args, "Mahnschreiben werden erstellt", true);
  Db db = app.db();

  pdf::ReminderLetters out;
  {
    Stmt c = db.prepare(
        "SELECT name, COALESCE(address_street, ''), COALESCE(address_zip, ''), "
        "COALESCE(address_city, '') FROM clubs WHERE id = ?1");
    c.bind(1, club_id);
    // An unknown club stops the export before any file is written.
    if (!c.step()) throw CommandError("Der Verein wurde nicht gefunden.");
    out.club_name = c.text(0);
    out.club = {c.text(1), c.text(2), c.text(3)};
  }
  LocalDate today = app.today_local();
  char date[16];
  // German day.month.year form, for example 03.10.2025.
  std::snprintf(date, sizeof date, "%02u.%02u.%04d", today.day, today.month, today.year);
  out.date = date;

  // The ids go through a temporary table, so any number of them can be joined without building a
  // parameter list. The table is emptied before use and again after the query, so ids from another
  // call never mix in.
  db.exec("CREATE TEMP TABLE IF NOT EXISTS reminder_ids (id TEXT PRIMARY KEY)");
  db.exec("DELETE FROM temp.reminder_ids");
  {
    // OR IGNORE drops duplicate ids, so an item chosen twice appears once.
    Stmt put = db.prepare("INSERT OR IGNORE INTO temp.reminder_ids (id) VALUES (?1)");
    for (const auto& id : ids) {
      put.bind(1, id);
      put.run();
      put.reset();
    }
  }
  // Only open items of members of this club are taken. The amount owed is the amount less anything
  // already paid: 60 with 20 paid gives 40.
  Stmt q = db.prepare(
      "SELECT cm.id, cm.first_name || ' ' || cm.last_name, COALESCE(cm.address_street, ''), "
      "COALESCE(cm.address_zip, ''), COALESCE(cm.address_city, ''), fc.name, mf.period_start, "
      "mf.period_end, mf.due_date, mf.amount - COALESCE(mf.paid_amount, 0) "
      "FROM member_fees mf JOIN temp.reminder_ids r ON r.id = mf.id "
      "JOIN club_members cm ON cm.id = mf.member_id "
      "JOIN fee_categories fc ON fc.id = mf.fee_category_id "
      "WHERE cm.club_id = ?1 AND mf.status = 'open' "
      "ORDER BY cm.last_name, cm.first_name, cm.id, mf.period_start");
  q.bind(1, club_id);
  std::string current;
  // Rows arrive ordered by member, so a new letter starts whenever the member id changes.
  while (q.step()) {
    if (out.letters.empty() || q.text(0) != current) {
      current = q.text(0);
      out.letters.push_back({q.text(1), {q.text(2), q.text(3), q.text(4)}, {}});
    }
    out.letters.back().items.push_back({q.text(5),
                                        german_date(q.text(6)) + " - " + german_date(q.text(7)),
                                        german_date(q.text(8)), q.int64(9)});
  }
  // Cleared before the empty check can throw, so no ids stay behind.
  db.exec("DELETE FROM temp.reminder_ids");
  if (out.letters.empty()) {
    throw CommandError(
        "Unter den gewählten Beiträgen ist keiner mehr offen; es wurde kein "
        "Mahnschreiben erstellt.");
  }
  // One step per letter plus one for saving the file.
  progress.set_total(static_cast<int64_t>(out.letters.size()) + 1);
  out.on_letter = [&] { progress.step(); };
  pdf::Document doc = pdf::compose_reminder_letters(out);
  progress.commit_point();
  doc.save(path);
  progress.step(false);
  Json rec = Json::object();
  rec["letters"] = static_cast<uint64_t>(out.letters.size());
  return rec;
}

// ---- A member's own fee category ----

Json get_member_fee_category(AppDb& app, const Args& args) {
  // Reads a member's own category and exempt flag.
  Stmt q = app.db().prepare("SELECT fee_category_id, fee_exempt FROM club_members WHERE id = ?1");
  q.bind(1, args.str("memberId"));
  if (!q.step()) throw CommandError("Das Mitglied wurde nicht gefunden.");
  Json rec = Json::object();
  rec["fee_category_id"] = q.is_null(0) ? Json(nullptr) : Json(q.text(0));
  // Sent as 1 or 0, whatever non-zero value is stored.
  rec["fee_exempt"] = q.int64(1) != 0 ? 1 : 0;
  return rec;
}

// Sets one category, or none, and the exempt flag for several members in one transaction, and
// returns how many rows changed.
Json set_member_fee_category(AppDb& app, const Args& args) {
  std::vector<std::string> ids = args.str_list("memberIds");
  auto category = args.opt_str("categoryId");
  // Defaults to false, so a call without exempt clears the flag.
  bool exempt = optional_bool(args, "exempt").value_or(false);
  if (exempt && category) {
    throw CommandError("Ein beitragsfreies Mitglied hat keine eigene Beitragskategorie.");
  }
  std::string now = app.timestamp();
  Db db = app.db();
  return atomic(db, [&] {
    int64_t changed = 0;
    // The WHERE clause changes nothing unless the category is null, or is an active category of
    // the member's own club.
    Stmt update = db.prepare(
        "UPDATE club_members SET fee_category_id = ?1, fee_exempt = ?2, updated_at = ?3 "
        "WHERE id = ?4 AND (?1 IS NULL OR EXISTS (SELECT 1 FROM fee_categories fc "
        "WHERE fc.id = ?1 AND fc.club_id = club_members.club_id AND fc.is_active = 1))");
    for (const auto& id : ids) {
      std::array<SqlValue, 4> p = {sql_opt(category), int64_t{exempt ? 1 : 0}, now, id};
      update.bind_all(p);
      int64_t n = update.run();
      update.reset();
      // Zero changed rows is an error only when a category was given and the member exists; an
      // unknown member id is passed over.
      if (n == 0 && category &&
          db.query_int("SELECT COUNT(*) FROM club_members WHERE id = ?1", {id}) > 0) {
        // All or nothing: one member of another club, or a retired category, stops the change.
        throw CommandError(
            "Die Beitragskategorie gehört nicht zum Verein des Mitglieds oder ist nicht mehr "
            "aktiv. Es wurde nichts geändert.");
      }
      changed += n;
    }
    return changed;
  });
}

}  // namespace

// Maps each fee command name and its German description to its handler; the static array outlives
// every call.
std::span<const Command> fee_run_commands() {
  static const Command table[] = {
      {"preview_fee_run", "Zeigt, was ein Beitragslauf erstellen würde", preview_fee_run},
      {"generate_fee_run", "Erstellt die offenen Beiträge eines Jahres", generate_fee_run},
      {"list_fee_runs", "Listet die Beitragsläufe eines Vereins", list_fee_runs},
      {"delete_fee_run", "Macht einen Beitragslauf rückgängig, soweit unbearbeitet",
       delete_fee_run},
      {"export_fee_reminder_pdf", "Schreibt Mahnschreiben für offene Beiträge als PDF",
       export_fee_reminder_pdf},
      {"get_member_fee_category", "Eigene Beitragskategorie eines Mitglieds",
       get_member_fee_category},
      {"set_member_fee_category", "Setzt die eigene Beitragskategorie von Mitgliedern",
       set_member_fee_category},
  };
  return table;
}

}  // namespace talmora
