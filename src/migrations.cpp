#include "migrations.hpp"

#include <array>

namespace talmora {

namespace {

// Append new entries at the end; see the header for the rules.
constexpr std::array<Migration, 1> kMigrations{{
    {2, "Beitragsläufe, eigene Beitragskategorie der Mitglieder, Zahlungsnotizen",
     // A member's own category (or none, then the age ranges decide) and the flag that exempts
     // them from every run; each fee run is recorded so that its untouched items can be undone.
     "ALTER TABLE club_members ADD COLUMN fee_category_id TEXT REFERENCES fee_categories(id);\n"
     "ALTER TABLE club_members ADD COLUMN fee_exempt INTEGER NOT NULL DEFAULT 0;\n"
     "CREATE TABLE fee_runs (\n"
     "    id TEXT PRIMARY KEY,\n"
     "    club_id TEXT NOT NULL REFERENCES clubs(id) ON DELETE CASCADE,\n"
     "    year INTEGER NOT NULL,\n"
     "    item_count INTEGER NOT NULL,\n"
     "    total_amount INTEGER NOT NULL,\n"
     "    created_at TEXT NOT NULL\n"
     ");\n"
     "CREATE INDEX idx_fee_runs_club ON fee_runs(club_id, created_at);\n"
     "ALTER TABLE member_fees ADD COLUMN fee_run_id TEXT REFERENCES fee_runs(id) ON DELETE SET "
     "NULL;\n"
     "CREATE INDEX idx_fees_run ON member_fees(fee_run_id);\n"
     "CREATE INDEX idx_fees_member_category_period ON member_fees(member_id, fee_category_id, "
     "period_start);\n"
     "CREATE INDEX idx_fee_payments_fee ON fee_payments(member_fee_id);\n"},
}};

}  // namespace

std::span<const Migration> migrations() {
  return kMigrations;
}

int latest_schema_version() {
  return kMigrations.empty() ? 1 : kMigrations.back().version;
}

}  // namespace talmora
