#include "migrations.hpp"

#include <array>

namespace talmora {

namespace {

// Append new entries at the end; see the header for the rules.
constexpr std::array<Migration, 1> kMigrations{{
    {2, "register of issued donation receipts; cash-book entries linked to a member",
     // One row per issued receipt. The donor's name and address are copied at issue, as printed:
     // the register must show what the tax office saw even after the member record changed or
     // was erased. `member_id` becomes NULL when the member row is deleted; the receipt stays
     // (retention duty). `file_name` is the stored copy in the data folder's
     // donation_receipts/. Numbers are "<year>-<sequence>"; the counter table remembers the
     // highest sequence handed out per club and year, so a deleted receipt's number is never
     // given again.
     R"sql(
CREATE TABLE donation_receipts (
    id TEXT PRIMARY KEY,
    club_id TEXT NOT NULL REFERENCES clubs(id) ON DELETE CASCADE,
    member_id TEXT REFERENCES club_members(id) ON DELETE SET NULL,
    number TEXT NOT NULL,
    year INTEGER NOT NULL,
    sequence INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('donation', 'membership_fee', 'collective')),
    amount INTEGER NOT NULL,
    donation_date TEXT,
    period_year INTEGER,
    waives_expenses INTEGER NOT NULL DEFAULT 0,
    donor_name TEXT NOT NULL,
    donor_street TEXT NOT NULL DEFAULT '',
    donor_zip TEXT NOT NULL DEFAULT '',
    donor_city TEXT NOT NULL DEFAULT '',
    issue_date TEXT NOT NULL,
    file_name TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (club_id, number)
);
CREATE INDEX idx_donation_receipts_club_year ON donation_receipts(club_id, year);
CREATE INDEX idx_donation_receipts_member ON donation_receipts(member_id);
CREATE TABLE donation_receipt_counters (
    club_id TEXT NOT NULL REFERENCES clubs(id) ON DELETE CASCADE,
    year INTEGER NOT NULL,
    last_sequence INTEGER NOT NULL,
    PRIMARY KEY (club_id, year)
);
ALTER TABLE cashbook_entries ADD COLUMN member_id TEXT REFERENCES club_members(id) ON DELETE SET NULL;
CREATE INDEX idx_cashbook_member ON cashbook_entries(member_id);
)sql"},
}};

}  // namespace

std::span<const Migration> migrations() {
  return kMigrations;
}

int latest_schema_version() {
  return kMigrations.empty() ? 1 : kMigrations.back().version;
}

}  // namespace talmora
