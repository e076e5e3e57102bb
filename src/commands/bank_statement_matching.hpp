// What a bank statement's entry means for the club's fees: the proposals of the statement import.
//
// The rules, first that fits wins:
// 1. An entry whose identity (entry_key) the club has stored already: "imported", nothing to do.
// 2. An end-to-end id "TL-" + the first 8 characters of a fee item's id, which our direct-debit
//    files write (commands/sepa.cpp), found among the items of the club's files that were
//    written and not cancelled, for exactly one item:
//    - money in, not a reversal: "direct_debit", that item paid on the booking day, method
//      Lastschrift. Certain when the amount equals the amount the file collected for it and the
//      item is still open; an item paid already is "settled" (nothing to do).
//    - money out, or a reversal: "return", the item open again with the reason and the bank's
//      fee as a note. Certain. The part of the debit above the collected amount is the bank's
//      fee (unless the bank names the fee itself).
// 3. Money in from a member, found by a member number written as a word of the purpose, or else
//    by the counterparty's IBAN being a member's (one member only): when the amount equals the
//    sum of that member's open rests, all of them; else when it equals one open rest, that item
//    (the oldest first): "transfer", method Überweisung, not certain (the user confirms).
//    Any other amount leaves it "unmatched" with that member as the guess.
// 4. Otherwise "unmatched"; for money in, the member whose first and last name both appear in
//    the counterparty's name (one member only) is the guess.
// Only certain proposals are booked when the import runs without the user's decisions.
// All club data is read once (Matcher's constructor), so a statement of 10,000 entries is
// matched without a query per entry.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/sqlite.hpp"
#include "services/bank_statement/bank_statement.hpp"

namespace talmora {

struct Proposal {
  std::string kind;  // imported, direct_debit, settled, return, transfer, unmatched
  bool certain = false;
  std::string reason;  // German, one sentence, shown next to the entry
  std::optional<std::string> member_id;
  std::string member_name;
  std::vector<std::string> fee_ids;  // to pay (in this order) or to reopen
  int64_t principal = 0;             // of a return: what the collection had paid, in cents
  int64_t charges = 0;               // of a return: the bank's fee, in cents
};

struct OpenItem {
  std::string fee_id;
  std::string label;  // category and period, for the preview
  int64_t rest = 0;   // amount less payments, cents
  std::string due_date;
};

// The identity of an entry within a club: the account and the bank's reference when the bank
// gives one, else a digest of the account and the entry's fields with `occurrence` (the how
// many-th entry with exactly these fields in the statement, from 0), so that two equal
// transfers on one day stay two.
std::string entry_key(const std::string& account_iban, const bank::Entry& e, int occurrence);

class Matcher {
 public:
  Matcher(const Db& db, const std::string& club_id);
  Proposal propose(const std::string& key, const bank::Entry& e) const;
  // The open items of a member, oldest due date first.
  const std::vector<OpenItem>& open_items(const std::string& member_id) const;
  bool imported(const std::string& key) const { return imported_.count(key) > 0; }

 private:
  struct Member {
    std::string name;
    std::string first_folded;
    std::string last_folded;
  };
  struct Collected {
    std::string fee_id;
    std::string member_id;
    std::string status;
    int64_t collected = 0;  // the amount the direct-debit file wrote
  };
  void propose_member_payment(const bank::Entry& e, Proposal& p) const;
  std::optional<std::string> member_by_purpose(const std::string& purpose) const;
  std::optional<std::string> member_by_name(const std::string& name) const;

  std::unordered_map<std::string, Member> members_;
  std::unordered_map<std::string, std::vector<std::string>> by_number_;
  std::unordered_map<std::string, std::vector<std::string>> by_iban_;
  std::unordered_map<std::string, std::vector<Collected>> by_end_to_end_;
  std::unordered_map<std::string, std::vector<OpenItem>> open_;
  std::set<std::string> imported_;
};

}  // namespace talmora
