// The database layout of fennick.db and its versioning rule.
//
// Version 1 is the schema script. The script is idempotent (IF NOT EXISTS, OR IGNORE), so it may
// run over a file that already holds some of the tables: only what is missing is created. Later
// versions are the entries of the migration list (migrations.hpp), applied one transaction each.
#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/sqlite.hpp"
#include "migrations.hpp"

namespace talmora {

extern const std::string_view kSchemaScript;
// Indexes created after the schema script on every start (IF NOT EXISTS); part of the program's
// schema as has_program_schema() compares it.
extern const std::string_view kIndexScript;

// The highest recorded schema version; 0 when the table is missing or unreadable.
int schema_version(const Db& db);

// The German text for a file at schema version `found`, above latest_schema_version().
std::string newer_schema_text(int found);

// A file recorded at a schema version this program does not know: written by a newer Talmora.
class NewerSchemaError : public CommandError {
 public:
  explicit NewerSchemaError(int found) : CommandError(newer_schema_text(found)), found(found) {}
  int found;
};

// Brings a writable file to latest_schema_version(): the schema script when the stored version is
// 0 or less, then every migration above the stored version, each in its own transaction with its
// version row, then the index script. A file open read-only is left as it is. Throws
// NewerSchemaError for a file from a newer program (nothing is changed), CommandError on failure.
void migrate(const Db& db);

// True when the database holds exactly the tables, columns, constraints and indexes the schema
// and index scripts create, and nothing of its own: no further table, no view, no trigger but
// the program's own.
// Statements are compared as written, ignoring white space, comments, letter case and identifier
// quotes, so a file written by another build of the script still matches. SQLite's statistics
// tables are allowed (ANALYZE may have run on the file).
bool has_program_schema(const Db& db);

// True when every trigger and view in the file is one of the program's own triggers, exactly as
// the program writes it (compared as has_program_schema compares). A restore checks this before
// any statement runs on a staged copy, so no trigger planted in a backup ever fires.
bool has_only_program_triggers(const Db& db);

}  // namespace talmora
