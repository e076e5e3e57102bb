// One page of a long list: the part of the arguments every paged list command shares (sort
// column, direction, offset, limit) and the reply `{rows, total}`.
//
// A sort column is looked up in the command's own table of names and SQL expressions, so the
// caller's text never becomes part of a statement; an unknown name is refused in German.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/args.hpp"
#include "core/json_writer.hpp"

namespace talmora {

// The most rows one page holds; a larger limit is cut to it.
inline constexpr int64_t kMaxPageRows = 500;
// The rows of a page when the caller names no limit.
inline constexpr int64_t kDefaultPageRows = 50;

// A column a list can be sorted by: the name the interface sends and the ORDER BY terms, each
// ending where the direction is added ("fold_search(last_name)|last_name").
struct SortColumn {
  std::string_view name;
  std::span<const std::string_view> terms;
};

struct PageRequest {
  std::string order_by;  // the ORDER BY clause without the keywords, directions included
  int64_t offset = 0;
  int64_t limit = kDefaultPageRows;
};

// Reads `sort` (a name of `columns`; absent: `fallback`), `descending`, `offset` and `limit`.
// `tie_break` (an expression unique per row, e.g. the id) ends every order, so that pages never
// overlap. `what` names the list in the refusal ("die Mitgliederliste").
PageRequest page_request(const Args& args, std::span<const SortColumn> columns,
                         std::string_view fallback, std::string_view tie_break,
                         std::string_view what);

// `{"rows":<rows>,"total":<total>}` around record-list JSON text.
JsonText page_reply(JsonText rows, int64_t total);

}  // namespace talmora
