/*
 * Helpers the statement readers share: trimming blanks, checking ISO dates, filling a statement's
 * missing period from its bookings, and building the German refusal and return-reason texts. The
 * functions hold no state and can be called in any order. The text builders only format a message;
 * callers such as the archive reader throw it inside a BankStatementError.
 */
#include "services/bank_statement/statement_text.hpp"

#include <algorithm>
#include <array>

namespace talmora::bank {

// Only space, tab, CR and LF count as blanks. An all-blank or empty text leaves a equal to b and
// gives an empty string. For example, " \t12\r\n" gives "12".
std::string trim_blanks(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t a = 0;
  size_t b = text.size();
  while (a < b && blank(text[a])) ++a;
  while (b > a && blank(text[b - 1])) --b;
  return std::string(text.substr(a, b - a));
}

bool plausible_iso_date(std::string_view d) {
  if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
  // Every digit position is checked before std::stoi, so the conversions below always see digits.
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (d[i] < '0' || d[i] > '9') return false;
  }
  int year = std::stoi(std::string(d.substr(0, 4)));
  int month = std::stoi(std::string(d.substr(5, 2)));
  int day = std::stoi(std::string(d.substr(8, 2)));
  // February is allowed 29 days here, and the leap-year test below rejects the 29th in other
  // years. For example, "2023-02-29" is false, "2000-02-29" is true because 2000 % 400 == 0, and
  // "1900-02-29" is false.
  static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return !(month == 2 && day == 29 && !leap);
}

void fill_period(Statement& st) {
  std::string first;
  std::string last;
  // Booking dates are compared as strings. This orders them by day only when every date has the
  // same zero-padded YYYY-MM-DD form. Entries without a booking date are skipped.
  for (const Entry& e : st.entries) {
    if (e.booking_date.empty()) continue;
    if (first.empty() || e.booking_date < first) first = e.booking_date;
    if (last.empty() || e.booking_date > last) last = e.booking_date;
  }
  // A period the file already gave is kept. Without any dated entry, first and last stay empty and
  // so does the period.
  if (st.period_from.empty()) st.period_from = first;
  if (st.period_to.empty()) st.period_to = last;
}

std::string not_euro_text(const std::string& name, const std::string& currency) {
  return "Der Kontoauszug „" + name + "“ ist in der Währung „" + currency +
         "“ geführt. Talmora liest nur Konten und Beträge in Euro (EUR).";
}

std::string bad_amount_text(const std::string& name, const std::string& value) {
  return "Im Kontoauszug „" + name + "“ steht ein ungültiger Betrag: „" + value +
         "“. Die Datei wird nicht gelesen.";
}

std::string bad_date_text(const std::string& name, const std::string& value) {
  return "Im Kontoauszug „" + name + "“ steht ein ungültiges Datum: „" + value +
         "“. Die Datei wird nicht gelesen.";
}

std::string too_many_entries_text(const std::string& name) {
  return "Der Kontoauszug „" + name + "“ enthält mehr als " + std::to_string(kMaxEntries) +
         " Buchungen und wird nicht gelesen.";
}

std::string too_large_text(const std::string& name) {
  // Integer division by 1024 × 1024 rounds down to whole MB. A limit of 50 × 1024 × 1024 bytes
  // reads "50 MB".
  return "Der Kontoauszug „" + name + "“ ist größer als " +
         std::to_string(kMaxStatementBytes / (1024 * 1024)) + " MB und wird nicht gelesen.";
}

std::string return_reason_text(std::string_view code) {
  static constexpr std::pair<std::string_view, std::string_view> kReasons[] = {
      {"AC01", "IBAN fehlerhaft"},
      {"AC04", "Konto erloschen"},
      {"AC06", "Konto gesperrt"},
      {"AC13", "Kontoart lässt keine Lastschrift zu"},
      {"AG01", "Lastschrift für dieses Konto nicht erlaubt"},
      {"AG02", "Ungültiger Transaktionscode"},
      {"AM04", "Keine ausreichende Deckung"},
      {"AM05", "Doppelte Einreichung"},
      {"BE05", "Gläubiger-Identifikation unbekannt"},
      {"CNOR", "Bank des Gläubigers nicht erreichbar"},
      {"DNOR", "Bank des Zahlungspflichtigen nicht erreichbar"},
      {"FF01", "Ungültiges Dateiformat"},
      {"MD01", "Kein gültiges Mandat"},
      {"MD02", "Mandatsdaten fehlen oder sind fehlerhaft"},
      {"MD06", "Rückgabe auf Wunsch des Zahlungspflichtigen (Widerspruch)"},
      {"MD07", "Zahlungspflichtiger verstorben"},
      {"MS02", "Rückgabe durch den Zahlungspflichtigen ohne Angabe von Gründen"},
      {"MS03", "Grund nicht angegeben (Bank)"},
      {"RC01", "BIC fehlerhaft"},
      {"RR01", "Angaben zum Zahlungspflichtigen fehlen (Geldwäschegesetz)"},
      {"RR02", "Name oder Anschrift des Zahlungspflichtigen fehlen"},
      {"RR03", "Name oder Anschrift des Gläubigers fehlen"},
      {"RR04", "Regulatorische Gründe"},
      {"SL01", "Besondere Dienstleistung der Bank des Zahlungspflichtigen"},
  };
  // Codes are found by an exact, case-sensitive linear search. An unknown code is named in the
  // text, and an empty code gets a text of its own.
  for (const auto& [c, text] : kReasons) {
    if (c == code) return std::string(text);
  }
  if (code.empty()) return "Rückgabegrund nicht angegeben";
  return "Rückgabegrund „" + std::string(code) + "“ (bitte bei der Bank erfragen)";
}

}  // namespace talmora::bank
