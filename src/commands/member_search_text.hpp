// The members' stored search text and sort keys: club_members.search_text (the folded first name,
// last name, member number and e-mail, one line each), sort_last_name and sort_first_name (the
// folded names), folded by core/search's fold_for_search.
//
// They are derived and may lag behind: NULL means "not folded yet". The database's own triggers
// set them to NULL whenever a searched column changes or a row arrives with values of its own in
// them, whichever program wrote it, so a stored value is never stale. A reader therefore either
// uses the stored values of a club whose rows are all folded, or folds the NULL ones as it reads
// (kMemberSearchTextOrFold); it never depends on a writer having filled them. The program fills
// them at start-up, after a restore, after every command that changed rows, and when a member list
// finds rows not yet folded (another program's writes).
#pragma once

#include <string>
#include <string_view>

#include "app_db.hpp"
#include "core/sqlite.hpp"

namespace talmora {

// The searched columns joined by line breaks, which no search word holds, so that a word never
// matches across two of them.
#define TALMORA_MEMBER_SEARCH_FIELDS                                                   \
  "first_name || char(10) || last_name || char(10) || COALESCE(member_number, '') || " \
  "char(10) || COALESCE(email, '')"

// A row's folded search text: the stored one, or folded now where it is NULL.
inline constexpr std::string_view kMemberSearchTextOrFold =
    "COALESCE(search_text, fold_search(" TALMORA_MEMBER_SEARCH_FIELDS "))";

// Folds every member row not folded yet (all clubs); returns the rows filled. Needs fold_search on
// the connection and a writable file.
int64_t fill_member_search_text(const Db& db);

// After a command that changed rows: folds the members it left without folded texts, so that the
// writer pays for them and not the next look at the list. Never throws and never waits for
// another program's write; what is left is folded later.
void fill_member_search_text_after_write(AppDb& app) noexcept;

// True when every member of the club has its folded texts stored, after trying to fill what is
// missing. The fill does not wait for another program's write: then, on a read-only file, or when
// filling fails, the answer is false and the caller folds as it reads.
bool member_search_text_stored(AppDb& app, const std::string& club_id);

}  // namespace talmora
