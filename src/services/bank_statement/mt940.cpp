// MT940 account statements as German banks write them (the banking industry's "DK" form).
//
// A file holds one or more statements, each a run of fields ":tag:value" on lines of up to 65
// characters; a field goes on over the following lines until the next ":tag:" line, and a line
// "-" ends a statement. Lines of the transmission header ("{1:...") are skipped. Files come in
// ISO-8859-1 as often as in UTF-8: text that is not valid UTF-8 is read as ISO-8859-1.
//   :20:  reference          :25: account, "BLZ/Kontonummer" or the IBAN
//   :28C: statement number   :60F:/:60M: opening balance "C|D YYMMDD EUR amount" (currency read)
//   :61:  one booking: value date YYMMDD, optional booking date MMDD, C / D / RC / RD
//         (RC and RD are reversals: RC takes money back, RD brings it back), an optional third
//         letter of the currency, the amount "123,45", the type "Nxxx", the customer reference,
//         then "//" and the bank's reference.
//   :86:  the booking's details: a three-digit business code, then subfields "?nn": ?00 posting
//         text, ?20–?29 and ?60–?63 the purpose, ?30 the counterparty's BIC, ?31 its IBAN,
//         ?32–?33 its name, ?34 a code supplement (the return reason where a bank writes it).
//         The purpose carries SEPA markers: EREF+ end-to-end id, KREF+ customer reference,
//         MREF+ mandate, CRED+ creditor id, SVWZ+ the remittance text, COAM+ the fee charged for
//         a return, OAMT+ the original amount; ABWA+/ABWE+ name other parties.
//   :62F: closing balance.
#include <array>
#include <cctype>

#include "core/iban.hpp"
#include "core/money.hpp"
#include "core/utf8.hpp"
#include "services/bank_statement/bank_statement.hpp"
#include "services/bank_statement/statement_text.hpp"

namespace talmora::bank {

namespace {

bool digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string latin1_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (unsigned char c : text) append_utf8(out, c);
  return out;
}

// "YYMMDD" → "YYYY-MM-DD"; years 80–99 are the 1900s.
std::string date_of(std::string_view yymmdd, const std::string& name) {
  if (yymmdd.size() != 6 || !digits(yymmdd)) {
    throw BankStatementError(bad_date_text(name, std::string(yymmdd)));
  }
  int yy = std::stoi(std::string(yymmdd.substr(0, 2)));
  std::string d = std::to_string(yy < 80 ? 2000 + yy : 1900 + yy) + "-" +
                  std::string(yymmdd.substr(2, 2)) + "-" + std::string(yymmdd.substr(4, 2));
  if (!plausible_iso_date(d)) throw BankStatementError(bad_date_text(name, std::string(yymmdd)));
  return d;
}

// The account of :25:, as IBAN: a German "BLZ/Kontonummer" gets its IBAN computed.
std::string account_of(std::string value, const std::string& name) {
  value = trim_blanks(value);
  if (value.size() >= 2 && std::isalpha(static_cast<unsigned char>(value[0])) &&
      std::isalpha(static_cast<unsigned char>(value[1]))) {
    return normalize_iban(value);
  }
  size_t slash = value.find('/');
  std::string blz = value.substr(0, slash);
  std::string account;
  if (slash != std::string::npos) {
    for (char c : value.substr(slash + 1)) {
      if (c >= '0' && c <= '9') {
        account += c;
      } else {
        break;  // a currency after the number ("1234567EUR")
      }
    }
  }
  if (blz.size() != 8 || !digits(blz) || account.empty() || account.size() > 10) {
    throw BankStatementError("Im Kontoauszug „" + name + "“ ist das Konto (:25:) unlesbar: „" +
                             value + "“.");
  }
  return iban_with_check_digits("DE", blz + std::string(10 - account.size(), '0') + account);
}

struct Fields {
  std::string code;                  // the three-digit business code
  std::array<std::string, 100> sub;  // ?00 … ?99
  bool structured = false;
  std::string raw;
};

Fields details_of(const std::string& text) {
  Fields f;
  f.raw = text;
  if (text.size() < 4 || !digits(text.substr(0, 3))) return f;
  char sep = text[3];
  f.code = text.substr(0, 3);
  f.structured = true;
  size_t pos = 3;
  while (pos < text.size()) {
    if (text[pos] != sep || pos + 2 >= text.size() || !digits(text.substr(pos + 1, 2))) {
      ++pos;
      continue;
    }
    int key = std::stoi(text.substr(pos + 1, 2));
    size_t start = pos + 3;
    size_t end = start;
    while (end < text.size() &&
           !(text[end] == sep && end + 2 < text.size() && digits(text.substr(end + 1, 2)))) {
      ++end;
    }
    f.sub[static_cast<size_t>(key)] += text.substr(start, end - start);
    pos = end;
  }
  return f;
}

constexpr std::array<std::string_view, 12> kMarkers = {"EREF+", "KREF+", "MREF+", "CRED+",
                                                       "DEBT+", "SVWZ+", "ABWA+", "ABWE+",
                                                       "COAM+", "OAMT+", "IBAN+", "BIC+"};

// The value after `marker` in `purpose`, up to the next marker; nullopt when it is not there.
std::optional<std::string> marked(const std::string& purpose, std::string_view marker) {
  size_t at = purpose.find(marker);
  if (at == std::string::npos) return std::nullopt;
  size_t start = at + marker.size();
  size_t end = purpose.size();
  for (std::string_view m : kMarkers) {
    size_t next = purpose.find(m, start);
    if (next != std::string::npos && next < end) end = next;
  }
  return trim_blanks(purpose.substr(start, end - start));
}

// A known ISO return code written as a word of `text`.
std::string code_in(const std::string& text) {
  static constexpr std::string_view kCodes[] = {
      "AC01", "AC04", "AC06", "AC13", "AG01", "AG02", "AM04", "AM05", "BE05", "MD01",
      "MD02", "MD06", "MD07", "MS02", "MS03", "RR01", "RR02", "RR03", "RR04", "SL01"};
  for (std::string_view c : kCodes) {
    for (size_t at = text.find(c); at != std::string::npos; at = text.find(c, at + 1)) {
      bool left = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
      size_t after = at + c.size();
      bool right = after >= text.size() || !std::isalnum(static_cast<unsigned char>(text[after]));
      if (left && right) return std::string(c);
    }
  }
  return {};
}

void apply_details(Entry& e, const std::string& text, const std::string& name) {
  Fields f = details_of(text);
  if (!f.structured) {
    e.purpose = trim_blanks(text);
    return;
  }
  std::string purpose;
  for (size_t k : {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 60, 61, 62, 63}) purpose += f.sub[k];
  e.counterparty_name = trim_blanks(f.sub[32] + f.sub[33]);
  std::string iban = normalize_iban(f.sub[31]);
  if (iban.size() >= 2 && std::isalpha(static_cast<unsigned char>(iban[0]))) {
    e.counterparty_iban = iban;
  }
  bool has_marker = false;
  for (std::string_view m : kMarkers)
    has_marker = has_marker || purpose.find(m) != std::string::npos;
  if (has_marker) {
    if (auto v = marked(purpose, "EREF+"); v && *v != "NOTPROVIDED") e.end_to_end_id = *v;
    if (auto v = marked(purpose, "MREF+")) e.mandate_id = *v;
    e.purpose = marked(purpose, "SVWZ+").value_or("");
    if (auto v = marked(purpose, "COAM+")) {
      auto cents = parse_decimal_cents(*v, ',');
      if (!cents) throw BankStatementError(bad_amount_text(name, *v));
      e.charges = *cents;
    }
  } else {
    e.purpose = trim_blanks(purpose);
  }
  std::string supplement = trim_blanks(f.sub[34]);
  // Business codes 108/109 (returned direct debit) and 159 (returned transfer).
  bool returned = e.reversal || f.code == "108" || f.code == "109" || f.code == "159";
  if (!supplement.empty() && code_in(supplement) == supplement) {
    e.return_code = supplement;
  } else if (returned) {
    e.return_code = code_in(purpose + " " + f.sub[0]);
  }
  if (returned) e.reversal = true;
}

// One :61: line (and its supplementary line) into an entry.
Entry booking_of(const std::string& value, const std::string& name) {
  std::string line = value.substr(0, value.find('\n'));
  Entry e;
  if (line.size() < 6) throw BankStatementError(bad_date_text(name, line));
  e.value_date = date_of(line.substr(0, 6), name);
  size_t pos = 6;
  e.booking_date = e.value_date;
  if (line.size() >= pos + 4 && digits(line.substr(pos, 4))) {
    int year = std::stoi(e.value_date.substr(0, 4));
    int value_month = std::stoi(e.value_date.substr(5, 2));
    int month = std::stoi(line.substr(pos, 2));
    if (month == 12 && value_month == 1) --year;
    if (month == 1 && value_month == 12) ++year;
    std::string d =
        std::to_string(year) + "-" + line.substr(pos, 2) + "-" + line.substr(pos + 2, 2);
    if (!plausible_iso_date(d)) throw BankStatementError(bad_date_text(name, line.substr(pos, 4)));
    e.booking_date = d;
    pos += 4;
  }
  int sign = 0;
  if (line.compare(pos, 2, "RC") == 0) {
    sign = -1;
    e.reversal = true;
    pos += 2;
  } else if (line.compare(pos, 2, "RD") == 0) {
    sign = 1;
    e.reversal = true;
    pos += 2;
  } else if (pos < line.size() && (line[pos] == 'C' || line[pos] == 'D')) {
    sign = line[pos] == 'C' ? 1 : -1;
    ++pos;
  } else {
    throw BankStatementError("Im Kontoauszug „" + name +
                             "“ fehlt bei einer Buchung (:61:) das Zeichen für Soll oder Haben.");
  }
  if (pos < line.size() && std::isalpha(static_cast<unsigned char>(line[pos]))) ++pos;
  size_t start = pos;
  while (pos < line.size() &&
         (std::isdigit(static_cast<unsigned char>(line[pos])) || line[pos] == ','))
    ++pos;
  std::string amount = line.substr(start, pos - start);
  auto cents = parse_decimal_cents(amount, ',');
  if (!cents || amount.find(',') == std::string::npos) {
    throw BankStatementError(bad_amount_text(name, amount));
  }
  e.amount = sign * *cents;
  // The type ("NDDT", "NTRF", "FMSC" …): one letter and three characters.
  pos = std::min(line.size(), pos + 4);
  std::string refs = line.substr(pos);
  size_t slashes = refs.find("//");
  if (slashes != std::string::npos) {
    std::string bank_ref = trim_blanks(refs.substr(slashes + 2));
    if (bank_ref != "NONREF") e.bank_reference = bank_ref;
  }
  return e;
}

}  // namespace

std::vector<Statement> read_mt940(std::string_view bytes, const std::string& name) {
  if (bytes.size() > kMaxStatementBytes) throw BankStatementError(too_large_text(name));
  std::string text = is_valid_utf8(bytes) ? std::string(bytes) : latin1_to_utf8(bytes);

  // Fields as (tag, value), statements split at "-" lines and at each new :20:.
  std::vector<std::vector<std::pair<std::string, std::string>>> blocks(1);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.starts_with("{") || line == "\x03") continue;
    if (line == "-" || line == "-}") {
      blocks.emplace_back();
      continue;
    }
    size_t colon = line.size() > 1 && line[0] == ':' ? line.find(':', 1) : std::string::npos;
    if (colon != std::string::npos && colon <= 5) {
      std::string tag = line.substr(1, colon - 1);
      if (tag == "20" && !blocks.back().empty()) blocks.emplace_back();
      blocks.back().emplace_back(tag, line.substr(colon + 1));
    } else if (!blocks.back().empty()) {
      auto& [tag, value] = blocks.back().back();
      // :86: subfields run on across lines; the :61: line keeps its supplement on a line of its
      // own.
      value += (tag == "86" ? "" : "\n") + line;
    } else {
      throw BankStatementError("Die Datei „" + name +
                               "“ ist weder ein camt.053- noch ein MT940-Kontoauszug.");
    }
  }

  std::vector<Statement> out;
  size_t entries = 0;
  for (const auto& block : blocks) {
    if (block.empty()) continue;
    Statement st;
    st.source = name;
    std::string number;
    bool saw_balance = false;
    for (const auto& [tag, value] : block) {
      if (tag == "20") {
        st.reference = trim_blanks(value);
      } else if (tag == "25") {
        st.account_iban = account_of(value, name);
      } else if (tag == "28C" || tag == "28") {
        number = trim_blanks(value);
      } else if (tag == "60F" || tag == "60M") {
        saw_balance = true;
        std::string currency = value.size() >= 10 ? value.substr(7, 3) : "";
        if (currency != "EUR") throw BankStatementError(not_euro_text(name, currency));
      } else if (tag == "61") {
        if (++entries > kMaxEntries) throw BankStatementError(too_many_entries_text(name));
        st.entries.push_back(booking_of(value, name));
      } else if (tag == "86" && !st.entries.empty()) {
        apply_details(st.entries.back(), value, name);
      }
    }
    if (st.account_iban.empty() || !saw_balance) {
      throw BankStatementError("Die Datei „" + name +
                               "“ ist kein vollständiger MT940-Kontoauszug (Konto :25: oder "
                               "Anfangssaldo :60F: fehlt).");
    }
    if (!number.empty()) st.reference += (st.reference.empty() ? "" : "/") + number;
    fill_period(st);
    out.push_back(std::move(st));
  }
  if (out.empty()) throw BankStatementError("Die Datei „" + name + "“ enthält keinen Kontoauszug.");
  return out;
}

}  // namespace talmora::bank
