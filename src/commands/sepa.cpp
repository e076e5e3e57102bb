// The direct-debit file for the club's bank.
//
// Layout: one Document with one CstmrDrctDbtInitn holding one group header and exactly one PmtInf
// block (CORE, RCUR), one DrctDbtTxInf per usable fee item, two blanks of indentation per level,
// every line ending in "\n", UTF-8.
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

#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <system_error>

#include "core/error.hpp"
#include "core/iban.hpp"
#include "core/money.hpp"
#include "core/utf8.hpp"
#include "services/file_io.hpp"

namespace talmora {

namespace sepa {

namespace {

// Calls `emit(sequence)` for every character of `text`, an ill-formed byte sequence as U+FFFD;
// stops when `emit` returns false.
template <typename Emit>
void for_each_char(std::string_view text, Emit&& emit) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    std::string_view ch = next_utf8_char(text, pos) == kReplacementChar
                              ? kReplacementUtf8
                              : text.substr(start, pos - start);
    if (!emit(ch)) return;
  }
}

}  // namespace

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_char(text, [&](std::string_view ch) {
    unsigned char c = static_cast<unsigned char>(ch[0]);
    // XML 1.0 cannot carry control characters other than tab, line feed and carriage return.
    if (ch.size() == 1 && c < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
    if (ch == "\xEF\xBF\xBE" || ch == "\xEF\xBF\xBF") return true;  // U+FFFE, U+FFFF
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += ch;
    }
    return true;
  });
  return out;
}

std::string amount_text(int64_t cents) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(cents / 100),
                static_cast<long long>(cents % 100));
  return buf;
}

std::string normalize_account(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

bool valid_iban(std::string_view iban) {
  static const std::regex re("[A-Z]{2}[0-9]{2}[a-zA-Z0-9]{1,30}");
  return std::regex_match(iban.begin(), iban.end(), re);
}

bool valid_bic(std::string_view bic) {
  static const std::regex re("[A-Z]{6}[A-Z2-9][A-NP-Z0-9]([A-Z0-9]{3})?");
  return std::regex_match(bic.begin(), bic.end(), re);
}

bool valid_iso_date(std::string_view text) {
  static const std::regex re("([0-9]{4})-([0-9]{2})-([0-9]{2})");
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(text.begin(), text.end(), m, re)) return false;
  int y = std::stoi(m[1]);
  int mo = std::stoi(m[2]);
  int d = std::stoi(m[3]);
  if (y < 1 || mo < 1 || mo > 12 || d < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[mo - 1] + (mo == 2 && leap ? 1 : 0);
}

std::string cut_chars(std::string_view text, size_t max_chars) {
  std::string out;
  size_t count = 0;
  for_each_char(text, [&](std::string_view ch) {
    if (count == max_chars) return false;
    out += ch;
    ++count;
    return true;
  });
  return out;
}

}  // namespace sepa

namespace {

using namespace sepa;

// Longest texts the schema takes.
constexpr size_t kMaxName = 140;
constexpr size_t kMaxId = 35;

struct Transaction {
  std::string end_to_end_id;
  int64_t amount;
  std::string mandate_id;
  std::string mandate_date;
  std::string debtor_name;
  std::string debtor_iban;
  std::string debtor_bic;  // empty: not provided
  std::string remittance;
};

// The first `n` characters of `text`.
std::string first_chars(std::string_view text, size_t n) {
  return cut_chars(text, n);
}

size_t char_count(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : cut_chars(text, text.size())) n += (c & 0xC0) != 0x80;
  return n;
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
  auto ref = row.opt_text(kMandateRef);
  if (ref && ref->empty()) ref.reset();  // an empty reference is no reference
  std::string mandate_id = ref ? *ref : "MAND-" + short_id;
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

void append_transaction(std::string& doc, const Transaction& t) {
  doc += "      <DrctDbtTxInf>\n";
  doc += "        <PmtId>\n";
  doc += "          <EndToEndId>" + xml_escape(t.end_to_end_id) + "</EndToEndId>\n";
  doc += "        </PmtId>\n";
  doc += "        <InstdAmt Ccy=\"EUR\">" + amount_text(t.amount) + "</InstdAmt>\n";
  doc += "        <DrctDbtTx>\n";
  doc += "          <MndtRltdInf>\n";
  doc += "            <MndtId>" + xml_escape(t.mandate_id) + "</MndtId>\n";
  doc += "            <DtOfSgntr>" + t.mandate_date + "</DtOfSgntr>\n";
  doc += "          </MndtRltdInf>\n";
  doc += "        </DrctDbtTx>\n";
  doc += "        <DbtrAgt>\n";
  doc += "          <FinInstnId>\n";
  if (!t.debtor_bic.empty()) {
    doc += "            <BIC>" + t.debtor_bic + "</BIC>\n";
  } else {
    doc += "            <Othr>\n";
    doc += "              <Id>NOTPROVIDED</Id>\n";
    doc += "            </Othr>\n";
  }
  doc += "          </FinInstnId>\n";
  doc += "        </DbtrAgt>\n";
  doc += "        <Dbtr>\n";
  doc += "          <Nm>" + xml_escape(t.debtor_name) + "</Nm>\n";
  doc += "        </Dbtr>\n";
  doc += "        <DbtrAcct>\n";
  doc += "          <Id>\n";
  doc += "            <IBAN>" + t.debtor_iban + "</IBAN>\n";
  doc += "          </Id>\n";
  doc += "        </DbtrAcct>\n";
  doc += "        <RmtInf>\n";
  doc += "          <Ustrd>" + xml_escape(t.remittance) + "</Ustrd>\n";
  doc += "        </RmtInf>\n";
  doc += "      </DrctDbtTxInf>\n";
}

}  // namespace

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
  std::string count = std::to_string(txs.size());
  std::string sum = amount_text(total);
  std::string created = utc_text(app.now(), "%Y-%m-%dT%H:%M:%S");
  std::string name = xml_escape(club_nm);

  std::string doc;
  doc.reserve(2048 + txs.size() * 900);
  doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  doc +=
      "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.008.001.02\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
  doc += "  <CstmrDrctDbtInitn>\n";
  doc += "    <GrpHdr>\n";
  doc += "      <MsgId>" + xml_escape(message_id) + "</MsgId>\n";
  doc += "      <CreDtTm>" + created + "</CreDtTm>\n";
  doc += "      <NbOfTxs>" + count + "</NbOfTxs>\n";
  doc += "      <CtrlSum>" + sum + "</CtrlSum>\n";
  doc += "      <InitgPty>\n";
  doc += "        <Nm>" + name + "</Nm>\n";
  doc += "      </InitgPty>\n";
  doc += "    </GrpHdr>\n";
  doc += "    <PmtInf>\n";
  doc += "      <PmtInfId>" + xml_escape(message_id) + "-1</PmtInfId>\n";
  doc += "      <PmtMtd>DD</PmtMtd>\n";
  doc += "      <NbOfTxs>" + count + "</NbOfTxs>\n";
  doc += "      <CtrlSum>" + sum + "</CtrlSum>\n";
  doc += "      <PmtTpInf>\n";
  doc += "        <SvcLvl>\n";
  doc += "          <Cd>SEPA</Cd>\n";
  doc += "        </SvcLvl>\n";
  doc += "        <LclInstrm>\n";
  doc += "          <Cd>CORE</Cd>\n";
  doc += "        </LclInstrm>\n";
  doc += "        <SeqTp>RCUR</SeqTp>\n";
  doc += "      </PmtTpInf>\n";
  doc += "      <ReqdColltnDt>" + collection_date + "</ReqdColltnDt>\n";
  doc += "      <Cdtr>\n";
  doc += "        <Nm>" + name + "</Nm>\n";
  doc += "      </Cdtr>\n";
  doc += "      <CdtrAcct>\n";
  doc += "        <Id>\n";
  doc += "          <IBAN>" + creditor_iban + "</IBAN>\n";
  doc += "        </Id>\n";
  doc += "      </CdtrAcct>\n";
  doc += "      <CdtrAgt>\n";
  doc += "        <FinInstnId>\n";
  if (!creditor_bic.empty()) {
    doc += "          <BIC>" + creditor_bic + "</BIC>\n";
  } else {
    doc += "          <Othr>\n";
    doc += "            <Id>NOTPROVIDED</Id>\n";
    doc += "          </Othr>\n";
  }
  doc += "        </FinInstnId>\n";
  doc += "      </CdtrAgt>\n";
  doc += "      <CdtrSchmeId>\n";
  doc += "        <Id>\n";
  doc += "          <PrvtId>\n";
  doc += "            <Othr>\n";
  doc += "              <Id>" + xml_escape(creditor_id) + "</Id>\n";
  doc += "              <SchmeNm>\n";
  doc += "                <Prtry>SEPA</Prtry>\n";
  doc += "              </SchmeNm>\n";
  doc += "            </Othr>\n";
  doc += "          </PrvtId>\n";
  doc += "        </Id>\n";
  doc += "      </CdtrSchmeId>\n";
  for (const auto& t : txs) append_transaction(doc, t);
  doc += "    </PmtInf>\n";
  doc += "  </CstmrDrctDbtInitn>\n";
  doc += "</Document>\n";

  write_file_bytes(output_path, doc, "Datei konnte nicht geschrieben werden: ");

  Json result = Json::object();
  result["file_path"] = output_path;
  result["transaction_count"] = static_cast<uint64_t>(txs.size());
  result["total_amount"] = total;
  result["passed_over"] = std::move(passed_over);
  return result;
}

std::span<const Command> sepa_commands() {
  static const Command table[] = {
      {"generate_sepa_xml", "Schreibt die SEPA-Lastschriftdatei für ausgewählte Beiträge",
       generate_sepa_xml},
  };
  return table;
}

}  // namespace talmora
