// Transactions for commands that write many rows or must be atomic.
//
// bulk_write: many single-row writes under one transaction, so the batch costs one disk sync. If a
//   write fails, the rows written before it are committed and the failure is passed on: the caller
//   sees the same "stop at the first failure, keep what was done" outcome as with one commit per
//   row, and the database never holds half a row.
// atomic: all or nothing; any failure rolls the whole unit back.
// StatementJournalInMemory: for the span of a bulk write of many single-row statements.
#pragma once

#include <type_traits>
#include <utility>

#include "core/sqlite.hpp"

namespace talmora {

namespace detail {

// Runs `body` inside BEGIN IMMEDIATE ... COMMIT; when it throws while the transaction is still
// open (some failures, such as a full disk, end it inside SQLite already), `on_failure` decides
// what becomes of the rows written so far, and the failure is passed on.
template <typename Body, typename OnFailure>
auto in_transaction(const Db& db, Body&& body, OnFailure&& on_failure) {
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
    if (db.in_transaction()) on_failure();
    throw;
  }
}

}  // namespace detail

template <typename Body>
auto bulk_write(const Db& db, Body&& body) {
  return detail::in_transaction(db, std::forward<Body>(body), [&db] {
    try {
      db.exec("COMMIT");
    } catch (...) {
      db.exec("ROLLBACK");
    }
  });
}

template <typename Body>
auto atomic(const Db& db, Body&& body) {
  return detail::in_transaction(db, std::forward<Body>(body), [&db] { db.exec("ROLLBACK"); });
}

// Keeps SQLite's temporary files in memory while it lives; set up outside any transaction.
//
// Inside a transaction, every row written by a statement that fires triggers is first copied
// into a statement journal, so that a failing statement undoes only itself. SQLite holds that
// journal in memory up to 64 KiB and otherwise writes it to a temporary file; once one statement
// has passed that size, every later statement of the connection writes its journal through that
// file, some twenty system calls a row. In memory, each journal is dropped when its statement
// ends, so it stays as small as one statement's pages. Only for single-row writes: a statement
// that changes thousands of rows would hold all its pages in memory.
class StatementJournalInMemory {
 public:
  explicit StatementJournalInMemory(const Db& db) : db_(db) {
    try {
      db_.exec("PRAGMA temp_store=MEMORY");
    } catch (...) {
      // Only about speed: where SQLite refuses the change, the journal stays a file.
    }
  }
  ~StatementJournalInMemory() {
    try {
      if (!db_.in_transaction()) db_.exec("PRAGMA temp_store=DEFAULT");
    } catch (...) {
      // The setting is only about speed; a failure to reset it harms no data.
    }
  }
  StatementJournalInMemory(const StatementJournalInMemory&) = delete;
  StatementJournalInMemory& operator=(const StatementJournalInMemory&) = delete;

 private:
  const Db& db_;
};

}  // namespace talmora
