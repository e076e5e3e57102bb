// Transactions for commands that write many rows or must be atomic.
//
// bulk_write: many single-row writes under one transaction, so the batch costs one disk sync. If a
//   write fails, the rows written before it are committed and the failure is passed on: the caller
//   sees the same "stop at the first failure, keep what was done" outcome as with one commit per
//   row, and the database never holds half a row.
// atomic: all or nothing; any failure rolls the whole unit back.
#pragma once

#include <utility>

#include "core/sqlite.hpp"

namespace talmora {

template <typename Body>
auto bulk_write(const Db& db, Body&& body) {
  db.exec("BEGIN IMMEDIATE");
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      db.exec("COMMIT");
    } else {
      auto result = body();
      db.exec("COMMIT");
      return result;
    }
  } catch (...) {
    // Some failures (disk full, I/O) end the transaction inside SQLite already.
    if (db.in_transaction()) {
      try {
        db.exec("COMMIT");
      } catch (...) {
        db.exec("ROLLBACK");
      }
    }
    throw;
  }
}

template <typename Body>
auto atomic(const Db& db, Body&& body) {
  db.exec("BEGIN IMMEDIATE");
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      db.exec("COMMIT");
    } else {
      auto result = body();
      db.exec("COMMIT");
      return result;
    }
  } catch (...) {
    if (db.in_transaction()) db.exec("ROLLBACK");
    throw;
  }
}

}  // namespace talmora
