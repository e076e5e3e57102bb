// The register of written SEPA direct-debit files and what the SEPA screen needs around it: the
// items it can collect (with each member's mandate and any earlier file), the files written, their
// cancellation, and the proposed collection date.
//
// Tables sepa_files and sepa_file_items (migration 2). A file's items stay "open" in member_fees;
// the register only says they are already in a file. A cancelled file ("Datei stornieren", for a
// file never handed to the bank) keeps its rows with cancelled_at set and no longer holds its items
// back. Paying, waiving or reminding an item leaves its register rows alone.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "command.hpp"
#include "core/ids.hpp"

namespace talmora {

struct SepaFileRecord {
  std::string club_id;
  std::string message_id;
  std::string created_at;       // RFC 3339 UTC
  std::string collection_date;  // YYYY-MM-DD
  std::string file_name;        // the path as the user chose it
  int64_t transaction_count = 0;
  int64_t total_amount = 0;  // cents
  std::string creditor_iban;
};

// Records a file and its items (fee ids with the amounts written) in one transaction; returns
// the new file's id. Throws on any failure, leaving nothing recorded.
//
// A file is recorded before it is written, with `written` false, so that no file ever stands
// without its record; mark_sepa_file_written then notes that it stands, and forget_sepa_file
// removes the record of a file that could not be written. An export killed in between leaves a
// record without `written_at`, which settle_unfinished_sepa_files resolves at the next start: the
// file stands (its message id inside) and is marked written, or it does not and the record goes.
std::string register_sepa_file(const Db& db, const SepaFileRecord& file,
                               const std::vector<std::string>& fee_ids,
                               const std::vector<int64_t>& amounts, bool written = true);
// False when the record is gone (another program's start settled it meanwhile).
bool mark_sepa_file_written(const Db& db, const std::string& id, const std::string& now);
void forget_sepa_file(const Db& db, const std::string& id);
// Returns how many records were marked written and how many removed.
struct SettledSepaFiles {
  int64_t written = 0;
  int64_t removed = 0;
};
SettledSepaFiles settle_unfinished_sepa_files(const Db& db, const std::string& now);

// Why `date` cannot be the collection date of a file made on `today` (German, naming the earliest
// valid date), or nullopt when it can.
std::optional<std::string> collection_date_problem(const std::string& date, const LocalDate& today);

std::span<const Command> sepa_register_commands();

}  // namespace talmora
