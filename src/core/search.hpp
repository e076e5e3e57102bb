// How a typed search finds members: every word of the query in name, number or e-mail, in any
// order, with case and umlauts folded. The interface folds typed text the same way
// (ui/src/lib/search.ts), so a list filtered there and one filtered here agree.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

namespace talmora {

// fold_case, then ä, ö, ü written out as ae, oe, ue and ß as ss ("Müller", "MUELLER" and
// "müller" are one name), and the accents of the other Latin-1 letters dropped ("José" → "jose").
std::string fold_for_search(std::string_view text);

// The folded words of a query; blanks, commas and semicolons separate them ("Vogel, Felix" →
// "vogel", "felix"). No words: everything matches.
std::vector<std::string> search_words(std::string_view query);

// Adds the SQL function fold_search(text) (fold_for_search; NULL stays NULL) to a connection.
void register_search_functions(sqlite3* conn);

}  // namespace talmora
