#include "migrations.hpp"

#include <array>

namespace talmora {

namespace {

// Append new entries at the end; see the header for the rules.
constexpr std::array<Migration, 1> kMigrations{{
    {2, "Einstellungen des Programms (nicht eines Vereins): gewählter Verein, Farbschema",
     "CREATE TABLE IF NOT EXISTS app_preferences (\n"
     "    key TEXT PRIMARY KEY NOT NULL,\n"
     "    value TEXT NOT NULL\n"
     ");"},
}};

}  // namespace

std::span<const Migration> migrations() {
  return kMigrations;
}

int latest_schema_version() {
  return kMigrations.empty() ? 1 : kMigrations.back().version;
}

}  // namespace talmora
