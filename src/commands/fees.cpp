/*
 * Implements the commands for fee categories, member fee items, payments, status resets and
 * reminders, each reading its arguments from Args and working on the app database. Payments are
 * rows of fee_payments. record_fee_payment and reverse_fee_payment rewrite the item's paid_amount,
 * paid_date, payment_method and status from those rows inside a transaction the caller holds.
 * record_payment builds a FeePayment and runs record_fee_payment inside atomic. reset_fee_status
 * deletes the payments and adds a line to the item's notes. fee_commands lists every command by
 * name, including list_member_fees_detailed from finance_pages.cpp.
 */
#include "commands/fees.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include "commands/cashbook.hpp"
#include "commands/fee_plan.hpp"
#include "commands/finance_pages.hpp"
#include "commands/finance_records.hpp"
#include "core/error.hpp"
#include "core/money.hpp"
#include "core/partial_update.hpp"
#include "core/transaction.hpp"
#include "services/pdf_generator/pdf_text.hpp"

namespace talmora {

namespace {

// The JSON names that create_fee_category and list_fee_categories pair with kSelectCategory, so
// both replies have the same shape.
constexpr auto kCategoryFields = json_names_of<kFeeCategoryRecord>;

const std::string kSelectCategory =
    "SELECT " + std::string(column_list_of<kFeeCategoryRecord>) + " FROM fee_categories";

// Two-digit, zero-padded text, correct for 0 to 99: 7 gives '0' + 0 and '0' + 7, that is "07".
std::string two(unsigned v) {
  return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

// The year is not padded; year 2024, month 3, day 5 gives "2024-03-05".
std::string iso_date(const LocalDate& d) {
  return std::to_string(d.year) + "-" + two(d.month) + "-" + two(d.day);
}

// The ten-character check comes first; age_on, given s as both dates, must then yield a value, and
// that result is taken as the date check.
bool is_iso_date(const std::string& s) {
  return s.size() == 10 && age_on(s, s).has_value();
}

// Used for the paid amount in the note that reset_fee_status writes.
std::string format_cents(int64_t cents) {
  return pdf::format_amount_eur(cents);
}

// German words for the reset note. An unknown status is passed through as it is. "open" reaches
// this only when the item has payments, hence "teilweise bezahlt".
std::string status_label(const std::string& status) {
  if (status == "paid") return "Bezahlt";
  if (status == "waived") return "Erlassen";
  if (status == "open") return "Offen (teilweise bezahlt)";
  return status;
}

// "bank" and "transfer" both read as Überweisung; an unknown method is passed through.
std::string method_label(const std::string& method) {
  if (method == "transfer" || method == "bank") return "Überweisung";
  if (method == "direct_debit") return "Lastschrift";
  if (method == "cash") return "Bar";
  return method;
}

// ---- Fee categories ----

Json create_fee_category(AppDb& app, const Args& args) {
  // The id and both timestamps are computed here and not taken from the arguments.
  Record c = args.record("category");
  std::string id = new_uuid();
  std::string now = app.timestamp();
  Db db = app.db();
  const ComputedValue computed[] = {{"id", id}, {"created_at", now}, {"updated_at", now}};
  insert_record(db, "fee_categories", kFeeCategoryRecord, c, computed);
  // The new row is read back, so the reply shows what the database stored.
  return db.query_record(kSelectCategory + " WHERE id = ?1", kCategoryFields, {id});
}

// Retired categories (is_active = 0) are left out of the list.
JsonText list_fee_categories(AppDb& app, const Args& args) {
  return app.db().records_json(
      kSelectCategory + " WHERE club_id = ?1 AND is_active = 1 ORDER BY name", kCategoryFields,
      {args.str("clubId")});
}

Json update_fee_category(AppDb& app, const Args& args) {
  std::string id = args.str("id");
  Record data = args.record("data");
  // None of these columns can refuse a non-null value, so one statement has the same outcome as
  // one per field, and a change is never half applied.
  PartialUpdate update(data);
  update.updatable(kFeeCategoryRecord);
  // The id selects the row; the timestamp goes to updated_at.
  update.run(app.db(), "fee_categories", id, app.timestamp());
  return nullptr;
}

Json delete_fee_category(AppDb& app, const Args& args) {
  // Fee items keep pointing at the category, so it is only retired.
  app.db().execute("UPDATE fee_categories SET is_active = 0, updated_at = ?1 WHERE id = ?2",
                   {app.timestamp(), args.str("id")});
  return nullptr;
}

// ---- Fee items and the fee run ----

JsonText list_member_fees(AppDb& app, const Args& args) {
  // Built once, on the first call. The club is found through the member join, and the latest due
  // date comes first.
  static const std::string sql =
      "SELECT " + std::string(qualified_column_list_of<kMemberFeeRecord, kFeeItemAlias>) +
      " FROM member_fees mf JOIN club_members cm ON mf.member_id = cm.id "
      "WHERE cm.club_id = ?1 ORDER BY mf.due_date DESC";
  return app.db().records_json(sql, json_names_of<kMemberFeeRecord>, {args.str("clubId")});
}

Json get_member_fee_categories(AppDb& app, const Args& args) {
  // The correlated subquery keeps, for each member, the single item with the latest due date. A
  // member without items, or whose latest item's category row is missing, is absent from the
  // result.
  Stmt q = app.db().prepare(
      "SELECT mf.member_id, fc.name FROM member_fees mf "
      "JOIN fee_categories fc ON mf.fee_category_id = fc.id "
      "JOIN club_members cm ON mf.member_id = cm.id "
      "WHERE cm.club_id = ?1 AND mf.id = ("
      "SELECT mf2.id FROM member_fees mf2 WHERE mf2.member_id = mf.member_id "
      "ORDER BY mf2.due_date DESC LIMIT 1)");
  q.bind(1, args.str("clubId"));
  // The result is an object mapping each member id to a category name, one entry per member.
  Json out = Json::object();
  while (q.step()) out[q.text(0)] = q.text(1);
  return out;
}

// ---- Payments, status and reminders ----

Json record_payment(AppDb& app, const Args& args) {
  FeePayment p;
  p.fee_id = args.str("feeId");
  p.amount = args.i64("amount");
  p.method = args.str("method");
  auto date = args.opt_str("date");
  p.note = args.opt_str("note");
  // Without bookInCashbook, no cash book entry is made.
  p.book_in_cashbook = optional_bool(args, "bookInCashbook").value_or(false);
  // Without a date, the payment takes today's local date; a given date is checked in
  // record_fee_payment.
  p.date = date.value_or(iso_date(app.today_local()));
  std::string now = app.timestamp();
  Db db = app.db();
  // The payment row, the item update and any cash book entry are committed together or not at all.
  atomic(db, [&] { record_fee_payment(db, p, now); });
  return nullptr;
}

// "Zurücksetzen": a paid, part-paid or waived item becomes open again; its payments are removed
// and a line in its notes says what was undone. Bookings in the cash book stay: money that was
// booked is corrected there, with a counter entry, never by deleting the entry.
Json reset_fee_status(AppDb& app, const Args& args) {
  std::string id = args.str("feeId");
  auto reason = args.opt_str("note");
  std::string now = app.timestamp();
  std::string today = iso_date(app.today_local());
  Db db = app.db();
  return atomic(db, [&]() -> Json {
    // Column 5 counts the item's payments; column 6 counts its cash book entries.
    Stmt q = db.prepare(
        "SELECT status, paid_amount, paid_date, payment_method, notes, "
        "(SELECT COUNT(*) FROM fee_payments WHERE member_fee_id = mf.id), "
        "(SELECT COUNT(*) FROM cashbook_entries WHERE member_fee_id = mf.id) "
        "FROM member_fees mf WHERE id = ?1");
    q.bind(1, id);
    if (!q.step()) throw CommandError("Der Beitrag wurde nicht gefunden.");
    std::string status = q.text(0);
    // paid_amount or any payment row counts as a payment, so a part-paid open item can still be
    // reset.
    bool has_payment = !q.is_null(1) || q.int64(5) > 0;
    if (status == "open" && !has_payment) {
      throw CommandError("Dieser Beitrag ist schon offen; es gibt nichts zurückzusetzen.");
    }
    // The line has the form "<today> zurückgesetzt: war „Bezahlt“, gezahlt <amount> am <date>
    // (Überweisung). Grund: <reason>"; each part after the status appears only when its value is
    // present.
    std::string line = today + " zurückgesetzt: war „" + status_label(status) + "“";
    if (!q.is_null(1)) {
      line += ", gezahlt " + format_cents(q.int64(1));
      // Only the first ten characters, the date part, of the stored paid_date are kept.
      if (auto d = q.opt_text(2)) line += " am " + d->substr(0, 10);
      if (auto m = q.opt_text(3)) line += " (" + method_label(*m) + ")";
    }
    // An empty reason adds nothing.
    if (reason && !reason->empty()) line += ". Grund: " + *reason;
    auto notes = q.opt_text(4);
    bool booked = q.int64(6) > 0;
    // The new line goes below any existing notes, separated by a line break.
    std::string all_notes = notes && !notes->empty() ? *notes + "\n" + line : line;
    // Only the payment rows go; cash book entries are not touched.
    db.execute("DELETE FROM fee_payments WHERE member_fee_id = ?1", {id});
    db.execute(
        "UPDATE member_fees SET status = 'open', paid_date = NULL, paid_amount = NULL, "
        "payment_method = NULL, notes = ?1, updated_at = ?2 WHERE id = ?3",
        {all_notes, now, id});
    Json rec = Json::object();
    rec["note"] = line;
    // Only when a cash book entry refers to the item does the reply ask for a counter entry.
    rec["message"] = booked
                         ? std::string(
                               "Beitrag ist wieder offen. Die Buchung im Kassenbuch bleibt stehen; "
                               "bitte dort eine Gegenbuchung erfassen.")
                         : std::string("Beitrag ist wieder offen.");
    return rec;
  });
}

// The given status is written as it is; paid_amount, paid_date and the payment rows stay
// unchanged.
Json update_fee_status(AppDb& app, const Args& args) {
  std::string id = args.str("feeId");
  std::string status = args.str("status");
  app.db().execute("UPDATE member_fees SET status = ?1, updated_at = ?2 WHERE id = ?3",
                   {status, app.timestamp(), id});
  return nullptr;
}

Json delete_member_fee(AppDb& app, const Args& args) {
  std::string id = args.str("feeId");
  Db db = app.db();
  // Both deletes or neither: when the item itself cannot go (a booking still refers to it), its
  // payment rows must not be lost on the way.
  atomic(db, [&] {
    db.execute("DELETE FROM fee_payments WHERE member_fee_id = ?1", {id});
    db.execute("DELETE FROM member_fees WHERE id = ?1", {id});
  });
  return nullptr;
}

Json send_fee_reminder(AppDb& app, const Args& args) {
  std::vector<std::string> ids = args.str_list("feeIds");
  std::string now = app.timestamp();
  Db db = app.db();
  int64_t reminded = 0;
  bulk_write(db, [&] {
    Stmt update = db.prepare(
        "UPDATE member_fees SET reminder_count = reminder_count + 1, last_reminder_date = ?1, "
        "updated_at = ?2 WHERE id = ?3 AND status = 'open'");
    for (const auto& id : ids) {
      // Both last_reminder_date and updated_at take the same timestamp.
      std::array<SqlValue, 3> params = {now, now, id};
      update.bind_all(params);
      reminded += update.run();
      // The statement is reset so that it can be bound again for the next id.
      update.reset();
    }
  });
  return reminded;
}

}  // namespace

// Payments are rows of fee_payments; the item's paid_amount is their sum and paid_date and
// payment_method those of the latest one. The item is "paid" once the sum reaches its amount;
// before that it stays open with the rest visibly owed.
RecordedPayment record_fee_payment(const Db& db, const FeePayment& p, const std::string& now) {
  // Both checks run before anything is read or written.
  if (p.amount <= 0) throw CommandError("Der gezahlte Betrag muss größer als 0,00 € sein.");
  if (!is_iso_date(p.date)) {
    throw CommandError("Das Zahlungsdatum „" + p.date + "“ ist kein gültiges Datum (JJJJ-MM-TT).");
  }
  RecordedPayment out;
  // Column 7 is the sum of the payments recorded before this one, 0 when there are none.
  Stmt q = db.prepare(
      "SELECT mf.amount, mf.status, cm.club_id, cm.first_name || ' ' || cm.last_name, fc.name, "
      "mf.period_start, mf.period_end, "
      "(SELECT COALESCE(SUM(amount), 0) FROM fee_payments WHERE member_fee_id = mf.id) "
      "FROM member_fees mf JOIN club_members cm ON mf.member_id = cm.id "
      "JOIN fee_categories fc ON mf.fee_category_id = fc.id WHERE mf.id = ?1");
  q.bind(1, p.fee_id);
  // An unknown item is no error: nothing to record.
  if (!q.step()) return out;
  int64_t due = q.int64(0);
  std::string status = q.text(1);
  std::string club_id = q.text(2);
  // Cash book text in the form "Mitgliedsbeitrag <category> <first> <last> (<start> bis <end>)".
  std::string what = "Mitgliedsbeitrag " + q.text(4) + " " + q.text(3) + " (" + q.text(5) +
                     " bis " + q.text(6) + ")";
  // Worked example: with due 6000, earlier payments of 2500 and this payment of 3500, paid is
  // 6000, so the item becomes "paid"; a payment of 2000 gives 4500 and leaves it "open".
  int64_t paid = checked_add(q.int64(7), p.amount);
  q.reset();
  // Only "paid" is refused; a waived item accepts a payment and then takes "paid" or "open" from
  // the sum.
  if (status == "paid") {
    throw CommandError(
        "Dieser Beitrag ist schon bezahlt. Um die Zahlung zu ändern, zuerst „Zurücksetzen“.");
  }
  out.found = true;
  out.payment_id = new_uuid();
  db.execute(
      "INSERT INTO fee_payments (id, member_fee_id, amount, payment_date, payment_method, "
      "notes, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      {out.payment_id, p.fee_id, p.amount, p.date, p.method, sql_opt(p.note), now});
  db.execute(
      "UPDATE member_fees SET status = ?1, paid_date = ?2, paid_amount = ?3, "
      "payment_method = ?4, updated_at = ?5 WHERE id = ?6",
      {std::string(paid >= due ? "paid" : "open"), p.date, paid, p.method, now, p.fee_id});
  if (p.book_in_cashbook) {
    // member_fee_id links the entry to the item; reset_fee_status counts such entries to decide
    // its message.
    out.cashbook_entry_id = append_cashbook_entry(db,
                                                  {.club_id = club_id,
                                                   .date = p.date,
                                                   .description = what,
                                                   .category = p.cashbook_category,
                                                   .amount = p.amount,
                                                   .entry_type = "income",
                                                   .member_fee_id = p.fee_id,
                                                   .member_id = std::nullopt},
                                                  now);
  }
  return out;
}

// A returned direct debit takes back what the collection paid: the latest direct-debit payment
// of exactly `amount` goes, the item's sum, date and status follow the payments left, and `note`
// becomes a line of the item's notes. Bookings in the cash book stay (they are corrected with a
// counter entry). True when a payment was taken back.
bool reverse_fee_payment(const Db& db, const std::string& fee_id, int64_t amount,
                         const std::string& note, const std::string& now) {
  // The latest direct-debit payment of exactly this amount is chosen. When none matches, nothing
  // is deleted, but the update below still runs and adds the note.
  auto payment = db.query_opt_text(
      "SELECT id FROM fee_payments WHERE member_fee_id = ?1 AND payment_method = 'direct_debit' "
      "AND amount = ?2 ORDER BY payment_date DESC, created_at DESC LIMIT 1",
      {fee_id, amount});
  if (payment) db.execute("DELETE FROM fee_payments WHERE id = ?1", {*payment});
  // With no payments left, the SUM and subqueries give NULL, so paid_amount, paid_date and
  // payment_method become NULL. COALESCE turns the sum into 0, making the status "open" unless the
  // amount is 0 or less; "waived" is kept.
  db.execute(
      "UPDATE member_fees SET "
      "paid_amount = (SELECT SUM(amount) FROM fee_payments WHERE member_fee_id = ?1), "
      "paid_date = (SELECT payment_date FROM fee_payments WHERE member_fee_id = ?1 "
      "ORDER BY payment_date DESC, created_at DESC LIMIT 1), "
      "payment_method = (SELECT payment_method FROM fee_payments WHERE member_fee_id = ?1 "
      "ORDER BY payment_date DESC, created_at DESC LIMIT 1), "
      "status = CASE WHEN status = 'waived' THEN status WHEN COALESCE((SELECT SUM(amount) FROM "
      "fee_payments WHERE member_fee_id = ?1), 0) >= amount THEN 'paid' ELSE 'open' END, "
      "notes = CASE WHEN notes IS NULL OR notes = '' THEN ?2 ELSE notes || char(10) || ?2 END, "
      "updated_at = ?3 WHERE id = ?1",
      {fee_id, note, now});
  // True only when a payment row was deleted.
  return payment.has_value();
}

// Static, so the returned span stays valid after the call.
std::span<const Command> fee_commands() {
  static const Command table[] = {
      {"create_fee_category", "Legt eine Beitragskategorie an", create_fee_category},
      {"list_fee_categories", "Listet die aktiven Beitragskategorien nach Namen",
       list_fee_categories},
      {"update_fee_category", "Ändert Felder einer Beitragskategorie", update_fee_category},
      {"delete_fee_category", "Deaktiviert eine Beitragskategorie", delete_fee_category},
      {"list_member_fees", "Listet alle Beiträge der Mitglieder eines Vereins", list_member_fees},
      {"list_member_fees_detailed", "Listet Beiträge mit Mitglieds- und Kategorienamen",
       list_member_fees_detailed},
      {"get_member_fee_categories",
       "Ordnet jedem Mitglied die Kategorie seines letzten Beitrags zu", get_member_fee_categories},
      {"record_payment", "Vermerkt die Zahlung eines Beitrags", record_payment},
      {"reset_fee_status", "Setzt einen bezahlten oder erlassenen Beitrag wieder auf offen",
       reset_fee_status},
      {"update_fee_status", "Setzt den Status eines Beitrags", update_fee_status},
      {"delete_member_fee", "Löscht einen Beitrag", delete_member_fee},
      {"send_fee_reminder", "Vermerkt Mahnungen für offene Beiträge", send_fee_reminder},
  };
  return table;
}

}  // namespace talmora
