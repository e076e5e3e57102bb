// The cash book: numbered entries per club and fiscal year, stored receipts, finance figures.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "command.hpp"

namespace talmora {

// One booking as the program makes it itself (a payment, a bank statement's entry).
struct CashbookLine {
  std::string club_id;
  std::string date;  // "YYYY-MM-DD"; its year is the fiscal year
  std::string description;
  std::string category;
  int64_t amount = 0;      // cents, positive
  std::string entry_type;  // "income" or "expense"
  std::optional<std::string> member_fee_id;
  std::optional<std::string> member_id;
};

// Appends `line` with the next number of its club and year; returns the new entry's id. Runs
// inside the caller's transaction (reading the highest number and inserting the next must not be
// split).
std::string append_cashbook_entry(const Db& db, const CashbookLine& line, const std::string& now);

std::span<const Command> cashbook_commands();

}  // namespace talmora
