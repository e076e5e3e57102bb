/*
 * Defines the program's database layout and brings a database file up to it. migrate() reads the
 * stored version and refuses a newer file before writing anything. On a version-0 file it runs the
 * schema script. For a writable file it then applies each listed migration above the stored
 * version, each with its version row in one atomic step, and ends with the index script.
 * program_schema() runs that same migrate() once on a private in-memory database and keeps the
 * normalized sqlite_master listing. has_program_schema() and has_only_program_triggers() compare
 * another file's listing against that reference.
 */
#include "schema.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/error.hpp"
#include "core/transaction.hpp"
#include "migrations.hpp"

namespace talmora {

// Running this script records version 1 through its final INSERT OR IGNORE, and its IF NOT EXISTS
// clauses let it run over a partly built file. schema_version's primary key allows one row per
// version, so a migration that tries to record a version twice fails its insert.
const std::string_view kSchemaScript = R"SQL(-- Talmora Database Schema
-- Money: INTEGER euro cents
-- Dates: TEXT in ISO 8601 (YYYY-MM-DD)
-- Identifiers: TEXT holding a UUID version 4
-- Booleans: INTEGER 0 or 1

CREATE TABLE IF NOT EXISTS clubs (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    club_type TEXT NOT NULL DEFAULT 'verein',
    address_street TEXT,
    address_zip TEXT,
    address_city TEXT,
    email TEXT,
    phone TEXT,
    website TEXT,
    founded_year INTEGER,
    logo_path TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS club_members (
    id TEXT PRIMARY KEY,
    club_id TEXT NOT NULL REFERENCES clubs(id) ON DELETE CASCADE,
    member_number TEXT,
    first_name TEXT NOT NULL,
    last_name TEXT NOT NULL,
    email TEXT,
    phone TEXT,
    date_of_birth TEXT,
    gender TEXT,
    address_street TEXT,
    address_zip TEXT,
    address_city TEXT,
    join_date TEXT NOT NULL,
    exit_date TEXT,
    status TEXT NOT NULL DEFAULT 'active',
    role TEXT NOT NULL DEFAULT 'member',
    iban TEXT,
    bic TEXT,
    sepa_mandate_ref TEXT,
    sepa_mandate_date TEXT,
    notes TEXT,
    custom_fields TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_members_club ON club_members(club_id);
CREATE INDEX IF NOT EXISTS idx_members_status ON club_members(status);
CREATE INDEX IF NOT EXISTS idx_members_name ON club_members(last_name, first_name);

CREATE TABLE IF NOT EXISTS groups (
    id TEXT PRIMARY KEY,
    club_id TEXT NOT NULL REFERENCES clubs(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    description TEXT,
    color TEXT,
    leader_id TEXT REFERENCES club_members(id),
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS group_memberships (
    id TEXT PRIMARY KEY,
    group_id TEXT NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
    member_id TEXT NOT NULL REFERENCES club_members(id) ON DELETE CASCADE,
    joined_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE(group_id, member_id)
);

CREATE TABLE IF NOT EXISTS fee_categories (
    id TEXT PRIMARY KEY,
    club_id TEXT NOT NULL REFERENCES clubs(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    amount INTEGER NOT NULL,
    interval TEXT NOT NULL DEFAULT 'yearly',
    age_from INTEGER,
    age_to INTEGER,
    description TEXT,
    is_active INTEGER NOT NULL DEFAULT 1,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS member_fees (
    id TEXT PRIMARY KEY,
    member_id TEXT NOT NULL REFERENCES club_members(id) ON DELETE CASCADE,
    fee_category_id TEXT NOT NULL REFERENCES fee_categories(id),
    amount INTEGER NOT NULL,
    period_start TEXT NOT NULL,
    period_end TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'open',
    due_date TEXT NOT NULL,
    paid_date TEXT,
    paid_amount INTEGER,
    payment_method TEXT,
    reminder_count INTEGER NOT NULL DEFAULT 0,
    last_reminder_date TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_fees_member ON member_fees(member_id);
CREATE INDEX IF NOT EXISTS idx_fees_status ON member_fees(status);

CREATE TABLE IF NOT EXISTS fee_payments (
    id TEXT PRIMARY KEY,
    member_fee_id TEXT NOT NULL REFERENCES member_fees(id) ON DELETE CASCADE,
    amount INTEGER NOT NULL,
    payment_date TEXT NOT NULL,
    payment_method TEXT,
    reference TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS cashbook_entries (
    id TEXT PRIMARY KEY,
    club_id TEXT NOT NULL REFERENCES clubs(id) ON DELETE CASCADE,
    entry_number INTEGER NOT NULL,
    date TEXT NOT NULL,
    description TEXT NOT NULL,
    category TEXT NOT NULL,
    amount INTEGER NOT NULL,
    entry_type TEXT NOT NULL CHECK(entry_type IN ('income', 'expense')),
    receipt_path TEXT,
    fiscal_year INTEGER NOT NULL,
    tax_category TEXT,
    member_fee_id TEXT REFERENCES member_fees(id),
    created_by TEXT REFERENCES club_members(id),
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_cashbook_club_year ON cashbook_entries(club_id, fiscal_year);

CREATE TABLE IF NOT EXISTS events (
    id TEXT PRIMARY KEY,
    club_id TEXT NOT NULL REFERENCES clubs(id) ON DELETE CASCADE,
    title TEXT NOT NULL,
    description TEXT,
    event_type TEXT NOT NULL DEFAULT 'general',
    location TEXT,
    start_date TEXT NOT NULL,
    end_date TEXT,
    all_day INTEGER NOT NULL DEFAULT 0,
    recurrence_rule TEXT,
    group_id TEXT REFERENCES groups(id),
    created_by TEXT REFERENCES club_members(id),
    cancelled INTEGER NOT NULL DEFAULT 0,
    cancel_reason TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_events_club_date ON events(club_id, start_date);

CREATE TABLE IF NOT EXISTS event_responses (
    id TEXT PRIMARY KEY,
    event_id TEXT NOT NULL REFERENCES events(id) ON DELETE CASCADE,
    member_id TEXT NOT NULL REFERENCES club_members(id) ON DELETE CASCADE,
    response TEXT NOT NULL CHECK(response IN ('accepted', 'declined', 'tentative')),
    comment TEXT,
    responded_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE(event_id, member_id)
);

CREATE TABLE IF NOT EXISTS attendance (
    id TEXT PRIMARY KEY,
    event_id TEXT NOT NULL REFERENCES events(id) ON DELETE CASCADE,
    member_id TEXT NOT NULL REFERENCES club_members(id) ON DELETE CASCADE,
    present INTEGER NOT NULL DEFAULT 0,
    checked_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE(event_id, member_id)
);

CREATE TABLE IF NOT EXISTS messages (
    id TEXT PRIMARY KEY,
    club_id TEXT NOT NULL REFERENCES clubs(id) ON DELETE CASCADE,
    author_id TEXT NOT NULL REFERENCES club_members(id),
    title TEXT NOT NULL,
    content TEXT NOT NULL,
    message_type TEXT NOT NULL DEFAULT 'announcement',
    priority TEXT NOT NULL DEFAULT 'normal',
    target_type TEXT NOT NULL DEFAULT 'all',
    target_id TEXT,
    pinned INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS idx_messages_club ON messages(club_id, created_at DESC);

CREATE TABLE IF NOT EXISTS message_reads (
    id TEXT PRIMARY KEY,
    message_id TEXT NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
    member_id TEXT NOT NULL REFERENCES club_members(id) ON DELETE CASCADE,
    read_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE(message_id, member_id)
);

CREATE TABLE IF NOT EXISTS message_comments (
    id TEXT PRIMARY KEY,
    message_id TEXT NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
    author_id TEXT NOT NULL REFERENCES club_members(id),
    content TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS polls (
    id TEXT PRIMARY KEY,
    message_id TEXT NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
    question TEXT NOT NULL,
    multiple_choice INTEGER NOT NULL DEFAULT 0,
    closes_at TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS poll_options (
    id TEXT PRIMARY KEY,
    poll_id TEXT NOT NULL REFERENCES polls(id) ON DELETE CASCADE,
    label TEXT NOT NULL,
    sort_order INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS poll_votes (
    id TEXT PRIMARY KEY,
    poll_option_id TEXT NOT NULL REFERENCES poll_options(id) ON DELETE CASCADE,
    member_id TEXT NOT NULL REFERENCES club_members(id) ON DELETE CASCADE,
    voted_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE(poll_option_id, member_id)
);

CREATE TABLE IF NOT EXISTS documents (
    id TEXT PRIMARY KEY,
    club_id TEXT NOT NULL REFERENCES clubs(id) ON DELETE CASCADE,
    title TEXT NOT NULL,
    description TEXT,
    file_path TEXT NOT NULL,
    file_name TEXT NOT NULL,
    file_size INTEGER NOT NULL,
    mime_type TEXT,
    category TEXT,
    tags TEXT,
    visibility TEXT NOT NULL DEFAULT 'all',
    uploaded_by TEXT REFERENCES club_members(id),
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS settings (
    id TEXT PRIMARY KEY,
    club_id TEXT NOT NULL REFERENCES clubs(id) ON DELETE CASCADE,
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    UNIQUE(club_id, key)
);

CREATE TABLE IF NOT EXISTS schema_version (
    version INTEGER PRIMARY KEY,
    applied_at TEXT NOT NULL DEFAULT (datetime('now'))
);

INSERT OR IGNORE INTO schema_version (version) VALUES (1);
)SQL";

// Indexes added after version 1 was fixed. They change no table and no result, only how fast
// the start page counts open fees at tens of thousands of members, so they are created on every
// start: files made before them and restored backups get them too. The open-fee count joins the
// two covering indexes instead of looking up every open fee's member row. (An index on
// club_members(club_id, status) would speed up the active-member count as well, but the member
// list would then step the club's members in another order, and members with the same name would
// change places in the list.)
const std::string_view kIndexScript = R"SQL(
CREATE INDEX IF NOT EXISTS idx_members_id_club ON club_members(id, club_id);
CREATE INDEX IF NOT EXISTS idx_fees_status_member ON member_fees(status, member_id);
)SQL";

// COALESCE turns an empty schema_version table into 0 rather than NULL. Any CommandError, not only
// a missing table, also yields 0.
int schema_version(const Db& db) {
  try {
    return static_cast<int>(db.query_int("SELECT COALESCE(MAX(version), 0) FROM schema_version"));
  } catch (const CommandError&) {
    // A new database has no schema_version table yet: that is version 0.
    return 0;
  }
}

// Both numbers go into the message: for example, found 7 against a latest of 5 names schema
// versions 7 and 5.
std::string newer_schema_text(int found) {
  return "Die Datenbank stammt aus einer neueren Talmora-Version (Schema-Version " +
         std::to_string(found) + "); dieses Programm kennt Schema-Version " +
         std::to_string(latest_schema_version()) + ". Bitte aktualisieren Sie Talmora.";
}

void migrate(const Db& db) {
  const int version = schema_version(db);
  // This check comes before any statement runs, so a file from a newer program is left untouched.
  if (version > latest_schema_version()) throw NewerSchemaError(version);
  // After this script the file is at version 1, even though `version` still holds 0.
  if (version <= 0) db.exec(kSchemaScript);
  // A file opened read-only is used as it is.
  if (sqlite3_db_readonly(db.raw(), "main") == 1) return;
  // Migrations are applied in the order migrations() lists them.
  for (const Migration& m : migrations()) {
    // max(version, 1) skips version 1 and below, because the schema script or the stored rows
    // already account for them. Example: stored 3 with entries 2 to 5 applies only 4 and 5. Stored
    // 0 with entries 2 and 3 applies both after the script.
    if (m.version <= std::max(version, 1)) continue;
    // The migration's SQL and its version row share one atomic block. If either fails, neither
    // stays, and schema_version never claims a migration that did not complete.
    atomic(db, [&] {
      db.exec(m.sql);
      db.execute("INSERT INTO schema_version (version) VALUES (?1)", {int64_t{m.version}});
    });
  }
  // This runs on every writable start, after the migrations, so the indexes can rely on any
  // columns that the migrations add.
  db.exec(kIndexScript);
}

namespace {

// Only ASCII letters are folded; other bytes, including UTF-8 sequences, stay as they are.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The statement as its tokens, one blank between them: comments and white space dropped, words
// and quoted names in lower case, string literals kept exactly as written.
std::string normalize_sql(std::string_view sql) {
  // The result is used only for equality, so both sides must go through this same function.
  // Example: `CREATE TABLE  "Foo" (a INT) -- x` becomes `create table foo ( a int )`.
  std::string out;
  // Puts exactly one blank between tokens and none before the first.
  auto emit = [&](std::string token) {
    if (!out.empty()) out += ' ';
    out += token;
  };
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      // A line comment runs to the end of its line and takes the newline with it. An unterminated
      // one at the end of the text ends the scan.
      size_t end = sql.find('\n', i);
      i = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      // An unclosed block comment swallows the rest of the statement.
      size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      char close = c == '[' ? ']' : c;
      std::string token;
      size_t j = i + 1;
      for (;;) {
        if (j >= sql.size()) break;
        if (sql[j] == close) {
          // A doubled quote stands for itself inside the literal or name.
          if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
            token += close;
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        token += sql[j++];
      }
      // Literal contents keep their case, so a changed default value such as 'verein' still counts
      // as a difference. A doubled quote has already collapsed, so 'it''s' is emitted as 'it's'.
      if (c == '\'') {
        emit("'" + token + "'");
      } else {
        // Quoted names are lowered like bare words, so "Clubs", [clubs] and clubs all yield the
        // token clubs.
        for (char& t : token) t = lower(t);
        emit(token);
      }
      i = j;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || static_cast<unsigned char>(c) >= 0x80) {
      std::string token;
      while (i < sql.size()) {
        char w = sql[i];
        if (!((w >= 'A' && w <= 'Z') || (w >= 'a' && w <= 'z') || (w >= '0' && w <= '9') ||
              w == '_' || w == '$' || static_cast<unsigned char>(w) >= 0x80)) {
          break;
        }
        token += lower(w);
        ++i;
      }
      emit(token);
    } else {
      // Each other character is its own token, so `<=` becomes `< =` on both sides alike.
      emit(std::string(1, c));
      ++i;
    }
  }
  return out;
}

using SchemaEntry = std::tuple<std::string, std::string, std::string, std::string>;

// Every schema object (type, name, table, statement), in a fixed order.
std::vector<SchemaEntry> schema_entries(const Db& db) {
  // The statistics tables are left out so that a file on which ANALYZE ran still matches. Ordering
  // by type and then lower-cased name makes the listing independent of creation order, which the
  // vector comparisons rely on.
  std::vector<SchemaEntry> out;
  Stmt st = db.prepare(
      "SELECT type, lower(name), lower(tbl_name), sql FROM sqlite_master "
      "WHERE name NOT IN ('sqlite_stat1', 'sqlite_stat2', 'sqlite_stat3', 'sqlite_stat4') "
      "ORDER BY type, lower(name)");
  while (st.step()) {
    // Only the statement is normalized. Names are lowered in the query, so the tuple compares
    // equal across letter case.
    out.emplace_back(st.text(0), st.text(1), st.text(2), normalize_sql(st.text(3)));
  }
  return out;
}

const std::vector<SchemaEntry>& program_schema() {
  // The static is built on first use, and C++ makes that initialization happen once even across
  // threads. If the lambda throws, the next call tries again.
  static const std::vector<SchemaEntry> entries = [] {
    sqlite3* conn = nullptr;
    // SQLite may hand back a handle even when opening fails. The guard below closes it in every
    // case, including a throw from migrate().
    int rc = sqlite3_open_v2(":memory:", &conn, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(conn, sqlite3_close_v2);
    if (rc != SQLITE_OK) throw CommandError(sqlite3_errstr(rc));
    Db db(conn);
    // The same migrate() builds the reference, so it always reflects the schema script, every
    // migration and the index script together.
    migrate(db);
    return schema_entries(db);
  }();
  return entries;
}

}  // namespace

// Only triggers and views are checked. Tables and indexes are left to has_program_schema(). A
// trigger must match the reference's type, name, table and normalized statement. Any error while
// listing counts as a foreign schema.
bool has_only_program_triggers(const Db& db) {
  try {
    for (const SchemaEntry& entry : schema_entries(db)) {
      const std::string& type = std::get<0>(entry);
      if (type != "trigger" && type != "view") continue;
      // program_schema() returns the same static vector on each call, so the begin and end
      // iterators belong to one container.
      if (std::find(program_schema().begin(), program_schema().end(), entry) ==
          program_schema().end())
        return false;
    }
    return true;
  } catch (const CommandError&) {
    return false;
  }
}

bool has_program_schema(const Db& db) {
  try {
    // Vector equality requires the same count and equal entries at each position. An extra index,
    // a missing table or one changed column default therefore all give false.
    return schema_entries(db) == program_schema();
  } catch (const CommandError&) {
    return false;  // a schema that cannot even be listed is not ours
  }
}

}  // namespace talmora
