// Every record description of the commands, by the name the interface's check uses
// (ui/src/api/records.json holds describe_json of each, written and compared by a test).
#pragma once

#include <span>
#include <string_view>

#include "core/record_description.hpp"

namespace talmora {

struct NamedRecord {
  std::string_view name;   // the key in records.json
  std::string_view table;  // the table the record is read from
  RecordDescription fields;
};

std::span<const NamedRecord> record_descriptions();

}  // namespace talmora
