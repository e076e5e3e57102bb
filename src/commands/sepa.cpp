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
// - Items with a zero or negative amount are passed over (the bank only collects positive sums).
// - Names and the remittance text are cut to the schema's 140 characters. A member's mandate
//   reference longer than 35 characters or a mandate date that is no calendar date cannot be cut
//   or guessed without making the debit invalid, so such items are passed over too.
// - The collection date must be a calendar date; the club name must not be empty.
// Every selected item that is passed over is named in the result's `passed_over` list with the
// member's name and the reason in German, so the treasurer can mend the member before the bank
// date; when nothing is left to collect, the error text names them too.
#include "commands/sepa.hpp"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/error.hpp"
#include "core/iban.hpp"
#include "core/money.hpp"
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

// Columns of the selection query.
enum Col { kFeeId, kAmount, kFirst, kLast, kIban, kBic, kMandateRef, kMandateDate, kStatus };

// The transaction for one selected item, or nullopt with the reason (German) in `reason`.
std::optional<Transaction> build_transaction(const Stmt& row, std::string& reason) {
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
  if (mandate_id.empty()) mandate_id = "MAND-" + short_id;  // an empty reference is no reference
  if (char_count(mandate_id) > kMaxId) {
    reason = "Mandatsreferenz ist länger als 35 Zeichen";
    return std::nullopt;
  }
  std::string mandate_date = row.opt_text(kMandateDate).value_or("2020-01-01");
  if (!valid_iso_date(mandate_date)) {
    reason = "Datum des Mandats ist kein gültiges Datum";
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
  std::vector<std::string> fee_ids = req.str_list("fee_ids");
  std::string output_path = req.str("output_path");

  Db db = app.db();
  std::string club_name;
  {
    Stmt st = db.prepare("SELECT name FROM clubs WHERE id = ?1");
    st.bind(1, club_id);
    if (!st.step()) throw CommandError(kNoRows);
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
      "SELECT mf.id, mf.amount, cm.first_name, cm.last_name, cm.iban, cm.bic, "
      "cm.sepa_mandate_ref, cm.sepa_mandate_date, mf.status\n"
      "             FROM member_fees mf\n"
      "             JOIN club_members cm ON mf.member_id = cm.id\n"
      "             WHERE mf.id = ?1");
  // One read transaction for the whole selection: SQLite takes its lock and looks at the file
  // once instead of once per item (most of the command's time on a large file). dispatch() ends
  // it should anything below throw.
  db.exec("BEGIN");
  for (const auto& fee_id : fee_ids) {
    std::string member_name;
    try {
      query.reset();
      query.bind(1, fee_id);
      if (!query.step()) {
        pass_over(fee_id, "", "Beitrag nicht gefunden");
        continue;
      }
      member_name = query.text(kFirst) + " " + query.text(kLast);
      std::string reason;
      if (auto t = build_transaction(query, reason)) {
        txs.push_back(std::move(*t));
      } else {
        pass_over(fee_id, member_name, reason);
      }
    } catch (const CommandError& e) {
      pass_over(fee_id, member_name, std::string("Beitrag nicht lesbar: ") + e.what());
    }
  }
  query.reset();
  if (db.in_transaction()) db.exec("COMMIT");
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
  for (const auto& t : txs) total = checked_add(total, t.amount);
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

  write_file_bytes(output_path, doc, "Datei konnte nicht geschrieben werden: ");

  Json result = Json::object();
  result["file_path"] = output_path;
  result["transaction_count"] = static_cast<uint64_t>(tx_count);
  result["total_amount"] = total;
  result["passed_over"] = std::move(passed_over);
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
