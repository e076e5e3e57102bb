/*
 * Applies a record description at run time: it reads a caller's field by its type, builds one
 * INSERT and lists the fields for the interface check. insert_record walks the fields in order.
 * For each one it takes the command's computed value, else the caller's value, else a fallback,
 * else NULL.
 */
#include "core/record_description.hpp"

#include <algorithm>

namespace talmora {

std::optional<SqlValue> given_value(const Record& given, const FieldDescription& f) {
  switch (f.type) {
    case FieldType::integer:
      if (auto v = given.opt_i64(f.json)) return SqlValue{*v};
      return std::nullopt;
    case FieldType::integer32:
      if (auto v = given.opt_i32(f.json)) return SqlValue{int64_t{*v}};
      return std::nullopt;
    case FieldType::text:
      break;
  }
  if (auto v = given.opt_str(f.json)) return SqlValue{*v};
  return std::nullopt;
}

namespace {

// The decoder's own error for a required field the caller left out.
SqlValue required_value(const Record& given, const FieldDescription& f) {
  // The non-optional getters are used, so a missing or null required field fails with the
  // decoder's message.
  switch (f.type) {
    case FieldType::integer:
      return given.i64(f.json);
    case FieldType::integer32:
      return int64_t{given.i32(f.json)};
    case FieldType::text:
      break;
  }
  return given.str(f.json);
}

const char* type_name(FieldType t) {
  switch (t) {
    case FieldType::integer:
    case FieldType::integer32:
      return "integer";
    case FieldType::text:
      break;
  }
  return "text";
}

}  // namespace

int64_t insert_record(const Db& db, std::string_view table, RecordDescription fields,
                      const Record& given, std::span<const ComputedValue> computed) {
  std::string columns;
  std::string marks;
  std::vector<SqlValue> params;
  auto add = [&](std::string_view column, SqlValue value) {
    if (!params.empty()) {
      columns += ", ";
      marks += ", ";
    }
    columns += column;
    // Placeholders are numbered from the count of values already bound, so the third column gets
    // ?3.
    marks += "?" + std::to_string(params.size() + 1);
    params.push_back(std::move(value));
  };
  for (const FieldDescription& f : fields) {
    auto it = std::find_if(computed.begin(), computed.end(),
                           [&](const ComputedValue& c) { return c.first == f.column; });
    if (it != computed.end()) {
      add(f.column, it->second);
      continue;
    }
    // A computed field the command did not list is left out of the statement, so the column's
    // default applies.
    if (f.on_insert == OnInsert::computed) continue;
    if (f.on_insert == OnInsert::required) {
      add(f.column, required_value(given, f));
    } else if (auto v = given_value(given, f)) {
      add(f.column, std::move(*v));
    } else if (!f.fallback.empty() && f.type != FieldType::text) {
      add(f.column, int64_t{std::stoll(std::string(f.fallback))});
    } else if (!f.fallback.empty()) {
      add(f.column, std::string(f.fallback));
    } else {
      add(f.column, std::monostate{});
    }
  }
  // Example: an id listed in computed, a required name and an absent optional note give INSERT
  // INTO t (id, name, note) VALUES (?1, ?2, ?3), with note bound to NULL.
  return db.execute(
      "INSERT INTO " + std::string(table) + " (" + columns + ") VALUES (" + marks + ")", params);
}

Json describe_json(RecordDescription fields) {
  Json out = Json::array();
  for (const FieldDescription& f : fields) {
    out.push_back({{"name", f.name},
                   {"json", f.json},
                   {"type", type_name(f.type)},
                   {"nullable", f.nullable},
                   {"insertable", f.on_insert != OnInsert::computed},
                   {"required", f.on_insert == OnInsert::required},
                   {"updatable", f.updatable}});
  }
  return out;
}

}  // namespace talmora
