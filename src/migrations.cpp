#include "migrations.hpp"

#include <array>

namespace talmora {

namespace {

// Append new entries at the end; see the header for the rules.
constexpr std::array<Migration, 0> kMigrations{};

}  // namespace

std::span<const Migration> migrations() {
  return kMigrations;
}

int latest_schema_version() {
  return kMigrations.empty() ? 1 : kMigrations.back().version;
}

}  // namespace talmora
