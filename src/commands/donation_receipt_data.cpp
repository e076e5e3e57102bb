// The parts of a donation receipt read or reckoned before it is issued: dates as the receipt
// prints them, the club's tax exemption from its settings, the club and the donor.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

#include "commands/donation_receipt_parts.hpp"
#include "core/error.hpp"

namespace talmora::donation_receipt_parts {

namespace {

// One tax-exemption item stored in the club's settings: its settings key and the name the refusal
// lists when the item is missing or unusable.
struct TaxSetting {
  const char* key;
  const char* label;  // as the refusal names it
};
// read_tax_exemption reads these by position (index 2 notice kind, 3 notice date, 5 fee flag), so
// the order must stay as it is.
constexpr TaxSetting kTaxSettings[] = {
    {"tax_office", "Finanzamt"},
    {"tax_number", "Steuernummer"},
    {"tax_notice_kind", "Art des Bescheids"},
    {"tax_notice_date", "Datum des Bescheids"},
    {"tax_purposes", "steuerbegünstigte Zwecke"},
    {"tax_fees_confirmable", "ob Mitgliedsbeiträge bestätigt werden dürfen"},
};

}  // namespace

// --- Dates ---

std::optional<std::chrono::year_month_day> parse_iso_date(std::string_view text) {
  // Accepts only the exact form YYYY-MM-DD: "2026-3-05" fails on length, "2026/03/05" on the
  // separators.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int y = 0;
  unsigned m = 0;
  unsigned d = 0;
  auto number = [&](std::size_t at, std::size_t len, auto& out) {
    for (std::size_t i = at; i < at + len; ++i) {
      // Every character must be a digit, which rules out a minus sign that from_chars would
      // otherwise take.
      if (text[i] < '0' || text[i] > '9') return false;
    }
    return std::from_chars(text.data() + at, text.data() + at + len, out).ec == std::errc();
  };
  if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d)) return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{m},
                                   std::chrono::day{d}};
  // Rejects dates that do not exist, such as 2025-02-30, month 13 or day 00.
  if (!date.ok()) return std::nullopt;
  return date;
}

std::string german_date(std::chrono::year_month_day d) {
  char buf[32];
  // E.g. 5 March 2026 prints as "05.03.2026".
  std::snprintf(buf, sizeof buf, "%02u.%02u.%04d", static_cast<unsigned>(d.day()),
                static_cast<unsigned>(d.month()), static_cast<int>(d.year()));
  return buf;
}

std::string iso_date(std::chrono::year_month_day d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

// "2026-10-10" as "10.10.2026"; a stored date that does not read as one is shown as stored.
std::string german_date(const std::string& iso) {
  auto d = parse_iso_date(iso);
  return d ? german_date(*d) : iso;
}

std::chrono::year_month_day plus_years(std::chrono::year_month_day d, int years) {
  auto out = d + std::chrono::years{years};
  // Only 29 February can become invalid; it is moved to the month's last day, so 2024-02-29 plus
  // one year gives 2025-02-28.
  if (!out.ok()) out = out.year() / out.month() / std::chrono::last;
  return out;
}

// --- The club's tax exemption ---

std::string trimmed(std::string s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  std::size_t start = 0;
  while (start < s.size() && blank(s[start])) ++start;
  return s.substr(start);
}

// The club's tax exemption as of `issue`; refuses with the missing or unusable items named.
pdf::TaxExemption read_tax_exemption(const Db& db, const std::string& club_id,
                                     std::chrono::year_month_day issue) {
  std::array<std::string, std::size(kTaxSettings)> values;
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < std::size(kTaxSettings); ++i) {
    // An absent setting reads as empty, and a value of only blanks trims to empty, so both count
    // as missing.
    values[i] =
        trimmed(db.query_opt_text("SELECT value FROM settings WHERE club_id = ?1 AND key = ?2",
                                  {club_id, std::string(kTaxSettings[i].key)})
                    .value_or(""));
  }
  const std::string& kind = values[2];
  const std::string& fees = values[5];
  auto notice = parse_iso_date(values[3]);
  // Every item is checked before refusing, so one message lists all gaps; the notice kind must be
  // one of two words, the date must parse and the fee flag must be "true" or "false", while the
  // others need only be non-empty.
  for (std::size_t i = 0; i < std::size(kTaxSettings); ++i) {
    bool usable = !values[i].empty();
    if (i == 2) usable = kind == "exemption_notice" || kind == "assessment_60a";
    if (i == 3) usable = notice.has_value();
    if (i == 5) usable = fees == "true" || fees == "false";
    if (!usable) missing.push_back(kTaxSettings[i].label);
  }
  if (!missing.empty()) {
    std::string list;
    // Joins the labels with ", ", e.g. "Finanzamt, Steuernummer".
    for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
    throw CommandError(
        "Zuwendungsbestätigungen können erst erstellt werden, wenn die Steuerbegünstigung des "
        "Vereins in den Einstellungen (Karte „Steuerbegünstigung“) eingetragen ist. Es fehlt: " +
        list + ".");
  }
  pdf::TaxExemption t;
  t.office = values[0];
  t.tax_number = values[1];
  t.assessment_60a = kind == "assessment_60a";
  // The date check above passed, so notice holds a value here.
  t.notice_date = german_date(*notice);
  t.purposes = values[4];
  t.fees_confirmable = fees == "true";

  if (std::chrono::sys_days(*notice) > std::chrono::sys_days(issue)) {
    throw CommandError("Das Datum des Bescheids (" + t.notice_date +
                       ") liegt in der Zukunft. Bitte das Datum in den Einstellungen prüfen.");
  }
  // § 63 Abs. 5 AO: receipts are accepted only while the notice is recent enough.
  int years = t.assessment_60a ? 3 : 5;
  // A §60a assessment counts for three years, an exemption notice for five; with a notice of
  // 2021-03-10 and five years, an issue date of 2026-03-10 still passes and 2026-03-11 is refused.
  if (std::chrono::sys_days(plus_years(*notice, years)) < std::chrono::sys_days(issue)) {
    throw CommandError(std::string(t.assessment_60a ? "Der Feststellungsbescheid nach § 60a AO"
                                                    : "Der Freistellungsbescheid") +
                       " vom " + t.notice_date + " ist älter als " +
                       (years == 3 ? "drei" : "fünf") +
                       " Jahre; das Finanzamt erkennt damit ausgestellte "
                       "Zuwendungsbestätigungen nicht an. Bitte den aktuellen Bescheid in den "
                       "Einstellungen eintragen.");
  }
  return t;
}

// --- Club and member ---

std::string column_text(const Stmt& st, int col) {
  // A NULL column reads as an empty string, so missing address parts print as blanks.
  return st.is_null(col) ? std::string() : st.text(col);
}

Party read_club(const Db& db, const std::string& club_id) {
  Stmt st =
      db.prepare("SELECT name, address_street, address_zip, address_city FROM clubs WHERE id = ?1");
  st.bind(1, club_id);
  if (!st.step()) throw CommandError("Verein nicht gefunden");
  return {column_text(st, 0), {column_text(st, 1), column_text(st, 2), column_text(st, 3)}};
}

// The donor as printed: first and last name, address. The member must belong to the club that
// issues the receipt.
Party read_donor(const Db& db, const std::string& club_id, const std::string& member_id) {
  Stmt st = db.prepare(
      "SELECT club_id, first_name, last_name, address_street, address_zip, address_city "
      "FROM club_members WHERE id = ?1");
  st.bind(1, member_id);
  if (!st.step()) throw CommandError("Mitglied nicht gefunden");
  // A member of another club is refused here rather than printed as the donor.
  if (column_text(st, 0) != club_id) {
    throw CommandError("Das Mitglied gehört nicht zu diesem Verein.");
  }
  // With an empty first name the printed name starts with a space.
  return {column_text(st, 1) + " " + column_text(st, 2),
          {column_text(st, 3), column_text(st, 4), column_text(st, 5)}};
}

void check_amount(int64_t cents) {
  // Zero and negative amounts are refused; the upper bound is kMaxAmountCents, whose message names
  // the limit in euros.
  if (cents <= 0) throw CommandError("Der Betrag muss größer als 0,00 € sein.");
  if (cents > kMaxAmountCents) {
    throw CommandError("Der Betrag darf höchstens 999.999.999,99 € betragen.");
  }
}

std::chrono::year_month_day today(const AppDb& app) {
  LocalDate d = app.today_local();
  // Turns the app's local date into a year_month_day for the date comparisons above.
  return std::chrono::year{d.year} / std::chrono::month{d.month} / std::chrono::day{d.day};
}
}  // namespace talmora::donation_receipt_parts
