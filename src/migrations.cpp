#include "migrations.hpp"

#include <array>

namespace talmora {

namespace {

// Append new entries at the end; see the header for the rules.
constexpr std::array<Migration, 8> kMigrations{{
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
    {4, "register of issued donation receipts; cash-book entries linked to a member",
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
    {5, "Einstellungen des Programms (nicht eines Vereins): gewählter Verein, Farbschema",
     "CREATE TABLE IF NOT EXISTS app_preferences (\n"
     "    key TEXT PRIMARY KEY NOT NULL,\n"
     "    value TEXT NOT NULL\n"
     ");"},
    {6, "Verzeichnis der geschriebenen SEPA-Lastschriftdateien und ihrer Beiträge",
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
    {7, "SEPA-Dateien: Zeitpunkt, zu dem die Datei fertig geschrieben war",
     // A file is recorded before it is written (written_at NULL) and marked written once it
     // stands; the start-up settles a record an interrupted export left behind. Files recorded
     // before were written when they were recorded.
     "ALTER TABLE sepa_files ADD COLUMN written_at TEXT;"
     "UPDATE sepa_files SET written_at = created_at;"},
    {8, "Eingelesene Kontoauszüge, ihre Buchungen und was aus jeder gebucht wurde",
     R"SQL(
-- One row per account statement read (a file may hold several). A statement read again is the
-- same row (club, account, reference, period); the counts add up over the imports. Dates are
-- "YYYY-MM-DD".
CREATE TABLE bank_statements (
    id TEXT PRIMARY KEY,
    club_id TEXT NOT NULL REFERENCES clubs(id) ON DELETE CASCADE,
    account_iban TEXT NOT NULL,
    reference TEXT NOT NULL,
    period_from TEXT NOT NULL,
    period_to TEXT NOT NULL,
    file_name TEXT NOT NULL,
    imported_at TEXT NOT NULL,
    entry_count INTEGER NOT NULL,
    booked_count INTEGER NOT NULL DEFAULT 0,
    skipped_count INTEGER NOT NULL DEFAULT 0,
    UNIQUE (club_id, account_iban, reference, period_from, period_to)
);
-- Every booking of a statement that was booked or deliberately passed over. entry_key is the
-- booking's identity (account and bank reference, or a hash of its fields): UNIQUE per club, so a
-- booking is never booked twice however often its file is read. amount and charges in cents
-- (amount signed: money in positive). outcome: 'paid', 'returned', 'booked' (cash book only) or
-- 'skipped'. Counterparty name, IBAN and purpose are removed when the member is erased.
CREATE TABLE bank_statement_entries (
    id TEXT PRIMARY KEY,
    club_id TEXT NOT NULL REFERENCES clubs(id) ON DELETE CASCADE,
    statement_id TEXT NOT NULL REFERENCES bank_statements(id) ON DELETE CASCADE,
    entry_key TEXT NOT NULL,
    booking_date TEXT NOT NULL,
    value_date TEXT NOT NULL,
    amount INTEGER NOT NULL,
    charges INTEGER NOT NULL DEFAULT 0,
    counterparty_name TEXT,
    counterparty_iban TEXT,
    purpose TEXT,
    end_to_end_id TEXT,
    mandate_id TEXT,
    bank_reference TEXT,
    return_code TEXT,
    outcome TEXT NOT NULL,
    member_id TEXT REFERENCES club_members(id) ON DELETE SET NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    UNIQUE (club_id, entry_key)
);
CREATE INDEX idx_bank_entries_statement ON bank_statement_entries(statement_id);
CREATE INDEX idx_bank_entries_member ON bank_statement_entries(member_id);
-- What a booking changed: the fee item it paid or reopened (with the payment row it wrote) and
-- the cash-book entry it made. amount in cents.
CREATE TABLE bank_statement_links (
    id TEXT PRIMARY KEY,
    entry_id TEXT NOT NULL REFERENCES bank_statement_entries(id) ON DELETE CASCADE,
    member_fee_id TEXT REFERENCES member_fees(id) ON DELETE SET NULL,
    fee_payment_id TEXT,
    cashbook_entry_id TEXT REFERENCES cashbook_entries(id) ON DELETE SET NULL,
    amount INTEGER NOT NULL
);
CREATE INDEX idx_bank_links_entry ON bank_statement_links(entry_id);
CREATE INDEX idx_bank_links_fee ON bank_statement_links(member_fee_id);
)SQL"},
    {9,
     "Mitgliederliste: gespeicherter Suchtext und Sortierschlüssel; Beiträge mit dem Verein ihres "
     "Mitglieds",
     R"SQL(
-- The member list's search and sort read these instead of folding every row per keystroke
-- (core/search: case, umlauts and accents folded). search_text is the folded first name, last
-- name, member number and e-mail, each on a line of its own; sort_last_name and sort_first_name
-- are the folded names. All three are derived: NULL means "not yet folded", and the lists fold
-- such a row when they read it. The program fills them (commands/member_search_text), since the
-- fold is no SQL function that sqlite3 knows. The triggers are plain SQL, so the file stays
-- writable by any SQLite program: a change of a searched column, or a row inserted with values
-- of its own in the derived columns, marks the row as not folded.
ALTER TABLE club_members ADD COLUMN search_text TEXT;
ALTER TABLE club_members ADD COLUMN sort_last_name TEXT;
ALTER TABLE club_members ADD COLUMN sort_first_name TEXT;
CREATE TRIGGER members_search_text_changed
AFTER UPDATE OF first_name, last_name, member_number, email ON club_members
BEGIN
    UPDATE club_members SET search_text = NULL, sort_last_name = NULL, sort_first_name = NULL
    WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER members_search_text_inserted
AFTER INSERT ON club_members
WHEN NEW.search_text IS NOT NULL OR NEW.sort_last_name IS NOT NULL
    OR NEW.sort_first_name IS NOT NULL
BEGIN
    UPDATE club_members SET search_text = NULL, sort_last_name = NULL, sort_first_name = NULL
    WHERE rowid = NEW.rowid;
END;
-- The rows still to fold, found without reading the table.
CREATE INDEX idx_members_unfolded ON club_members(club_id)
    WHERE search_text IS NULL OR sort_last_name IS NULL OR sort_first_name IS NULL;
-- The member list in its first order (folded last name, then first name): a page without
-- sorting, and the search text beside it, so a search reads the table only for the rows it shows.
CREATE INDEX idx_members_club_sorted ON club_members(club_id, sort_last_name, last_name,
    sort_first_name, first_name, id, search_text);
-- Each fee item carries its member's club (NULL while the member row is missing), so that the
-- fee list pages and counts a club's items without looking up every member. The triggers keep
-- it whoever writes: an item added or moved to another member, a member added, moved or deleted.
ALTER TABLE member_fees ADD COLUMN member_club_id TEXT;
UPDATE member_fees
SET member_club_id = (SELECT club_id FROM club_members WHERE id = member_fees.member_id);
CREATE TRIGGER member_fees_club_inserted
AFTER INSERT ON member_fees
WHEN NEW.member_club_id IS NOT (SELECT club_id FROM club_members WHERE id = NEW.member_id)
BEGIN
    UPDATE member_fees
    SET member_club_id = (SELECT club_id FROM club_members WHERE id = NEW.member_id)
    WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER member_fees_club_changed
AFTER UPDATE OF member_id, member_club_id ON member_fees
WHEN NEW.member_club_id IS NOT (SELECT club_id FROM club_members WHERE id = NEW.member_id)
BEGIN
    UPDATE member_fees
    SET member_club_id = (SELECT club_id FROM club_members WHERE id = NEW.member_id)
    WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER members_club_for_fees_inserted
AFTER INSERT ON club_members
BEGIN
    UPDATE member_fees SET member_club_id = NEW.club_id
    WHERE member_id = NEW.id AND member_club_id IS NOT NEW.club_id;
END;
CREATE TRIGGER members_club_for_fees_changed
AFTER UPDATE OF id, club_id ON club_members
BEGIN
    UPDATE member_fees
    SET member_club_id = (SELECT club_id FROM club_members WHERE id = member_fees.member_id)
    WHERE member_id IN (OLD.id, NEW.id);
END;
CREATE TRIGGER members_club_for_fees_deleted
AFTER DELETE ON club_members
BEGIN
    UPDATE member_fees SET member_club_id = NULL WHERE member_id = OLD.id;
END;
-- The fee list in its first order (due date) per club, with what its count and sums read.
CREATE INDEX idx_fees_club_due
    ON member_fees(member_club_id, due_date, id, status, amount, fee_category_id);
-- The cash book of a year in its first order (entry number), with what the year's sums read.
CREATE INDEX idx_cashbook_club_year_number
    ON cashbook_entries(club_id, fiscal_year, entry_number, id, entry_type, amount);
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
