#include "migrations.hpp"

#include <array>

namespace talmora {

namespace {

// Append new entries at the end; see the header for the rules.
constexpr std::array<Migration, 1> kMigrations{{
    {2, "Verzeichnis der geschriebenen SEPA-Lastschriftdateien und ihrer Beiträge",
     R"SQL(
-- One row per direct-debit file written. file_name is the path the file was written to;
-- cancelled_at is set when the user cancels a file that never reached the bank, which frees its
-- fee items for another file. Amounts in cents.
CREATE TABLE sepa_files (
    id TEXT PRIMARY KEY,
    club_id TEXT NOT NULL REFERENCES clubs(id) ON DELETE CASCADE,
    message_id TEXT NOT NULL,
    created_at TEXT NOT NULL,
    collection_date TEXT NOT NULL,
    file_name TEXT NOT NULL,
    transaction_count INTEGER NOT NULL,
    total_amount INTEGER NOT NULL,
    creditor_iban TEXT NOT NULL,
    cancelled_at TEXT
);
CREATE INDEX idx_sepa_files_club ON sepa_files(club_id, created_at);
-- The fee items a file collects, one row each, with the amount written for it.
CREATE TABLE sepa_file_items (
    id TEXT PRIMARY KEY,
    sepa_file_id TEXT NOT NULL REFERENCES sepa_files(id) ON DELETE CASCADE,
    member_fee_id TEXT NOT NULL REFERENCES member_fees(id) ON DELETE CASCADE,
    amount INTEGER NOT NULL,
    UNIQUE (sepa_file_id, member_fee_id)
);
CREATE INDEX idx_sepa_file_items_fee ON sepa_file_items(member_fee_id);
)SQL"},
}};

}  // namespace

std::span<const Migration> migrations() {
  return kMigrations;
}

int latest_schema_version() {
  return kMigrations.empty() ? 1 : kMigrations.back().version;
}

}  // namespace talmora
