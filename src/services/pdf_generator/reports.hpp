// The three printed reports, composed from plain rows. The commands read the database and save
// the returned document.
#pragma once

#include <cstdint>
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
  std::vector<CashRow> rows;  // in entry-number order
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
};

Document compose_member_list(const MemberList& list);

// --- Donation receipt ("Zuwendungsbestätigung") ---

struct Address {
  std::string street;
  std::string zip;
  std::string city;
};

struct DonationReceipt {
  std::string club_name;
  Address club;
  std::string donor_name;  // first name, blank, last name
  Address donor;
  int64_t amount_cents = 0;
  std::string donation_date;  // printed as given
  bool membership_fee = false;
  std::string confirmation_number;  // SQ-YYYY-YYYYMMDDhhmmss
  std::string issue_date;           // DD.MM.YYYY
};

// "fünfzig Euro", "ein Euro und ein Cent"; a negative amount is "minus " and its magnitude.
std::string amount_in_words(int64_t cents);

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
};

Document compose_reminder_letters(const ReminderLetters& letters);

}  // namespace talmora::pdf
