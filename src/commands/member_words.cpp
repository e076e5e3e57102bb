/*
 * Maps stored member codes to their German words and back, using three small code/word tables that
 * both directions share. word_of scans a table for the code and falls back to the code itself.
 * code_of folds the input's case and matches it against each entry's code or folded word.
 * optional_member_ids tells an absent memberIds argument apart from a given list.
 */
#include "commands/member_words.hpp"

#include <span>

#include "core/error.hpp"
#include "core/utf8.hpp"

namespace talmora {

namespace {

struct Word {
  std::string_view code;
  std::string_view word;
};

constexpr Word kStatus[] = {{"active", "aktiv"},
                            {"inactive", "inaktiv"},
                            {"pending", "ausstehend"},
                            {"exited", "ausgetreten"}};
constexpr Word kRole[] = {{"member", "Mitglied"},
                          {"board", "Vorstand"},
                          {"treasurer", "Kassenwart"},
                          {"admin", "Administrator"},
                          {"honorary", "Ehrenmitglied"}};
constexpr Word kGender[] = {{"male", "männlich"}, {"female", "weiblich"}, {"diverse", "divers"}};

// Linear scan where the first matching entry wins; an unknown code comes back unchanged, e.g.
// "suspended" gives "suspended".
std::string word_of(std::span<const Word> table, std::string_view code) {
  for (const auto& w : table)
    if (w.code == code) return std::string(w.word);
  return std::string(code);
}

std::optional<std::string> code_of(std::span<const Word> table, std::string_view text) {
  // The input is folded once and compared with each code as stored and with the folded word, so
  // "AKTIV", "aktiv" and "active" all give "active".
  std::string folded = fold_case(text);
  for (const auto& w : table)
    if (folded == w.code || folded == fold_case(w.word)) return std::string(w.code);
  return std::nullopt;
}

}  // namespace

std::string status_word(std::string_view code) {
  return word_of(kStatus, code);
}
std::string role_word(std::string_view code) {
  return word_of(kRole, code);
}
std::string gender_word(std::string_view code) {
  return word_of(kGender, code);
}
std::optional<std::string> status_code(std::string_view text) {
  return code_of(kStatus, text);
}
std::optional<std::string> role_code(std::string_view text) {
  return code_of(kRole, text);
}
std::optional<std::string> gender_code(std::string_view text) {
  return code_of(kGender, text);
}

std::optional<std::vector<std::string>> optional_member_ids(const Args& args) {
  // Args reads an absent or null key as "not given" for optional texts and refuses an array as
  // a text: so opt_str tells "absent" from "given" without a reader of its own.
  try {
    if (!args.opt_str("memberIds")) return std::nullopt;
  } catch (const CommandError&) {
  }
  // Reached when opt_str returned a value or threw because an array was given; both cases land
  // here, where str_list reads the list.
  return args.str_list("memberIds");
}

}  // namespace talmora
