// The direct-debit file for the club's bank: one transaction per usable fee item, written by
// services/sepa (pain.008.001.02).
//
// Every file this command reports as written validates against the pain.008.001.02 schema:
// - IBANs and BICs lose their blanks and are written in upper case. A debtor IBAN that does not
//   match the schema or whose check digits are wrong is passed over like a missing one (the bank
//   would return the debit); a debtor BIC that does not match is written as "NOTPROVIDED". The
//   creditor's IBAN (check digits included), BIC and identifier are refused with a message
//   naming the field when they cannot validate; an empty creditor BIC becomes "NOTPROVIDED".
//   The creditor identifier is written as given but must hold 1 to 35 characters.
// - An item is collected for what is still open of it (its amount less part payments); items with
//   nothing, or less than nothing, left are passed over (the bank only collects positive sums).
// - Names and the remittance text are cut to the schema's 140 characters.
// - A debit needs the member's real mandate (commands/mandates): a member without reference or
//   signature date is passed over with "Kein SEPA-Mandat hinterlegt"; no mandate is ever made up.
//   A reference that breaks the SEPA rules or a date that is no calendar date or lies in the
//   future is passed over too.
// - The collection date must be a TARGET2 business day at least one business day ahead
//   (core/business_days); the club name must not be empty.
// - Every fee id must be an item of a member of the requesting club, else nothing is written; an
//   id listed more than once is collected once.
// - An item already in a registered file (not cancelled) is collected again only when the request
//   says `allow_repeat`: two files with the same item debit the member twice. The refusal names
//   the earlier file.
// Register: one transaction records the file in sepa_files with its items in sepa_file_items,
// not yet marked written; then the file is written (SafeFile: temporary file, then rename) and
// the record marked written. A file that cannot be written takes its record with it. A process
// killed in between leaves a record without `written_at`, which the next start keeps (the file
// stands) or removes (it does not): either both or neither.
// Every selected item that is passed over is named in the result's `passed_over` list with the
// member's name and the reason in German, so the treasurer can mend the member before the bank
// date; when nothing is left to collect, the error text names them too.
#include "commands/sepa.hpp"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

#include "commands/mandates.hpp"
#include "commands/sepa_register.hpp"
#include "core/business_days.hpp"
#include "core/error.hpp"
#include "core/iban.hpp"
#include "core/ids.hpp"
#include "core/money.hpp"
#include "core/progress.hpp"
#include "core/transaction.hpp"
#include "core/utf8.hpp"
#include "services/file_io.hpp"
#include "services/sepa/pain008.hpp"

namespace talmora {

namespace {

using namespace sepa;

// The first `n` characters of `text`.
std::string first_chars(std::string_view text, size_t n) {
  return cut_chars(text, n);
}

std::string utc_text(std::chrono::system_clock::time_point t, const char* format) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

// The ids in their first order, each once: an id selected twice must not debit twice.
std::vector<std::string> unique_in_order(std::vector<std::string> ids) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (auto& id : ids) {
    if (seen.insert(id).second) out.push_back(std::move(id));
  }
  return out;
}

// The newest file not cancelled that holds the fee item ?1: created_at, file_name.
constexpr std::string_view kRegisteredFileQuery =
    "SELECT f.created_at, f.file_name FROM sepa_file_items i JOIN sepa_files f "
    "ON f.id = i.sepa_file_id WHERE i.member_fee_id = ?1 AND f.cancelled_at IS NULL "
    "ORDER BY f.created_at DESC LIMIT 1";

std::string registered_file_text(const Stmt& row) {
  std::string name = std::filesystem::path(row.text(1)).filename().string();
  return "vom " + german_date(row.text(0).substr(0, 10)) + " (" + name + ")";
}

std::string repeat_refusal(const std::vector<std::pair<std::string, std::string>>& repeats) {
  std::string text = repeats.size() == 1
                         ? "1 ausgewählter Beitrag steht bereits in einer Lastschriftdatei: "
                         : std::to_string(repeats.size()) +
                               " ausgewählte Beiträge stehen bereits in einer Lastschriftdatei: ";
  std::string sep;
  for (const auto& [who, file] : repeats) {
    text += sep + who + " in der Datei " + file;
    sep = "; ";
  }
  return text +
         ". Ein zweiter Einzug würde die Mitglieder doppelt belasten. Wurde die Datei nicht bei "
         "der Bank eingereicht, stornieren Sie sie zuerst; sonst wählen Sie die erneute Aufnahme "
         "ausdrücklich.";
}

// Columns of the selection query.
enum Col { kFeeId, kAmount, kFirst, kLast, kIban, kBic, kMandateRef, kMandateDate, kStatus, kClub };

// The transaction for one selected item, or nullopt with the reason (German) in `reason`.
std::optional<Transaction> build_transaction(const Stmt& row, const std::string& today,
                                             std::string& reason) {
  std::string fee_id = row.text(kFeeId);
  if (row.text(kStatus) != "open") {
    reason = "Beitrag ist nicht mehr offen";
    return std::nullopt;
  }
  int64_t amount = row.int64(kAmount);
  if (amount <= 0) {
    reason = "Betrag ist 0,00 € oder negativ";
    return std::nullopt;
  }
  std::string first = row.text(kFirst);
  std::string last = row.text(kLast);
  std::string iban = normalize_account(row.opt_text(kIban).value_or(""));
  if (iban.empty()) {
    reason = "Keine IBAN hinterlegt";
    return std::nullopt;
  }
  if (!valid_iban(iban)) {
    reason = "IBAN hat kein gültiges Format";
    return std::nullopt;
  }
  if (!iban_check_digits_ok(iban)) {
    reason = "IBAN-Prüfziffer stimmt nicht (Tippfehler?)";
    return std::nullopt;
  }
  std::string bic = normalize_account(row.opt_text(kBic).value_or(""));
  if (!valid_bic(bic)) bic.clear();

  std::string short_id = first_chars(fee_id, 8);
  std::string mandate_id = row.opt_text(kMandateRef).value_or("");
  std::string mandate_date = row.opt_text(kMandateDate).value_or("");
  if (mandate_id.empty() || mandate_date.empty()) {
    reason = "Kein SEPA-Mandat hinterlegt";
    return std::nullopt;
  }
  if (char_count(mandate_id) > kMaxId) {
    reason = "Mandatsreferenz ist länger als 35 Zeichen";
    return std::nullopt;
  }
  if (!valid_mandate_ref(mandate_id)) {
    reason = "Mandatsreferenz enthält Zeichen außerhalb des SEPA-Zeichensatzes";
    return std::nullopt;
  }
  if (!valid_iso_date(mandate_date)) {
    reason = "Datum des Mandats ist kein gültiges Datum";
    return std::nullopt;
  }
  if (mandate_date > today) {
    reason = "Datum des Mandats liegt in der Zukunft";
    return std::nullopt;
  }

  std::string name = first + " " + last;
  return Transaction{"TL-" + short_id,
                     amount,
                     mandate_id,
                     mandate_date,
                     cut_chars(name, kMaxName),
                     iban,
                     bic,
                     cut_chars("Mitgliedsbeitrag " + name, kMaxName)};
}

Json generate_sepa_xml(AppDb& app, const Args& args) {
  Record req = args.record("request");
  std::string club_id = req.str("club_id");
  std::string creditor_iban_in = req.str("creditor_iban");
  std::string creditor_bic_in = req.str("creditor_bic");
  std::string creditor_id_in = req.str("creditor_id");
  std::string collection_date = req.str("collection_date");
  std::vector<std::string> fee_ids = unique_in_order(req.str_list("fee_ids"));
  std::string output_path = req.str("output_path");
  bool allow_repeat = req.opt_bool("allow_repeat").value_or(false);
  std::string today = iso_date(app.today_local());

  // "Abbrechen" is offered while the selection is read; nothing is recorded or written before
  // the last check below.
  TaskProgress progress(args, "Lastschriftdatei wird erstellt", true);
  progress.set_total(static_cast<int64_t>(fee_ids.size()) + 1);
  Db db = app.db();
  std::string club_name;
  {
    Stmt st = db.prepare("SELECT name FROM clubs WHERE id = ?1");
    st.bind(1, club_id);
    if (!st.step()) throw CommandError(kNoRows, ErrorKind::not_found);
    club_name = st.text(0);
  }

  std::string club_short = char_count(club_id) >= 8 ? first_chars(club_id, 8) : "unknown";
  std::string message_id = "TL-" + club_short + "-" + utc_text(app.now(), "%Y%m%d%H%M%S");

  std::string creditor_iban = normalize_account(creditor_iban_in);
  if (!valid_iban(creditor_iban)) {
    throw CommandError("Die IBAN des Vereins ist ungültig: \"" + creditor_iban_in + "\"");
  }
  if (!iban_check_digits_ok(creditor_iban)) {
    throw CommandError("Die Prüfziffer der IBAN des Vereins stimmt nicht: \"" + creditor_iban_in +
                       "\"");
  }
  std::string creditor_bic = normalize_account(creditor_bic_in);
  if (!creditor_bic.empty() && !valid_bic(creditor_bic)) {
    throw CommandError("Die BIC des Vereins ist ungültig: \"" + creditor_bic_in + "\"");
  }
  const std::string& creditor_id = creditor_id_in;
  if (xml_escape(creditor_id).empty() || char_count(creditor_id) > kMaxId) {
    throw CommandError("Die Gläubiger-Identifikationsnummer des Vereins ist ungültig: \"" +
                       creditor_id_in + "\"");
  }
  if (!valid_iso_date(collection_date)) {
    throw CommandError("Das Einzugsdatum ist ungültig: \"" + collection_date +
                       "\" (erwartet JJJJ-MM-TT)");
  }
  if (auto why = collection_date_problem(collection_date, app.today_local())) {
    throw CommandError(*why);
  }
  std::string club_nm = cut_chars(club_name, kMaxName);
  if (xml_escape(club_nm).empty()) {
    throw CommandError("Der Verein hat keinen Namen; bitte in den Einstellungen eintragen.");
  }

  std::vector<Transaction> txs;
  Json passed_over = Json::array();
  auto pass_over = [&](const std::string& fee_id, const std::string& member_name,
                       const std::string& reason) {
    Json item = Json::object();
    item["fee_id"] = fee_id;
    item["member_name"] = member_name;
    item["reason"] = reason;
    passed_over.push_back(std::move(item));
  };
  Stmt query = db.prepare(
      "SELECT mf.id, mf.amount - COALESCE(mf.paid_amount, 0), cm.first_name, cm.last_name, "
      "cm.iban, cm.bic, "
      "cm.sepa_mandate_ref, cm.sepa_mandate_date, mf.status, cm.club_id\n"
      "             FROM member_fees mf\n"
      "             JOIN club_members cm ON mf.member_id = cm.id\n"
      "             WHERE mf.id = ?1");
  // One read transaction for the whole selection: SQLite takes its lock and looks at the file
  // once instead of once per item (most of the command's time on a large file). dispatch() ends
  // it should anything below throw.
  Stmt registered = db.prepare(kRegisteredFileQuery);
  std::vector<std::string> foreign;
  std::vector<std::string> collected;                        // fee ids of txs, same order
  std::vector<std::pair<std::string, std::string>> repeats;  // member name, earlier file
  db.exec("BEGIN");
  for (const auto& fee_id : fee_ids) {
    progress.step();
    std::string member_name;
    try {
      query.reset();
      query.bind(1, fee_id);
      if (!query.step()) {
        pass_over(fee_id, "", "Beitrag nicht gefunden");
        continue;
      }
      if (query.text(kClub) != club_id) {
        foreign.push_back(fee_id);
        continue;
      }
      member_name = query.text(kFirst) + " " + query.text(kLast);
      std::string reason;
      if (auto t = build_transaction(query, today, reason)) {
        registered.reset();
        registered.bind(1, fee_id);
        if (registered.step()) {
          repeats.emplace_back(member_name, registered_file_text(registered));
        }
        txs.push_back(std::move(*t));
        collected.push_back(fee_id);
      } else {
        pass_over(fee_id, member_name, reason);
      }
    } catch (const CommandError& e) {
      pass_over(fee_id, member_name, std::string("Beitrag nicht lesbar: ") + e.what());
    }
  }
  query.reset();
  registered.reset();
  if (db.in_transaction()) db.exec("COMMIT");
  if (!foreign.empty()) {
    throw CommandError(
        "Die Auswahl enthält " + std::to_string(foreign.size()) +
        " Beitrag/Beiträge, die nicht zu Mitgliedern dieses Vereins gehören. Es wurde keine "
        "Lastschriftdatei geschrieben.");
  }
  if (!repeats.empty() && !allow_repeat) throw CommandError(repeat_refusal(repeats));
  if (txs.empty()) {
    std::string text = "Keine gültigen Transaktionen gefunden. Mitglieder benötigen eine IBAN.";
    std::string sep = " Übergangen: ";
    for (const auto& p : passed_over) {
      std::string who = p["member_name"].get<std::string>();
      text += sep + (who.empty() ? p["fee_id"].get<std::string>() : who) + " (" +
              p["reason"].get<std::string>() + ")";
      sep = "; ";
    }
    throw CommandError(text);
  }

  int64_t total = 0;
  std::vector<int64_t> amounts;
  for (const auto& t : txs) {
    total = checked_add(total, t.amount);
    amounts.push_back(t.amount);
  }
  size_t tx_count = txs.size();
  std::string doc = pain008_document({.message_id = message_id,
                                      .created = utc_text(app.now(), "%Y-%m-%dT%H:%M:%S"),
                                      .creditor_name = club_nm,
                                      .creditor_iban = creditor_iban,
                                      .creditor_bic = creditor_bic,
                                      .creditor_id = creditor_id,
                                      .collection_date = collection_date,
                                      .transactions = std::move(txs),
                                      .control_sum = total});

  // Recorded first, written second, marked written last: a file never stands without its record.
  // Should the program be killed in between, the next start settles the record by whether the
  // file stands (commands/sepa_register.hpp).
  SepaFileRecord record{.club_id = club_id,
                        .message_id = message_id,
                        .created_at = app.timestamp(),
                        .collection_date = collection_date,
                        .file_name = output_path,
                        .transaction_count = static_cast<int64_t>(tx_count),
                        .total_amount = total,
                        .creditor_iban = creditor_iban};
  // The target is checked and its temporary file made before anything is recorded: a refused
  // target (one of the program's own files, a missing folder) leaves the database untouched.
  SafeFile out(output_path, "Datei konnte nicht geschrieben werden: ");
  // From here the file is recorded and written: no more stopping half way.
  progress.commit_point();
  std::string file_id;
  try {
    file_id = register_sepa_file(db, record, collected, amounts, false);
  } catch (const std::exception& e) {
    throw CommandError(
        "Die Lastschriftdatei wurde nicht geschrieben: Sie konnte nicht im Verzeichnis der "
        "SEPA-Dateien vermerkt werden. Bitte erneut versuchen. (" +
        std::string(e.what()) + ")");
  }
  try {
    out.write(doc);
    out.commit();
  } catch (...) {
    forget_sepa_file(db, file_id);
    throw;
  }
  try {
    if (!mark_sepa_file_written(db, file_id, app.timestamp())) {
      // Another program's start took the record for an interrupted export meanwhile.
      file_id = register_sepa_file(db, record, collected, amounts, true);
    }
  } catch (const std::exception& e) {
    throw CommandError(
        "Die Lastschriftdatei wurde geschrieben, aber im Verzeichnis der SEPA-Dateien nicht als "
        "fertig vermerkt. Beim nächsten Start wird das nachgeholt; bitte die Datei bis dahin "
        "nicht erneut erstellen. (" +
        std::string(e.what()) + ")");
  }

  progress.step(false);
  Json result = Json::object();
  result["file_path"] = output_path;
  result["transaction_count"] = static_cast<uint64_t>(tx_count);
  result["total_amount"] = total;
  result["passed_over"] = std::move(passed_over);
  result["sepa_file_id"] = file_id;
  return result;
}

}  // namespace

std::span<const Command> sepa_commands() {
  static const Command table[] = {
      {"generate_sepa_xml", "Schreibt die SEPA-Lastschriftdatei für ausgewählte Beiträge",
       generate_sepa_xml},
  };
  return table;
}

}  // namespace talmora
