#include "core/sqlite.hpp"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "core/error.hpp"
#include "platform/memory.hpp"

namespace talmora {

namespace {

// From this size on, a list's text is worth asking huge pages for (a few of them hold it).
constexpr size_t kHugePageWorthy = size_t{4} << 20;
// Room kept free ahead of the next record; a longer record still fits (the string grows itself).
constexpr size_t kRecordRoom = size_t{16} << 10;

// Makes room for at least `capacity` bytes, as huge pages once that is large: a fresh buffer is
// faulted in page by page, and in 4 KB pages the faults cost more than writing the text.
void reserve_text(std::string& text, size_t capacity) {
  text.reserve(capacity);
  if (text.capacity() >= kHugePageWorthy) platform::prefer_huge_pages(text.data(), text.capacity());
}

[[noreturn]] void fail(sqlite3* db) {
  throw CommandError(sqlite3_errmsg(db), sqlite_error_kind(sqlite3_extended_errcode(db)));
}

}  // namespace

ErrorKind sqlite_error_kind(int code) {
  if (code == SQLITE_CONSTRAINT_FOREIGNKEY) return ErrorKind::in_use;
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ErrorKind::busy;
    case SQLITE_READONLY:
      return ErrorKind::read_only;
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_PERM:
      return ErrorKind::io;
    default:
      return ErrorKind::general;
  }
}

Stmt::Stmt(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    fail(db);
  }
  // An empty or comment-only text gives no statement; treat it as a programming error.
  if (stmt_ == nullptr) throw CommandError("empty SQL statement");
}

Stmt::Stmt(Stmt&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
  other.stmt_ = nullptr;
}

Stmt::~Stmt() {
  sqlite3_finalize(stmt_);
}

void Stmt::bind(int index, const SqlValue& value) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::monostate>(value)) {
    rc = sqlite3_bind_null(stmt_, index);
  } else if (auto* i = std::get_if<int64_t>(&value)) {
    rc = sqlite3_bind_int64(stmt_, index, *i);
  } else if (auto* d = std::get_if<double>(&value)) {
    rc = sqlite3_bind_double(stmt_, index, *d);
  } else {
    const auto& s = std::get<std::string>(value);
    rc = sqlite3_bind_text64(stmt_, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  if (rc != SQLITE_OK) fail(db_);
}

void Stmt::bind_all(std::span<const SqlValue> values) {
  int index = 1;
  for (const auto& v : values) bind(index++, v);
}

bool Stmt::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Keep the message and its code before the reset can replace them.
  std::string msg = sqlite3_errmsg(db_);
  ErrorKind kind = sqlite_error_kind(sqlite3_extended_errcode(db_));
  sqlite3_reset(stmt_);
  throw CommandError(msg, kind);
}

int64_t Stmt::run() {
  while (step()) {
  }
  return sqlite3_changes64(db_);
}

void Stmt::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::string Stmt::text(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  if (p == nullptr) return {};
  return std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::optional<std::string> Stmt::opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return text(col);
}

Json Stmt::value(int col) const {
  switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_NULL:
      return nullptr;
    case SQLITE_INTEGER:
      return int64(col);
    case SQLITE_FLOAT:
      return real(col);
    default:
      return text(col);
  }
}

Json row_record(const Stmt& stmt, std::span<const std::string_view> fields) {
  assert(static_cast<int>(fields.size()) == stmt.columns());
  Json rec = Json::object();
  for (size_t i = 0; i < fields.size(); ++i) {
    rec[std::string(fields[i])] = stmt.value(static_cast<int>(i));
  }
  return rec;
}

void Db::exec(std::string_view sql) const {
  std::string text(sql);
  char* err = nullptr;
  if (sqlite3_exec(conn_, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(conn_);
    sqlite3_free(err);
    throw CommandError(msg, sqlite_error_kind(sqlite3_extended_errcode(conn_)));
  }
}

int64_t Db::execute(std::string_view sql, std::initializer_list<SqlValue> params) const {
  return execute(sql, std::span<const SqlValue>(params.begin(), params.size()));
}

int64_t Db::execute(std::string_view sql, std::span<const SqlValue> params) const {
  Stmt st(conn_, sql);
  st.bind_all(params);
  return st.run();
}

Json Db::query_records(std::string_view sql, std::span<const std::string_view> fields,
                       std::initializer_list<SqlValue> params) const {
  return query_records(sql, fields, std::span<const SqlValue>(params.begin(), params.size()));
}

Json Db::query_records(std::string_view sql, std::span<const std::string_view> fields,
                       std::span<const SqlValue> params) const {
  Stmt st(conn_, sql);
  st.bind_all(params);
  Json list = Json::array();
  while (st.step()) list.push_back(row_record(st, fields));
  return list;
}

JsonText Db::records_json(std::string_view sql, std::span<const std::string_view> fields,
                          std::initializer_list<SqlValue> params) const {
  return records_json(sql, fields, std::span<const SqlValue>(params.begin(), params.size()));
}

JsonText Db::records_json(std::string_view sql, std::span<const std::string_view> fields,
                          std::span<const SqlValue> params) const {
  Stmt st(conn_, sql);
  st.bind_all(params);
  assert(static_cast<int>(fields.size()) == st.columns());
  // Each field's `,"name":` written once; the first record field goes without its comma.
  std::vector<std::string> keys;
  keys.reserve(fields.size());
  for (auto field : fields) {
    std::string key = ",";
    append_json_string(key, field);
    key += ':';
    keys.push_back(std::move(key));
  }
  // Large lists are asked for again and again (each search, each reload). The text's size last
  // time for the same record shape is room enough to start with, which spares the copies and
  // fresh pages of growing a string of tens of megabytes step by step.
  thread_local std::unordered_map<const std::string_view*, size_t> last_size;
  size_t& hint = last_size[fields.data()];
  // Without one (the first list of its shape in this process, as in every `talmora call`), the
  // text grows by doubling, each step asked as huge pages once it is large.
  JsonText out;
  reserve_text(out.text, std::max(hint + hint / 8, kRecordRoom * 4));
  out.text = "[";
  bool first_row = true;
  while (st.step()) {
    if (out.text.capacity() - out.text.size() < kRecordRoom)
      reserve_text(out.text, out.text.capacity() * 2);
    out.text += first_row ? "{" : ",{";
    first_row = false;
    for (size_t i = 0; i < fields.size(); ++i) {
      out.text.append(keys[i], i == 0 ? 1 : 0);
      append_column_json(out.text, st, static_cast<int>(i));
    }
    out.text += '}';
  }
  out.text += ']';
  hint = out.text.size();
  return out;
}

void append_column_json(std::string& out, const Stmt& stmt, int col) {
  sqlite3_stmt* raw = stmt.raw();
  switch (sqlite3_column_type(raw, col)) {
    case SQLITE_NULL:
      out += "null";
      break;
    case SQLITE_INTEGER:
      append_json_int(out, sqlite3_column_int64(raw, col));
      break;
    case SQLITE_FLOAT:
      append_json_double(out, sqlite3_column_double(raw, col));
      break;
    default: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(raw, col));
      auto size = static_cast<size_t>(sqlite3_column_bytes(raw, col));
      append_json_string(out, p == nullptr ? std::string_view() : std::string_view(p, size));
    }
  }
}

Json Db::query_record(std::string_view sql, std::span<const std::string_view> fields,
                      std::initializer_list<SqlValue> params) const {
  Stmt st(conn_, sql);
  st.bind_all(std::span<const SqlValue>(params.begin(), params.size()));
  if (!st.step()) throw CommandError(kNoRows, ErrorKind::not_found);
  return row_record(st, fields);
}

int64_t Db::query_int(std::string_view sql, std::initializer_list<SqlValue> params) const {
  Stmt st(conn_, sql);
  st.bind_all(std::span<const SqlValue>(params.begin(), params.size()));
  if (!st.step()) throw CommandError(kNoRows, ErrorKind::not_found);
  return st.int64(0);
}

std::optional<std::string> Db::query_opt_text(std::string_view sql,
                                              std::initializer_list<SqlValue> params) const {
  Stmt st(conn_, sql);
  st.bind_all(std::span<const SqlValue>(params.begin(), params.size()));
  if (!st.step()) return std::nullopt;
  return st.opt_text(0);
}

}  // namespace talmora
