// Booking the statement entries the user accepted: payments through the payment dialog's code,
// returns that reopen their items, cash-book entries, and the links that remember what each
// entry booked. Used by the import command only; one Booker per import, inside its transaction.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/bank_statement_matching.hpp"
#include "commands/cashbook.hpp"
#include "commands/fees.hpp"
#include "core/json.hpp"
#include "core/sqlite.hpp"
#include "services/bank_statement/bank_statement.hpp"

namespace talmora::bank_booking {

struct Planned {
  size_t statement = 0;  // index into the statements read
  const bank::Entry* entry = nullptr;
  std::string key;
  Proposal proposal;
};

struct Decision {
  std::string action;  // pay, return, cashbook, skip
  std::vector<std::string> fee_ids;
  std::optional<std::string> category;
};

struct Categories {
  std::string payment = "Mitgliedsbeiträge";
  std::string returned = "Rücklastschrift";
  std::string charges = "Bankgebühren";
};

struct Counts {
  int64_t booked = 0;
  int64_t skipped = 0;
  int64_t left_open = 0;
  int64_t already = 0;
};

class Booker {
 public:
  Booker(const Db& db, std::string club_id, std::string now, bool cashbook, Categories categories)
      : db_(db),
        club_id_(std::move(club_id)),
        now_(std::move(now)),
        cashbook_(cashbook),
        categories_(std::move(categories)) {}

  // Books one entry; the outcome stored, or nullopt when nothing was booked (left open).
  std::optional<std::string> book(const Planned& pl, const Decision& d,
                                  std::optional<std::string>& member_id);

  struct Link {
    std::optional<std::string> fee_id;
    std::optional<std::string> payment_id;
    std::optional<std::string> cashbook_id;
    int64_t amount = 0;
  };
  std::vector<Link> take_links() { return std::exchange(links_, {}); }

 private:
  static std::string describe(const bank::Entry& e);

  void check_fees(const std::vector<std::string>& fee_ids);

  std::optional<std::string> pay(const Planned& pl, const Decision& d,
                                 std::optional<std::string>& member_id);

  std::optional<std::string> reopen(const Planned& pl, const Decision& d,
                                    std::optional<std::string>& member_id);

  const Db& db_;
  std::string club_id_;
  std::string now_;
  bool cashbook_;
  Categories categories_;
  std::vector<Link> links_;
};

}  // namespace talmora::bank_booking
