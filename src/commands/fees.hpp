// Fee categories, fee items, the yearly fee run, payments, status and reminders.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "command.hpp"

namespace talmora {

// A payment of one fee item, as the payment dialog records it.
struct FeePayment {
  std::string fee_id;
  int64_t amount = 0;  // cents, > 0; less than the rest is a part payment
  std::string method;  // "transfer", "direct_debit", "cash" ...
  std::string date;    // "YYYY-MM-DD"
  std::optional<std::string> note;
  bool book_in_cashbook = false;  // also an income entry in the cash book
  std::string cashbook_category = "Mitgliedsbeiträge";
};

struct RecordedPayment {
  bool found = false;  // false: no such item, nothing recorded
  std::string payment_id;
  std::optional<std::string> cashbook_entry_id;
};

// Records `p` inside the caller's transaction; refuses an item that is paid already, an amount
// of 0 or less and a date that is none.
RecordedPayment record_fee_payment(const Db& db, const FeePayment& p, const std::string& now);

// Takes back a returned direct debit inside the caller's transaction (see fees.cpp).
bool reverse_fee_payment(const Db& db, const std::string& fee_id, int64_t amount,
                         const std::string& note, const std::string& now);

std::span<const Command> fee_commands();

}  // namespace talmora
