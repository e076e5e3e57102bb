// Partial updates of one row by id.
//
// Fields are added in the command's fixed order; only given (present, non-null) fields take part.
// run() executes "UPDATE <table> SET f1 = ?, f2 = ?, updated_at = ? WHERE id = ?" when at least
// one field was given and does nothing otherwise, so an empty update leaves updated_at alone.
// Column names come from the command's own code, never from the caller.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/args.hpp"
#include "core/record_description.hpp"
#include "core/sqlite.hpp"

namespace talmora {

class PartialUpdate {
 public:
  explicit PartialUpdate(const Record& data) : data_(data) {}

  // Text fields, each column named like its record field.
  PartialUpdate& text(std::initializer_list<std::string_view> fields);
  // 32-bit integer fields.
  PartialUpdate& i32(std::initializer_list<std::string_view> fields);
  // 64-bit integer fields.
  PartialUpdate& i64(std::initializer_list<std::string_view> fields);
  // Every field the description marks updatable, by its JSON name into its column.
  PartialUpdate& updatable(RecordDescription fields);
  // A value the command computed itself.
  PartialUpdate& set(std::string_view column, SqlValue value);

  bool empty() const { return columns_.empty(); }

  // Returns the number of changed rows (0 also when nothing was given).
  int64_t run(const Db& db, std::string_view table, const std::string& id,
              const std::optional<std::string>& updated_at) const;

 private:
  const Record& data_;
  std::vector<std::string> columns_;
  std::vector<SqlValue> values_;
};

}  // namespace talmora
