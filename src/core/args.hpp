// Decoding of command arguments: the one decoder, for the commands and for the shell's own
// plugin:* calls alike.
//
// Arguments arrive as one JSON object with camelCase keys; input records inside it have
// snake_case fields. Every decoding failure throws CommandError with the frame's text:
//   invalid args `<key>` for command `<name>`: <reason>
// where <reason> is "command <name> missing required key <key>" for a missing argument,
// "missing field `<field>`" for a missing record field, or a description of the type mismatch.
// null counts as absent for optional values; unknown keys are ignored. Integers must be whole
// JSON numbers within the declared width: fractions, strings and overflow are refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.hpp"

namespace talmora {

class Record;

class Args {
 public:
  Args(std::string_view command, const Json& object);

  std::string str(std::string_view key) const;
  std::optional<std::string> opt_str(std::string_view key) const;
  int32_t i32(std::string_view key) const;
  std::optional<int32_t> opt_i32(std::string_view key) const;
  int64_t i64(std::string_view key) const;
  std::optional<int64_t> opt_i64(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::optional<bool> opt_bool(std::string_view key) const;
  std::vector<std::string> str_list(std::string_view key) const;
  // A required input record.
  Record record(std::string_view key) const;
  // A required array of input records.
  std::vector<Record> record_list(std::string_view key) const;
  std::optional<std::vector<Record>> opt_record_list(std::string_view key) const;

  std::string_view command() const { return command_; }

 private:
  const Json* find(std::string_view key) const;
  const Json& require(std::string_view key) const;
  std::vector<Record> records_of(std::string_view key, const Json& list) const;

  std::string command_;
  const Json& object_;
};

// An input record (a ...Dto, MemberFilters, DateRange, ...). Field errors name the argument key.
class Record {
 public:
  Record(std::string_view command, std::string_view arg_key, const Json& object);

  std::string str(std::string_view field) const;
  std::optional<std::string> opt_str(std::string_view field) const;
  int32_t i32(std::string_view field) const;
  std::optional<int32_t> opt_i32(std::string_view field) const;
  int64_t i64(std::string_view field) const;
  std::optional<int64_t> opt_i64(std::string_view field) const;
  bool boolean(std::string_view field) const;
  std::optional<bool> opt_bool(std::string_view field) const;
  std::vector<std::string> str_list(std::string_view field) const;
  std::optional<std::vector<std::string>> opt_str_list(std::string_view field) const;
  bool has(std::string_view field) const;

 private:
  const Json* find(std::string_view field) const;
  const Json& require(std::string_view field) const;

  std::string command_;
  std::string arg_key_;
  const Json& object_;
};

// Value conversions shared by both classes; `fail` builds the full error text from a reason.
namespace decode {
std::string describe(const Json& v);  // "string \"2024\"", "floating point `1.5`", ...
}

}  // namespace talmora
