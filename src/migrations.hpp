// The one ordered list of schema migrations after version 1.
//
// Version 1 is the schema script (schema.cpp). Every later change of the layout is one entry
// here, with the version it brings the file to; versions count up by one, without gaps. A
// migration runs inside its own transaction together with the row that records its version in
// schema_version, so a file is always at exactly one version: a failure (or a killed process)
// leaves the version before it, whole.
//
// Migrations run at every start and on a restored backup's staged copy before it is compared with
// the program's schema. A file recorded at a version above latest_schema_version() was written by
// a newer Talmora and is never opened for writing or restored.
//
// Adding one: append an entry with the next version, in SQL that holds on a file made by the
// schema script plus every earlier entry (ALTER TABLE ... ADD COLUMN, CREATE TABLE, data
// statements); never edit an entry that has shipped. The program's schema, as restore compares
// it, is built the same way, so a new database and a migrated one always match.
#pragma once

#include <span>
#include <string_view>

#include "core/sqlite.hpp"

namespace talmora {

struct Migration {
  int version;            // the version the file is at after this entry
  std::string_view what;  // one line: what it adds, for tests and error texts
  std::string_view sql;   // a batch of statements without parameters
};

std::span<const Migration> migrations();

// The version a file is at once every migration has run.
int latest_schema_version();

}  // namespace talmora
