// The database layout of fennick.db and its versioning rule.
//
// Version 1 is the only schema version. The script is idempotent (IF NOT EXISTS, OR IGNORE), so it
// may run over a file that already holds some of the tables: only what is missing is created.
#pragma once

#include <string_view>

#include "core/sqlite.hpp"

namespace talmora {

extern const std::string_view kSchemaScript;
// Indexes created after the schema script on every start (IF NOT EXISTS); part of the program's
// schema as has_program_schema() compares it.
extern const std::string_view kIndexScript;

// The highest recorded schema version; 0 when the table is missing or unreadable.
int schema_version(const Db& db);

// Runs the schema script when the stored version is 0 or less, then the index script unless the
// file is open read-only. Throws CommandError on failure.
void migrate(const Db& db);

// True when the database holds exactly the tables, columns, constraints and indexes the schema
// and index scripts create, and nothing of its own: no further table, no view, no trigger.
// Statements are compared as written, ignoring white space, comments, letter case and identifier
// quotes, so a file written by another build of the script still matches. SQLite's statistics
// tables are allowed (ANALYZE may have run on the file).
bool has_program_schema(const Db& db);

}  // namespace talmora
