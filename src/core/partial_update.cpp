/*
 * Collects column and value pairs for one row's UPDATE, then runs it. The adders read fields from
 * the shared record and append to two parallel lists, so columns_[i] always pairs with values_[i].
 * run turns the lists into one statement with positional parameters.
 */
#include "core/partial_update.hpp"

namespace talmora {

PartialUpdate& PartialUpdate::text(std::initializer_list<std::string_view> fields) {
  for (auto f : fields) {
    // Absent or null fields give nullopt and are skipped, so those columns keep their stored
    // values.
    if (auto v = data_.opt_str(f)) set(f, *v);
  }
  return *this;
}

PartialUpdate& PartialUpdate::i32(std::initializer_list<std::string_view> fields) {
  for (auto f : fields) {
    if (auto v = data_.opt_i32(f)) set(f, int64_t{*v});
  }
  return *this;
}

PartialUpdate& PartialUpdate::i64(std::initializer_list<std::string_view> fields) {
  for (auto f : fields) {
    if (auto v = data_.opt_i64(f)) set(f, *v);
  }
  return *this;
}

PartialUpdate& PartialUpdate::updatable(RecordDescription fields) {
  for (const FieldDescription& f : fields) {
    if (!f.updatable) continue;
    if (f.type == FieldType::integer) {
      if (auto v = data_.opt_i64(f.json)) set(f.column, *v);
    } else if (f.type == FieldType::integer32) {
      if (auto v = data_.opt_i32(f.json)) set(f.column, int64_t{*v});
    } else if (auto v = data_.opt_str(f.json)) {
      set(f.column, *v);
    }
  }
  return *this;
}

PartialUpdate& PartialUpdate::set(std::string_view column, SqlValue value) {
  columns_.emplace_back(column);
  values_.push_back(std::move(value));
  return *this;
}

int64_t PartialUpdate::run(const Db& db, std::string_view table, const std::string& id,
                           const std::optional<std::string>& updated_at) const {
  if (columns_.empty()) return 0;
  std::string sql = "UPDATE " + std::string(table) + " SET ";
  // Parameters follow the placeholders' order: the values, then updated_at, then the id. For
  // columns name and city this gives name = ?, city = ?, updated_at = ? WHERE id = ?.
  std::vector<SqlValue> params = values_;
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += columns_[i] + " = ?";
  }
  if (updated_at) {
    sql += ", updated_at = ?";
    params.emplace_back(*updated_at);
  }
  sql += " WHERE id = ?";
  params.emplace_back(id);
  return db.execute(sql, params);
}

}  // namespace talmora
