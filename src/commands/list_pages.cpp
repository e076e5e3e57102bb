/*
 * Turns a list command's sort, direction, offset and limit arguments into a PageRequest, and wraps
 * one page of record JSON with its total count.
 */
#include "commands/list_pages.hpp"

#include <algorithm>

#include "core/error.hpp"

namespace talmora {

PageRequest page_request(const Args& args, std::span<const SortColumn> columns,
                         std::string_view fallback, std::string_view tie_break,
                         std::string_view what) {
  std::string name = args.opt_str("sort").value_or(std::string(fallback));
  auto column = std::find_if(columns.begin(), columns.end(),
                             [&](const SortColumn& c) { return c.name == name; });
  if (column == columns.end()) {
    throw CommandError("Nach „" + name + "“ kann " + std::string(what) + " nicht sortieren.");
  }
  const char* direction = args.opt_bool("descending").value_or(false) ? " DESC" : " ASC";
  PageRequest page;
  // Every term and the tie-break get the same direction. For example, terms fold_search(last_name)
  // and last_name with tie-break id, descending, give "fold_search(last_name) DESC, last_name
  // DESC, id DESC".
  for (auto term : column->terms) {
    page.order_by += std::string(term) + direction + ", ";
  }
  page.order_by += std::string(tie_break) + direction;

  page.offset = args.opt_i64("offset").value_or(0);
  if (page.offset < 0) throw CommandError("Der Anfang der Seite darf nicht negativ sein.");
  page.limit = args.opt_i64("limit").value_or(kDefaultPageRows);
  if (page.limit < 1) throw CommandError("Eine Seite muss mindestens eine Zeile zeigen.");
  // Checked before clamping: a limit of 0 is refused, and one of 1000 becomes 500.
  page.limit = std::min(page.limit, kMaxPageRows);
  return page;
}

JsonText page_reply(JsonText rows, int64_t total) {
  JsonText out;
  out.text.reserve(rows.text.size() + 40);
  out.text += "{\"rows\":";
  out.text += rows.text;
  out.text += ",\"total\":";
  append_json_int(out.text, total);
  out.text += '}';
  return out;
}

}  // namespace talmora
