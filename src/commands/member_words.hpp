// The German words for the stored codes of a member's status, role and gender, as lists, files
// and the printed member list show them ("aktiv", "Mitglied", "weiblich"), and back: an import
// accepts the words as well as the codes, so an exported list can be read in again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/args.hpp"

namespace talmora {

// The word for a stored code; a code without a word is written as it is.
std::string status_word(std::string_view code);
std::string role_word(std::string_view code);
std::string gender_word(std::string_view code);

// The stored code for a word or code read from a file (case ignored: "Aktiv", "AKTIV", "active"
// → "active"); nullopt for text that is neither, which the import then stores as it is.
std::optional<std::string> status_code(std::string_view text);
std::optional<std::string> role_code(std::string_view text);
std::optional<std::string> gender_code(std::string_view text);

// The optional argument `memberIds` of the member exports: the members the screen shows, in its
// order; nullopt when absent or null (then the whole club).
std::optional<std::vector<std::string>> optional_member_ids(const Args& args);

}  // namespace talmora
