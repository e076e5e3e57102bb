// Donation receipts ("Zuwendungsbestätigungen") and their register.
//
// A receipt is issued only with the club's tax exemption on file: the settings tax_office,
// tax_number, tax_notice_kind ("exemption_notice" or "assessment_60a"), tax_notice_date
// (YYYY-MM-DD), tax_purposes and tax_fees_confirmable ("true" or "false"). A notice older than the
// tax code allows (five years, three for an assessment under § 60a AO) is refused, since the tax
// office would not accept the receipt.
//
// Every issued receipt gets the next number of its club and year ("2026-0001"), a row in
// donation_receipts and a copy of its PDF in the data folder's donation_receipts/ (named by the
// row's id). Numbering, the copy, the row and the user's file are one unit: when any of them
// fails, nothing of it stays, and the number is handed out again. A number once registered is
// never given again, even after its receipt is deleted (donation_receipt_counters). A duplicate
// is the stored copy, byte for byte.
#include "commands/donation_receipts.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "commands/donation_receipt_parts.hpp"
#include "commands/member_record.hpp"
#include "core/error.hpp"
#include "core/ids.hpp"
#include "core/money.hpp"
#include "core/progress.hpp"
#include "core/transaction.hpp"
#include "services/file_io.hpp"
#include "services/pdf_generator/pdf_reports.hpp"

namespace talmora {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStoreFolder = "donation_receipts";

using namespace donation_receipt_parts;

// --- Issuing ---

struct Issue {
  std::string club_id;
  std::optional<std::string> member_id;
  const char* kind;                          // donation, membership_fee or collective
  std::optional<std::string> donation_date;  // YYYY-MM-DD, single receipts
  std::optional<int64_t> period_year;        // collective receipts
  fs::path target;
};

// The next sequence of the club and year: above every number ever handed out, also one whose
// receipt was deleted since, and above every registered one (a register restored from an older
// backup may be ahead of the counter).
int64_t next_sequence(const Db& db, const std::string& club_id, int64_t year) {
  int64_t counted = db.query_int(
      "SELECT COALESCE(MAX(last_sequence), 0) FROM donation_receipt_counters "
      "WHERE club_id = ?1 AND year = ?2",
      {club_id, year});
  int64_t registered = db.query_int(
      "SELECT COALESCE(MAX(sequence), 0) FROM donation_receipts WHERE club_id = ?1 AND year = ?2",
      {club_id, year});
  int64_t next = std::max(counted, registered) + 1;
  db.execute(
      "INSERT INTO donation_receipt_counters (club_id, year, last_sequence) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(club_id, year) DO UPDATE SET last_sequence = ?3",
      {club_id, year, next});
  return next;
}

std::string receipt_number(int64_t year, int64_t sequence) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%04lld", static_cast<long long>(year),
                static_cast<long long>(sequence));
  return buf;
}

constexpr std::array<std::string_view, 19> kReceiptFields = {
    "id",          "club_id",         "member_id",  "member_number", "number",
    "year",        "sequence",        "kind",       "amount",        "donation_date",
    "period_year", "waives_expenses", "donor_name", "donor_street",  "donor_zip",
    "donor_city",  "issue_date",      "file_name",  "created_at"};

constexpr const char* kReceiptSelect =
    "SELECT r.id, r.club_id, r.member_id, m.member_number, r.number, r.year, r.sequence, r.kind, "
    "r.amount, r.donation_date, r.period_year, r.waives_expenses, r.donor_name, r.donor_street, "
    "r.donor_zip, r.donor_city, r.issue_date, r.file_name, r.created_at FROM donation_receipts r "
    "LEFT JOIN club_members m ON m.id = r.member_id ";

// A receipt numbered and entered in the register (inside the caller's transaction), with its
// PDF and where its stored copy goes.
struct Registered {
  std::string id;
  fs::path stored;
  std::string bytes;
};

constexpr const char* kStoredCopyFailed =
    "Die Kopie der Zuwendungsbestätigung konnte nicht gespeichert werden: ";

Registered register_receipt(AppDb& app, const Db& db, pdf::DonationReceipt& receipt,
                            const Issue& issue) {
  auto issued = today(app);
  int64_t year = static_cast<int>(issued.year());
  receipt.issue_date = german_date(issued);
  const std::string id = new_uuid();
  const std::string file_name = id + ".pdf";
  int64_t sequence = next_sequence(db, issue.club_id, year);
  receipt.number = receipt_number(year, sequence);
  std::string bytes = pdf::compose_donation_receipt(receipt).serialise();
  db.execute(
      "INSERT INTO donation_receipts (id, club_id, member_id, number, year, sequence, kind, "
      "amount, donation_date, period_year, waives_expenses, donor_name, donor_street, "
      "donor_zip, donor_city, issue_date, file_name, created_at) VALUES (?1, ?2, ?3, ?4, ?5, "
      "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)",
      {id, issue.club_id, sql_opt(issue.member_id), receipt.number, year, sequence,
       std::string(issue.kind), receipt.amount_cents, sql_opt(issue.donation_date),
       sql_opt(issue.period_year), int64_t{receipt.waives_expenses ? 1 : 0}, receipt.donor_name,
       receipt.donor.street, receipt.donor.zip, receipt.donor.city, iso_date(issued), file_name,
       app.timestamp()});
  return {id, app.data_dir / kStoreFolder / file_name, std::move(bytes)};
}

// Numbers, composes, stores and writes one receipt; returns its register row.
Json issue_receipt(AppDb& app, pdf::DonationReceipt& receipt, const Issue& issue) {
  Db db = app.db();
  bool stored_written = false;
  fs::path stored;
  std::string id;
  try {
    atomic(db, [&] {
      Registered r = register_receipt(app, db, receipt, issue);
      id = r.id;
      stored = r.stored;
      std::error_code ec;
      fs::create_directories(stored.parent_path(), ec);
      write_file_bytes(stored, r.bytes, kStoredCopyFailed);
      stored_written = true;
      // Last, so that a path the user cannot write to leaves no receipt behind.
      write_file_bytes(issue.target, r.bytes);
    });
  } catch (...) {
    std::error_code ec;
    if (stored_written) fs::remove(stored, ec);
    throw;
  }
  return db.query_record(std::string(kReceiptSelect) + "WHERE r.id = ?1", kReceiptFields, {id});
}

Json export_donation_receipt_pdf(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  std::string member_id = args.str("memberId");
  int64_t amount = args.i64("amountCents");
  std::string donation_date = args.str("donationDate");
  bool membership_fee = args.boolean("isMembershipFee");
  bool waives_expenses = args.opt_bool("waivesExpenses").value_or(false);
  std::string path = args.str("path");

  check_amount(amount);
  auto date = parse_iso_date(donation_date);
  if (!date) {
    throw CommandError("Ungültiges Datum der Zuwendung: „" + donation_date +
                       "“ (erwartet JJJJ-MM-TT).");
  }
  if (std::chrono::sys_days(*date) > std::chrono::sys_days(today(app))) {
    throw CommandError("Das Datum der Zuwendung liegt in der Zukunft.");
  }

  pdf::DonationReceipt receipt;
  {
    Db db = app.db();
    Party club = read_club(db, club_id);
    Party donor = read_donor(db, club_id, member_id);
    receipt.tax = read_tax_exemption(db, club_id, today(app));
    if (membership_fee && !receipt.tax.fees_confirmable) {
      throw CommandError(
          "Mitgliedsbeiträge dürfen für diesen Verein nicht bestätigt werden (Einstellung "
          "„Mitgliedsbeiträge dürfen bestätigt werden“ ist aus).");
    }
    receipt.club_name = club.name;
    receipt.club = club.address;
    receipt.donor_name = donor.name;
    receipt.donor = donor.address;
  }
  receipt.kind = membership_fee ? pdf::ReceiptKind::MembershipFee : pdf::ReceiptKind::Donation;
  receipt.amount_cents = amount;
  receipt.donation_date = german_date(*date);
  receipt.waives_expenses = waives_expenses;

  return issue_receipt(app, receipt,
                       {club_id, member_id, membership_fee ? "membership_fee" : "donation",
                        donation_date, std::nullopt, fs::path(path)});
}

// --- Collective receipts ---

// The member's confirmable payments of one calendar year: paid membership fees (when the club
// may confirm them) and income booked in the cash book to the member, in date order. A cash-book
// entry that stands for a fee item is counted as that fee, not twice.
std::vector<pdf::ReceiptItem> payments_of_year(const Db& db, const std::string& club_id,
                                               const std::string& member_id, int32_t year,
                                               bool with_fees) {
  Stmt st = db.prepare(
      "SELECT paid_date, 1, COALESCE(paid_amount, amount) FROM member_fees "
      "WHERE ?4 = 1 AND member_id = ?1 AND status = 'paid' AND substr(paid_date, 1, 4) = ?2 "
      "UNION ALL "
      "SELECT date, 0, amount FROM cashbook_entries WHERE member_id = ?1 AND club_id = ?3 "
      "AND entry_type = 'income' AND member_fee_id IS NULL AND substr(date, 1, 4) = ?2 "
      "ORDER BY 1, 2 DESC");
  st.bind(1, member_id);
  st.bind(2, std::to_string(year));
  st.bind(3, club_id);
  st.bind(4, int64_t{with_fees ? 1 : 0});
  std::vector<pdf::ReceiptItem> out;
  while (st.step()) {
    if (sqlite3_column_type(st.raw(), 2) != SQLITE_INTEGER || st.int64(2) <= 0) continue;
    out.push_back({german_date(column_text(st, 0)), st.int64(1) == 1, false, st.int64(2)});
  }
  return out;
}

void check_collective_year(AppDb& app, int32_t year) {
  if (year < 1900 || year > static_cast<int>(today(app).year())) {
    throw CommandError("Ungültiges Jahr für die Sammelbestätigung: " + std::to_string(year));
  }
}

// The collective receipt of one member's year, not yet numbered.
pdf::DonationReceipt collective_receipt(AppDb& app, const std::string& club_id,
                                        const std::string& member_id, int32_t year) {
  pdf::DonationReceipt receipt;
  {
    Db db = app.db();
    Party club = read_club(db, club_id);
    Party donor = read_donor(db, club_id, member_id);
    receipt.tax = read_tax_exemption(db, club_id, today(app));
    receipt.items = payments_of_year(db, club_id, member_id, year, receipt.tax.fees_confirmable);
    if (receipt.items.empty()) {
      throw CommandError("Für " + donor.name + " sind im Jahr " + std::to_string(year) +
                         " keine Zahlungen verbucht, die bestätigt werden können.");
    }
    receipt.club_name = club.name;
    receipt.club = club.address;
    receipt.donor_name = donor.name;
    receipt.donor = donor.address;
  }
  receipt.kind = pdf::ReceiptKind::Collective;
  receipt.period_year = year;
  int64_t total = 0;
  for (const pdf::ReceiptItem& item : receipt.items) total = checked_add(total, item.amount_cents);
  receipt.amount_cents = total;
  check_amount(total);
  return receipt;
}

Json export_collective_donation_receipt_pdf(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  std::string member_id = args.str("memberId");
  int32_t year = args.i32("year");
  std::string path = args.str("path");
  check_collective_year(app, year);
  pdf::DonationReceipt receipt = collective_receipt(app, club_id, member_id, year);
  return issue_receipt(
      app, receipt,
      {club_id, member_id, "collective", std::nullopt, int64_t{year}, fs::path(path)});
}

// A file name part made of letters, digits and "-"; everything else becomes "_".
std::string file_name_part(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c >= 0x80;  // letters beyond ASCII (umlauts) stay
    out += keep ? static_cast<char>(c) : '_';
  }
  return out.empty() ? "_" : out;
}

// Members with payments to confirm in the year, with the file name a bulk run writes each to.
Json list_collective_receipt_candidates(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  int32_t year = args.i32("year");
  Db db = app.db();
  std::string fees = db.query_opt_text(
                           "SELECT value FROM settings WHERE club_id = ?1 AND key = "
                           "'tax_fees_confirmable'",
                           {club_id})
                         .value_or("");
  Stmt st = db.prepare(
      "WITH p AS ("
      " SELECT f.member_id AS member_id, COALESCE(f.paid_amount, f.amount) AS amount "
      " FROM member_fees f WHERE ?3 = 1 AND f.status = 'paid' AND substr(f.paid_date, 1, 4) = ?2"
      " UNION ALL"
      " SELECT c.member_id, c.amount FROM cashbook_entries c WHERE c.club_id = ?1"
      " AND c.member_id IS NOT NULL AND c.entry_type = 'income' AND c.member_fee_id IS NULL"
      " AND substr(c.date, 1, 4) = ?2) "
      "SELECT m.id, m.first_name, m.last_name, m.member_number, m.date_of_birth, COUNT(*), "
      "SUM(p.amount) FROM p JOIN club_members m ON m.id = p.member_id "
      "WHERE m.club_id = ?1 AND typeof(p.amount) = 'integer' AND p.amount > 0 "
      "GROUP BY m.id ORDER BY m.last_name, m.first_name, m.id");
  st.bind(1, club_id);
  st.bind(2, std::to_string(year));
  st.bind(3, int64_t{trimmed(fees) == "true" ? 1 : 0});
  Json out = Json::array();
  while (st.step()) {
    std::string id = st.text(0);
    std::string number = column_text(st, 3);
    Json rec = Json::object();
    rec["member_id"] = id;
    rec["first_name"] = column_text(st, 1);
    rec["last_name"] = column_text(st, 2);
    rec["member_number"] = st.is_null(3) ? Json(nullptr) : Json(number);
    rec["date_of_birth"] = st.is_null(4) ? Json(nullptr) : Json(column_text(st, 4));
    rec["payment_count"] = st.int64(5);
    rec["total_amount"] = st.int64(6);
    rec["file_name"] = "Sammelbestaetigung_" + std::to_string(year) + "_" +
                       file_name_part(column_text(st, 2)) + "_" +
                       file_name_part(column_text(st, 1)) + "_" +
                       file_name_part(number.empty() ? id.substr(0, 8) : number) + ".pdf";
    out.push_back(std::move(rec));
  }
  return out;
}

// The collective receipts of every member with payments in the year, one file each in `folder`
// (named as list_collective_receipt_candidates says), all or none: they are numbered and
// registered in one transaction, and the files are written only once every receipt is composed.
// "Abbrechen" is offered until then and leaves no number taken, no row and no file.
Json export_collective_donation_receipts(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  int32_t year = args.i32("year");
  fs::path folder = args.str("folder");
  check_collective_year(app, year);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    throw CommandError("Der Ordner für die Sammelbestätigungen existiert nicht: " +
                       folder.string());
  }
  TaskProgress progress(args, "Sammelbestätigungen werden erstellt", true);
  const Json query = {{"clubId", club_id}, {"year", year}};
  Json candidates = list_collective_receipt_candidates(app, Args("export", query));
  if (candidates.empty()) {
    throw CommandError("Im Jahr " + std::to_string(year) +
                       " hat kein Mitglied Zahlungen, die bestätigt werden können.");
  }
  // One unit per receipt composed, one per receipt written.
  progress.set_total(2 * static_cast<int64_t>(candidates.size()));
  Db db = app.db();
  std::vector<fs::path> written;
  Json files = Json::array();
  try {
    atomic(db, [&] {
      std::vector<std::pair<Registered, fs::path>> made;
      for (const Json& c : candidates) {
        progress.step();
        std::string member_id = c["member_id"];
        pdf::DonationReceipt receipt = collective_receipt(app, club_id, member_id, year);
        fs::path target = folder / c["file_name"].get<std::string>();
        Registered r = register_receipt(
            app, db, receipt, {club_id, member_id, "collective", std::nullopt, year, target});
        made.emplace_back(std::move(r), std::move(target));
      }
      progress.commit_point();
      fs::create_directories(app.data_dir / kStoreFolder, ec);
      for (const auto& [r, target] : made) {
        write_file_bytes(r.stored, r.bytes, kStoredCopyFailed);
        written.push_back(r.stored);
        write_file_bytes(target, r.bytes);
        written.push_back(target);
        files.push_back(target.string());
        progress.step(false);
      }
    });
  } catch (...) {
    // Nothing of an unfinished run stays: its numbers are free again, its files gone.
    for (const fs::path& p : written) fs::remove(p, ec);
    throw;
  }
  Json out = Json::object();
  out["count"] = files.size();
  out["files"] = std::move(files);
  return out;
}

// --- The register ---

JsonText list_donation_receipts(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  std::optional<int32_t> year = args.opt_i32("year");
  Db db = app.db();
  if (year) {
    return db.records_json(std::string(kReceiptSelect) +
                               "WHERE r.club_id = ?1 AND r.year = ?2 ORDER BY r.year DESC, "
                               "r.sequence DESC",
                           kReceiptFields, {club_id, int64_t{*year}});
  }
  return db.records_json(
      std::string(kReceiptSelect) + "WHERE r.club_id = ?1 ORDER BY r.year DESC, r.sequence DESC",
      kReceiptFields, {club_id});
}

fs::path stored_copy(AppDb& app, const Db& db, const std::string& receipt_id) {
  auto name =
      db.query_opt_text("SELECT file_name FROM donation_receipts WHERE id = ?1", {receipt_id});
  if (!name) throw CommandError("Zuwendungsbestätigung nicht gefunden");
  // Only a plain name inside the store folder is ever opened.
  fs::path file(*name);
  if (name->empty() || file.has_parent_path() || *name == "." || *name == "..") {
    throw CommandError("Die gespeicherte Kopie der Zuwendungsbestätigung ist ungültig.");
  }
  return app.data_dir / kStoreFolder / file;
}

Json export_donation_receipt_duplicate(AppDb& app, const Args& args) {
  std::string receipt_id = args.str("receiptId");
  std::string path = args.str("path");
  Db db = app.db();
  std::string bytes = read_file_bytes(stored_copy(app, db, receipt_id),
                                      "Die gespeicherte Kopie der Zuwendungsbestätigung kann "
                                      "nicht gelesen werden: ");
  write_file_bytes(path, bytes);
  return nullptr;
}

Json delete_donation_receipt(AppDb& app, const Args& args) {
  std::string receipt_id = args.str("receiptId");
  Db db = app.db();
  fs::path copy = stored_copy(app, db, receipt_id);
  // The counter keeps the number taken: it is never issued again.
  db.execute("DELETE FROM donation_receipts WHERE id = ?1", {receipt_id});
  std::error_code ec;
  fs::remove(copy, ec);
  return nullptr;
}

}  // namespace

std::span<const Command> donation_receipt_commands() {
  static const Command table[] = {
      {"export_donation_receipt_pdf",
       "Erstellt eine Zuwendungsbestätigung als PDF und trägt sie ins Register ein",
       export_donation_receipt_pdf},
      {"export_collective_donation_receipt_pdf",
       "Erstellt die Sammelbestätigung eines Mitglieds für ein Jahr und trägt sie ein",
       export_collective_donation_receipt_pdf},
      {"export_collective_donation_receipts",
       "Erstellt die Sammelbestätigungen aller Mitglieder mit Zahlungen eines Jahres",
       export_collective_donation_receipts},
      {"list_collective_receipt_candidates",
       "Listet die Mitglieder mit bestätigungsfähigen Zahlungen in einem Jahr",
       list_collective_receipt_candidates},
      {"list_donation_receipts", "Listet die ausgestellten Zuwendungsbestätigungen",
       list_donation_receipts},
      {"export_donation_receipt_duplicate",
       "Schreibt ein Duplikat einer ausgestellten Zuwendungsbestätigung",
       export_donation_receipt_duplicate},
      {"delete_donation_receipt",
       "Löscht eine Zuwendungsbestätigung aus dem Register (die Nummer bleibt vergeben)",
       delete_donation_receipt},
  };
  return table;
}

}  // namespace talmora
