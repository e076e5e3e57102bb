/*
 * Turns one command's JSON argument object into typed C++ values, throwing CommandError of kind
 * invalid_args on the first value that does not fit. Args and Record follow the same pattern.
 * find() treats a missing key and a JSON null alike as absent. require() accepts null as present,
 * so that the type check refuses it. Each typed getter runs a check_* helper that returns an empty
 * text on success or a reason, which fail() wraps in the frame's message. Both classes keep only a
 * reference to the JSON, so the parsed object must outlive them and every Record taken from them.
 */
#include "core/args.hpp"

#include <limits>

#include "core/error.hpp"
#include "core/json_limits.hpp"

namespace talmora {

namespace decode {

// Names the kind of a JSON value in type-mismatch reasons; numbers keep their text, so 1.5 gives
// "floating point `1.5`" and the caller sees which value was refused.
std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string:
      // The caller's text, shortened: a megabyte string would otherwise come back whole.
      return "string " + Json(cut_for_message(v.get_ref<const std::string&>(), 100))
                             .dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    // Remaining JSON kinds are not named one by one and get this neutral word.
    default:
      return "value";
  }
}

}  // namespace decode

namespace {

using decode::describe;

// Throws the frame's error text for argument `key` of `command`.
[[noreturn]] void fail(std::string_view command, std::string_view key, const std::string& reason) {
  // Example: key "year" of command "list_fees" given the string "2024" and refused gives: invalid
  // args `year` for command `list_fees`: invalid type: string "2024", expected i32.
  throw CommandError("invalid args `" + std::string(key) + "` for command `" +
                         std::string(command) + "`: " + reason,
                     ErrorKind::invalid_args);
}

// Arguments and fields that name a file: "path", "backupPath", "output_path", ...
bool names_a_path(std::string_view key) {
  // The size test lets "path" itself count; "backupPath" and "output_path" match, while "pathname"
  // does not.
  return key.size() >= 4 && (key.ends_with("path") || key.ends_with("Path"));
}

// Returns a reason text when `v` is not of the wanted kind, else an empty string. A file name
// with a NUL character is refused here, for every command: the system would read the name only
// up to the NUL and write to another file than the one reported.
std::string check_string(const Json& v, std::string_view key) {
  // The type is checked first, so a non-string never reaches the NUL search; the NUL test runs
  // only for keys that names_a_path() accepts, so other texts may hold NUL characters.
  if (!v.is_string()) return "invalid type: " + describe(v) + ", expected a string";
  if (names_a_path(key) && v.get_ref<const std::string&>().find('\0') != std::string::npos) {
    return "Ungültiger Dateipfad (enthält ein NUL-Zeichen)";
  }
  return "";
}

// Writes to *out only on success. Example for i32: 3000000000 arrives as an unsigned JSON number
// above 2147483647 and is refused with "invalid value: integer `3000000000`, expected i32"; -5
// takes the signed branch and is kept.
template <typename T>
std::string check_int(const Json& v, const char* name, T* out) {
  // Unsigned values are tested first: the JSON library also counts them as integers, and one above
  // the int64 maximum read through get<int64_t>() would wrap around.
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
      return "invalid value: integer `" + v.dump() + "`, expected " + name;
    }
    *out = static_cast<T>(u);
    return "";
  }
  if (v.is_number_integer()) {
    auto i = v.get<int64_t>();
    if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        i > static_cast<int64_t>(std::numeric_limits<T>::max())) {
      return "invalid value: integer `" + v.dump() + "`, expected " + name;
    }
    *out = static_cast<T>(i);
    return "";
  }
  // Floats, including whole ones written as 2.0, strings and every other kind end here.
  return "invalid type: " + describe(v) + ", expected " + name;
}

std::string check_bool(const Json& v) {
  return v.is_boolean() ? "" : "invalid type: " + describe(v) + ", expected a boolean";
}

std::string check_str_list(const Json& v, std::vector<std::string>* out) {
  // Stops at the first element that is not a string; items pushed before it stay in *out, but
  // every caller shown then throws.
  if (!v.is_array()) return "invalid type: " + describe(v) + ", expected a sequence";
  out->reserve(v.size());
  for (const auto& item : v) {
    if (!item.is_string()) return "invalid type: " + describe(item) + ", expected a string";
    out->push_back(item.get<std::string>());
  }
  return "";
}

// Returns a pointer into `obj`, valid as long as `obj` lives; a missing key gives nullptr, while a
// key holding null gives a pointer to that null.
const Json* find_in(const Json& obj, std::string_view key) {
  auto it = obj.find(std::string(key));
  if (it == obj.end()) return nullptr;
  return &*it;
}

}  // namespace

Args::Args(std::string_view command, const Json& object) : command_(command), object_(object) {}

// The optional getters use this, so {"x": null} and {} both yield nullopt.
const Json* Args::find(std::string_view key) const {
  const Json* v = find_in(object_, key);
  return (v && !v->is_null()) ? v : nullptr;
}

// Only a missing key fails here; a null value is returned and then refused by the type check, e.g.
// "invalid type: null, expected a string".
const Json& Args::require(std::string_view key) const {
  const Json* v = find_in(object_, key);
  if (v == nullptr) {
    fail(command_, key, "command " + command_ + " missing required key " + std::string(key));
  }
  return *v;
}

std::string Args::str(std::string_view key) const {
  const Json& v = require(key);
  if (auto r = check_string(v, key); !r.empty()) fail(command_, key, r);
  return v.get<std::string>();
}

std::optional<std::string> Args::opt_str(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (auto r = check_string(*v, key); !r.empty()) fail(command_, key, r);
  return v->get<std::string>();
}

int32_t Args::i32(std::string_view key) const {
  int32_t out = 0;
  if (auto r = check_int(require(key), "i32", &out); !r.empty()) fail(command_, key, r);
  return out;
}

std::optional<int32_t> Args::opt_i32(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  int32_t out = 0;
  if (auto r = check_int(*v, "i32", &out); !r.empty()) fail(command_, key, r);
  return out;
}

int64_t Args::i64(std::string_view key) const {
  int64_t out = 0;
  if (auto r = check_int(require(key), "i64", &out); !r.empty()) fail(command_, key, r);
  return out;
}

std::optional<int64_t> Args::opt_i64(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  int64_t out = 0;
  if (auto r = check_int(*v, "i64", &out); !r.empty()) fail(command_, key, r);
  return out;
}

bool Args::boolean(std::string_view key) const {
  const Json& v = require(key);
  if (auto r = check_bool(v); !r.empty()) fail(command_, key, r);
  return v.get<bool>();
}

std::optional<bool> Args::opt_bool(std::string_view key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (auto r = check_bool(*v); !r.empty()) fail(command_, key, r);
  return v->get<bool>();
}

std::vector<std::string> Args::str_list(std::string_view key) const {
  std::vector<std::string> out;
  if (auto r = check_str_list(require(key), &out); !r.empty()) fail(command_, key, r);
  return out;
}

// The Record keeps the command name and this argument key, so its field errors name the argument.
Record Args::record(std::string_view key) const {
  const Json& v = require(key);
  if (!v.is_object()) fail(command_, key, "invalid type: " + describe(v) + ", expected a map");
  return Record(command_, key, v);
}

std::vector<Record> Args::record_list(std::string_view key) const {
  // null is present but no list: refused here like any other non-list, never read as absent.
  return records_of(key, require(key));
}

// Unlike record_list(), null here counts as absent and gives nullopt.
std::optional<std::vector<Record>> Args::opt_record_list(std::string_view key) const {
  const Json* found = find(key);
  if (found == nullptr) return std::nullopt;
  return records_of(key, *found);
}

// Every element must be a map; the first one that is not aborts the whole list, and the error
// names the argument key but not the element's position.
std::vector<Record> Args::records_of(std::string_view key, const Json& v) const {
  if (!v.is_array()) {
    fail(command_, key, "invalid type: " + describe(v) + ", expected a sequence");
  }
  std::vector<Record> out;
  for (const auto& item : v) {
    if (!item.is_object()) {
      fail(command_, key, "invalid type: " + describe(item) + ", expected a map");
    }
    out.emplace_back(command_, key, item);
  }
  return out;
}

Record::Record(std::string_view command, std::string_view arg_key, const Json& object)
    : command_(command), arg_key_(arg_key), object_(object) {}

const Json* Record::find(std::string_view field) const {
  const Json* v = find_in(object_, field);
  return (v && !v->is_null()) ? v : nullptr;
}

// Example: argument "member" without field "iban" fails with "invalid args `member` for command
// ...: missing field `iban`".
const Json& Record::require(std::string_view field) const {
  const Json* v = find_in(object_, field);
  if (v == nullptr) fail(command_, arg_key_, "missing field `" + std::string(field) + "`");
  return *v;
}

// False both for a missing field and for one set to null.
bool Record::has(std::string_view field) const {
  return find(field) != nullptr;
}

// The field name, not the argument key, decides whether the NUL check applies.
std::string Record::str(std::string_view field) const {
  const Json& v = require(field);
  if (auto r = check_string(v, field); !r.empty()) fail(command_, arg_key_, r);
  return v.get<std::string>();
}

std::optional<std::string> Record::opt_str(std::string_view field) const {
  const Json* v = find(field);
  if (!v) return std::nullopt;
  if (auto r = check_string(*v, field); !r.empty()) fail(command_, arg_key_, r);
  return v->get<std::string>();
}

int32_t Record::i32(std::string_view field) const {
  int32_t out = 0;
  if (auto r = check_int(require(field), "i32", &out); !r.empty()) fail(command_, arg_key_, r);
  return out;
}

std::optional<int32_t> Record::opt_i32(std::string_view field) const {
  const Json* v = find(field);
  if (!v) return std::nullopt;
  int32_t out = 0;
  if (auto r = check_int(*v, "i32", &out); !r.empty()) fail(command_, arg_key_, r);
  return out;
}

int64_t Record::i64(std::string_view field) const {
  int64_t out = 0;
  if (auto r = check_int(require(field), "i64", &out); !r.empty()) fail(command_, arg_key_, r);
  return out;
}

std::optional<int64_t> Record::opt_i64(std::string_view field) const {
  const Json* v = find(field);
  if (!v) return std::nullopt;
  int64_t out = 0;
  if (auto r = check_int(*v, "i64", &out); !r.empty()) fail(command_, arg_key_, r);
  return out;
}

bool Record::boolean(std::string_view field) const {
  const Json& v = require(field);
  if (auto r = check_bool(v); !r.empty()) fail(command_, arg_key_, r);
  return v.get<bool>();
}

std::optional<bool> Record::opt_bool(std::string_view field) const {
  const Json* v = find(field);
  if (!v) return std::nullopt;
  if (auto r = check_bool(*v); !r.empty()) fail(command_, arg_key_, r);
  return v->get<bool>();
}

std::vector<std::string> Record::str_list(std::string_view field) const {
  std::vector<std::string> out;
  if (auto r = check_str_list(require(field), &out); !r.empty()) fail(command_, arg_key_, r);
  return out;
}

std::optional<std::vector<std::string>> Record::opt_str_list(std::string_view field) const {
  const Json* v = find(field);
  if (!v) return std::nullopt;
  std::vector<std::string> out;
  if (auto r = check_str_list(*v, &out); !r.empty()) fail(command_, arg_key_, r);
  return out;
}

}  // namespace talmora
