#include "migrations.hpp"

#include <array>

namespace talmora {

namespace {

// Append new entries at the end; see the header for the rules.
constexpr std::array<Migration, 2> kMigrations{{
    {2, "gelöschte Mitglieder: Zeitpunkt der Löschung und Wiedererkennung beim Import",
     // erased_at marks a member whose personal data was erased (names and texts stay readable
     // as placeholders). erased_people keeps, for erased members only, a salted SHA-256 of the
     // normalised first name, last name and birth date, so that an import can hold back a row
     // of that person; the salt is random per row, so the table cannot be matched against a
     // list of names without computing each hash anew.
     "ALTER TABLE club_members ADD COLUMN erased_at TEXT;"
     "UPDATE club_members SET erased_at = updated_at WHERE first_name = 'Ehemaliges Mitglied';"
     // Erased before: the member number was the last name; it stays in its own column.
     "UPDATE club_members SET last_name = 'Gelöscht' WHERE erased_at IS NOT NULL"
     "    AND last_name = COALESCE(NULLIF(member_number, ''), substr(id, 1, 8));"
     "CREATE TABLE IF NOT EXISTS erased_people ("
     "    id TEXT PRIMARY KEY,"
     "    club_id TEXT NOT NULL REFERENCES clubs(id) ON DELETE CASCADE,"
     "    salt TEXT NOT NULL,"
     "    fingerprint TEXT NOT NULL,"
     "    erased_at TEXT NOT NULL"
     ");"
     "CREATE INDEX IF NOT EXISTS idx_erased_people_club ON erased_people(club_id);"},
    {3, "Beitragsläufe, eigene Beitragskategorie der Mitglieder, Zahlungsnotizen",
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
