// A table's record, declared once: the ordered fields of the JSON record a command returns, each
// with its SQL column, its JSON name, its type and whether a caller may set it on create
// (insertable) or change it later (updatable).
//
// One description drives the SELECT list and the record's field names (column_list_of,
// json_names_of, both known at compile time), the INSERT (insert_record), the partial update
// (PartialUpdate::updatable) and the list of records the interface's types are checked against
// (describe_json). Column names come from the description, never from the caller.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/args.hpp"
#include "core/json.hpp"
#include "core/sqlite.hpp"

namespace talmora {

// integer32: an integer the caller must give within 32 bits (flags, counts); the record and the
// interface see both integer kinds as "integer".
enum class FieldType { text, integer, integer32 };

// How a create command fills a field.
enum class OnInsert {
  computed,  // the command's own value (id, time stamps) or the column's default
  optional,  // the caller's value, NULL (or `fallback`) when absent
  required,  // the caller's value; absent, the decoder's error
};

struct FieldDescription {
  std::string_view name;    // the field as the code calls it
  std::string_view column;  // the SQL column
  std::string_view json;    // the key in the JSON record
  FieldType type;
  OnInsert on_insert;
  bool updatable;                  // may be changed by a partial update
  bool nullable = true;            // NULL may be stored (the record then holds null)
  std::string_view fallback = {};  // an optional field left out on create stores this (as a number
                                   // for integer fields)
  // A field of a joined row (a member's name beside a fee item): `column` is its SQL expression
  // over the joined tables' aliases. Always computed and never updatable; the INSERT and the
  // partial update leave it out.
  bool joined = false;
};

using RecordDescription = std::span<const FieldDescription>;

// The description's field called `name`; a name it does not hold does not compile where the
// call is constant-evaluated, and throws otherwise.
constexpr const FieldDescription& field_named(RecordDescription fields, std::string_view name) {
  for (const auto& f : fields) {
    if (f.name == name) return f;
  }
  throw std::out_of_range("no such field");
}

constexpr bool has_field(RecordDescription fields, std::string_view name) {
  for (const auto& f : fields) {
    if (f.name == name) return true;
  }
  return false;
}

namespace record_detail {

constexpr size_t column_list_length(RecordDescription fields) {
  size_t n = 0;
  for (const auto& f : fields) n += f.column.size() + 2;
  return n == 0 ? 0 : n - 2;
}

template <const auto& Fields>
inline constexpr auto column_chars = [] {
  std::array<char, column_list_length(Fields) + 1> out{};
  size_t at = 0;
  for (const FieldDescription& f : Fields) {
    if (at > 0) {
      out[at++] = ',';
      out[at++] = ' ';
    }
    for (char c : f.column) out[at++] = c;
  }
  return out;
}();

constexpr size_t qualified_list_length(RecordDescription fields, std::string_view alias) {
  size_t n = 0;
  for (const auto& f : fields) n += (f.joined ? 0 : alias.size() + 1) + f.column.size() + 2;
  return n == 0 ? 0 : n - 2;
}

template <const auto& Fields, const auto& Alias>
inline constexpr auto qualified_chars = [] {
  constexpr std::string_view alias{Alias};
  std::array<char, qualified_list_length(Fields, alias) + 1> out{};
  size_t at = 0;
  for (const FieldDescription& f : Fields) {
    if (at > 0) {
      out[at++] = ',';
      out[at++] = ' ';
    }
    if (!f.joined) {
      for (char c : alias) out[at++] = c;
      out[at++] = '.';
    }
    for (char c : f.column) out[at++] = c;
  }
  return out;
}();

}  // namespace record_detail

// "col1, col2, …" in field order: the SELECT list of whole records.
template <const auto& Fields>
inline constexpr std::string_view column_list_of{record_detail::column_chars<Fields>.data(),
                                                 record_detail::column_chars<Fields>.size() - 1};

// "a.col1, a.col2, <joined expression>, …" in field order: the SELECT list of a record read with
// joined rows, its own table under `Alias` (a char array such as "mf").
template <const auto& Fields, const auto& Alias>
inline constexpr std::string_view qualified_column_list_of{
    record_detail::qualified_chars<Fields, Alias>.data(),
    record_detail::qualified_chars<Fields, Alias>.size() - 1};

// The JSON names in field order: the field list of the JSON writer.
template <const auto& Fields>
inline constexpr auto json_names_of = [] {
  std::array<std::string_view, std::size(Fields)> out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = Fields[i].json;
  return out;
}();

// A value the command sets itself, by column.
using ComputedValue = std::pair<std::string_view, SqlValue>;

// The INSERT of one record: computed fields take their value from `computed` (or the column's
// default when not listed there), insertable ones from `given` by their JSON name, in field
// order. An insertable field listed in `computed` takes the command's value instead (the
// caller's value cleaned, e.g. an empty link as NULL). Returns the number of inserted rows.
int64_t insert_record(const Db& db, std::string_view table, RecordDescription fields,
                      const Record& given, std::span<const ComputedValue> computed);

// The caller's value of a field by its JSON name and type; nullopt when absent or null. A value
// of the wrong type is the decoder's error.
std::optional<SqlValue> given_value(const Record& given, const FieldDescription& field);

// The description as the interface's check reads it: a list of
// {name, json, type, nullable, insertable, required, updatable}.
Json describe_json(RecordDescription fields);

}  // namespace talmora
