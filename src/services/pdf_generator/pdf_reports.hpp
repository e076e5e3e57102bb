// The three printed reports, composed from plain rows. The commands read the database and save
// the returned document.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/pdf_generator/page_writer.hpp"

namespace talmora::pdf {

// --- Cash report ("Kassenbericht") ---

struct CashRow {
  int32_t number = 0;
  std::string date;
  std::string description;
  std::string category;
  std::optional<int64_t> income;   // set for income entries
  std::optional<int64_t> expense;  // set for expense entries
};

struct CashReport {
  std::string club_name;
  int32_t year = 0;
  std::vector<CashRow> rows;     // in entry-number order
  std::function<void()> on_row;  // when set, called as each row is laid out (progress)
};

Document compose_cash_report(const CashReport& report);

// --- Member list ("Mitgliederliste") ---

struct MemberRow {
  std::string number;
  std::string name;  // first name, blank, last name
  std::string email;
  std::string phone;
  std::string status;
  std::string join_date;
};

struct MemberList {
  std::string club_name;
  std::string stand_date;  // DD.MM.YYYY
  std::vector<MemberRow> rows;
  std::function<void()> on_row;  // when set, called as each row is laid out (progress)
};

Document compose_member_list(const MemberList& list);

// --- Donation receipt ("Zuwendungsbestätigung") ---

struct Address {
  std::string street;
  std::string zip;
  std::string city;
};

// The club's tax exemption as the receipt cites it.
struct TaxExemption {
  std::string office;  // "Finanzamt ..." as the club writes it
  std::string tax_number;
  bool assessment_60a = false;    // false: exemption notice (Freistellungsbescheid)
  std::string notice_date;        // DD.MM.YYYY
  std::string purposes;           // the purposes the club serves, free text
  bool fees_confirmable = false;  // membership fees may be confirmed for the tax office
};

enum class ReceiptKind { Donation, MembershipFee, Collective };

// One payment listed on a collective receipt's second page.
struct ReceiptItem {
  std::string date;  // DD.MM.YYYY
  bool membership_fee = false;
  bool waives_expenses = false;
  int64_t amount_cents = 0;
};

struct DonationReceipt {
  std::string club_name;
  Address club;
  std::string donor_name;  // first name, blank, last name
  Address donor;
  ReceiptKind kind = ReceiptKind::Donation;
  int64_t amount_cents = 0;        // for a collective receipt, the total of `items`
  std::string donation_date;       // DD.MM.YYYY; single receipts only
  bool waives_expenses = false;    // single receipts only
  int32_t period_year = 0;         // collective receipts only
  std::vector<ReceiptItem> items;  // collective receipts only, in date order
  TaxExemption tax;
  std::string number;      // the register's number, "2026-0001"
  std::string issue_date;  // DD.MM.YYYY
};

// "fünfzig Euro", "ein Euro und ein Cent", "zwei Millionen dreihunderttausend Euro"; soft
// hyphens (U+00AD) mark where a long number word may break. A negative amount is "minus " and
// its magnitude. From one billion euros on, the euro part is written in digits.
std::string amount_in_words(int64_t cents);

// Right edge of the text on every page of the receipt, in millimetres.
inline constexpr double kReceiptRightMm = 185.0;

Document compose_donation_receipt(const DonationReceipt& receipt);

// --- Reminder letters ("Zahlungserinnerung") ---

struct ReminderItem {
  std::string category;
  std::string period;    // "01.01.2026 - 31.12.2026"
  std::string due_date;  // DD.MM.YYYY
  int64_t open_cents = 0;
};

struct ReminderLetter {
  std::string member_name;  // first name, blank, last name
  Address member;
  std::vector<ReminderItem> items;
};

struct ReminderLetters {
  std::string club_name;
  Address club;
  std::string date;                     // DD.MM.YYYY
  std::vector<ReminderLetter> letters;  // one page (or more) each, in this order
  std::function<void()> on_letter;      // when set, called as each letter is laid out (progress)
};

Document compose_reminder_letters(const ReminderLetters& letters);

}  // namespace talmora::pdf
