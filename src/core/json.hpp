// JSON types used across the back end.
//
// Records keep their declared field order, so everything the commands build is an ordered_json.
// Free-form objects that must list their keys in ascending byte order are built in that order.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

namespace talmora {

using Json = nlohmann::ordered_json;

// An optional record field: the value, or null when absent.
template <typename T>
Json opt_json(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

}  // namespace talmora
