// Thin RAII layer over the SQLite C API.
//
// Statements bind positional parameters only; values from callers are never spliced into SQL text.
// Every failure throws CommandError carrying SQLite's own message ("FOREIGN KEY constraint failed",
// "UNIQUE constraint failed: settings.club_id, settings.key", ...), which is what callers see.
// The failure's kind follows SQLite's result code (sqlite_error_kind); a lookup that finds no row
// fails with kNoRows and ErrorKind::not_found.
// Rows map to records column by column: NULL -> null, INTEGER -> number, REAL -> number,
// TEXT/BLOB -> string.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/json_writer.hpp"

namespace talmora {

// One value bound to a statement parameter. monostate binds NULL.
using SqlValue = std::variant<std::monostate, int64_t, double, std::string>;

inline SqlValue sql_opt(const std::optional<std::string>& v) {
  return v ? SqlValue(*v) : SqlValue();
}
inline SqlValue sql_opt(const std::optional<int64_t>& v) {
  return v ? SqlValue(*v) : SqlValue();
}
inline SqlValue sql_opt(const std::optional<int32_t>& v) {
  return v ? SqlValue(int64_t{*v}) : SqlValue();
}

class Stmt {
 public:
  Stmt(sqlite3* db, std::string_view sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  Stmt(Stmt&& other) noexcept;
  Stmt& operator=(Stmt&&) = delete;

  // Binds parameter `index` (1-based).
  void bind(int index, const SqlValue& value);
  void bind_all(std::span<const SqlValue> values);

  // Steps once; true while a row is available. Throws on failure.
  bool step();
  // Runs a statement that returns no rows; returns sqlite3_changes().
  int64_t run();
  // Resets for another run and clears every binding: bind all parameters again.
  void reset();

  int columns() const { return sqlite3_column_count(stmt_); }
  bool is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  int64_t int64(int col) const { return sqlite3_column_int64(stmt_, col); }
  double real(int col) const { return sqlite3_column_double(stmt_, col); }
  std::string text(int col) const;
  std::optional<std::string> opt_text(int col) const;
  // The column as JSON by its storage class.
  Json value(int col) const;

  sqlite3_stmt* raw() const { return stmt_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Non-owning handle with the query helpers every command uses.
class Db {
 public:
  explicit Db(sqlite3* conn) : conn_(conn) {}
  sqlite3* raw() const { return conn_; }

  // Runs a batch of statements without parameters.
  void exec(std::string_view sql) const;
  Stmt prepare(std::string_view sql) const { return Stmt(conn_, sql); }

  // Runs one statement that returns no rows; returns the number of changed rows.
  int64_t execute(std::string_view sql, std::initializer_list<SqlValue> params = {}) const;
  int64_t execute(std::string_view sql, std::span<const SqlValue> params) const;

  // All rows as records with the given field names, mapped by position.
  Json query_records(std::string_view sql, std::span<const std::string_view> fields,
                     std::initializer_list<SqlValue> params = {}) const;
  Json query_records(std::string_view sql, std::span<const std::string_view> fields,
                     std::span<const SqlValue> params) const;
  // The same records written as JSON text as the rows are stepped: what list commands return.
  JsonText records_json(std::string_view sql, std::span<const std::string_view> fields,
                        std::initializer_list<SqlValue> params = {}) const;
  JsonText records_json(std::string_view sql, std::span<const std::string_view> fields,
                        std::span<const SqlValue> params) const;
  // The first row as a record; "Query returned no rows" when there is none.
  Json query_record(std::string_view sql, std::span<const std::string_view> fields,
                    std::initializer_list<SqlValue> params = {}) const;

  // The first column of the first row as an integer; "Query returned no rows" when there is none.
  int64_t query_int(std::string_view sql, std::initializer_list<SqlValue> params = {}) const;
  // The first column of the first row; nullopt when no row or NULL.
  std::optional<std::string> query_opt_text(std::string_view sql,
                                            std::initializer_list<SqlValue> params = {}) const;

  bool in_transaction() const { return sqlite3_get_autocommit(conn_) == 0; }

 private:
  sqlite3* conn_;
};

// Maps the current row of `stmt` to a record with `fields` (one per column, in order).
Json row_record(const Stmt& stmt, std::span<const std::string_view> fields);

// Appends the column as JSON text by its storage class, exactly as value() would be written.
void append_column_json(std::string& out, const Stmt& stmt, int col);

// The text every single-row lookup fails with when nothing matches.
inline constexpr const char* kNoRows = "Query returned no rows";

// The kind of a failure with SQLite's (extended) result code: a foreign key still pointing at a
// record is in_use, a held database busy, a read-only one read_only, disk and file failures io.
ErrorKind sqlite_error_kind(int code);

}  // namespace talmora
