// Recognising a person whose personal data was erased, without keeping who they were.
//
// For an erased member only, the club keeps a salted SHA-256 of the normalised first name, last
// name and birth date (table erased_people). Its one purpose: a member list imported later that
// still holds the person (an old export, a list without member numbers) does not bring them back
// as a new member without the user saying so. The hash cannot be read back into a name; with a
// random salt per row, testing a guessed name costs one hash per stored row.
#pragma once

#include <optional>
#include <string>

#include "core/sqlite.hpp"

namespace talmora {

// The placeholder names an erased member carries; an import row with one of them is refused.
inline constexpr std::string_view kErasedLastName = "Gelöscht";
inline constexpr std::string_view kErasedAuthorName = "gelöschtes Mitglied";

// Keeps the fingerprint of the person about to be erased (inside the caller's transaction).
// Does nothing without a first or last name.
void remember_erased_person(const Db& db, const std::string& club_id,
                            const std::optional<std::string>& first,
                            const std::optional<std::string>& last,
                            const std::optional<std::string>& birth, const std::string& now);

// Tells whether first name, last name and birth date are those of an erased member of the club.
// Names and dates are compared as an import compares them: without case and surrounding blanks,
// a birth date as 12.04.1961 or 1961-04-12.
class ErasedPeople {
 public:
  ErasedPeople(const Db& db, const std::string& club_id);
  bool contains(const std::optional<std::string>& first, const std::optional<std::string>& last,
                const std::optional<std::string>& birth) const;

 private:
  struct Entry {
    std::string salt, fingerprint;
  };
  std::vector<Entry> entries_;
};

// True for a name an erased member carries ("Ehemaliges Mitglied", "Gelöscht",
// "gelöschtes Mitglied"), compared without case and surrounding blanks.
bool is_erased_placeholder(const std::optional<std::string>& name);

}  // namespace talmora
