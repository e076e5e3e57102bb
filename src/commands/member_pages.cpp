#include "commands/member_pages.hpp"

#include <array>
#include <string>
#include <vector>

#include "commands/list_pages.hpp"
#include "commands/member_record.hpp"
#include "commands/member_search_text.hpp"
#include "core/search.hpp"

namespace talmora {

namespace {

// The WHERE clause of the member list's filters, with its bound values: the same filters and the
// same word search as list_members, so a page and the whole list agree. `stored`: every member of
// the club has its folded search text stored (member_search_text.hpp); else it is folded here
// for the rows without.
struct MemberMatch {
  std::string where;
  std::vector<SqlValue> params;
};

MemberMatch member_match(const Args& args, bool stored) {
  Record filters = args.record("filters");
  MemberMatch m{" WHERE club_id = ?", {args.str("clubId")}};
  if (auto status = filters.opt_str("status")) {
    m.where += " AND status = ?";
    m.params.emplace_back(*status);
  }
  if (auto role = filters.opt_str("role")) {
    m.where += " AND role = ?";
    m.params.emplace_back(*role);
  }
  if (auto search = filters.opt_str("search")) {
    // Every word in name, number or e-mail, folded.
    const std::string text = stored ? "search_text" : std::string(kMemberSearchTextOrFold);
    for (const auto& word : search_words(*search)) {
      m.where += " AND instr(" + text + ", ?) > 0";
      m.params.emplace_back(word);
    }
  }
  if (auto group_id = filters.opt_str("group_id")) {
    m.where += " AND id IN (SELECT member_id FROM group_memberships WHERE group_id = ?)";
    m.params.emplace_back(*group_id);
  }
  return m;
}

// Names sort folded (case and umlauts as the search sees them: "ärmel" beside "Aermel"), the
// stored text second, then by the other name part; the id ends every order. The folded names are
// the stored sort keys; the first order is the index idx_members_club_sorted, so the first page
// needs no sorting.
constexpr std::array<std::string_view, 4> kByLastName = {"sort_last_name", "last_name",
                                                         "sort_first_name", "first_name"};
constexpr std::array<std::string_view, 4> kByFirstName = {"sort_first_name", "first_name",
                                                          "sort_last_name", "last_name"};
constexpr std::array<std::string_view, 5> kByNumber = {
    "member_number", "sort_last_name", "last_name", "sort_first_name", "first_name"};
constexpr std::array<std::string_view, 5> kByStatus = {"status", "sort_last_name", "last_name",
                                                       "sort_first_name", "first_name"};
constexpr std::array<std::string_view, 5> kByRole = {"role", "sort_last_name", "last_name",
                                                     "sort_first_name", "first_name"};
constexpr std::array<std::string_view, 5> kByJoinDate = {"join_date", "sort_last_name", "last_name",
                                                         "sort_first_name", "first_name"};
constexpr std::array<std::string_view, 5> kByEmail = {"fold_search(email)", "sort_last_name",
                                                      "last_name", "sort_first_name", "first_name"};

const std::array<SortColumn, 7> kMemberSorts = {{
    {"last_name", kByLastName},
    {"first_name", kByFirstName},
    {"member_number", kByNumber},
    {"status", kByStatus},
    {"role", kByRole},
    {"join_date", kByJoinDate},
    {"email", kByEmail},
}};

// The order of the page request; where the club has rows not folded yet, their names are folded
// as the rows are sorted.
PageRequest member_order(const Args& args, bool stored) {
  PageRequest page = page_request(args, kMemberSorts, "last_name", "id", "die Mitgliederliste");
  if (stored) return page;
  for (std::string_view column : {"last_name", "first_name"}) {
    const std::string key = "sort_" + std::string(column);
    const std::string folding = "COALESCE(" + key + ", fold_search(" + std::string(column) + "))";
    for (size_t at = page.order_by.find(key); at != std::string::npos;
         at = page.order_by.find(key, at + folding.size())) {
      page.order_by.replace(at, key.size(), folding);
    }
  }
  return page;
}

// list_members_page: {clubId, filters, sort?, descending?, offset?, limit?} → {rows, total}.
JsonText list_members_page(AppDb& app, const Args& args) {
  const bool stored = member_search_text_stored(app, args.str("clubId"));
  MemberMatch match = member_match(args, stored);
  PageRequest page = member_order(args, stored);
  Db db = app.db();
  Stmt count = db.prepare("SELECT COUNT(*) FROM club_members" + match.where);
  count.bind_all(match.params);
  count.step();
  int64_t total = count.int64(0);

  std::vector<SqlValue> params = match.params;
  params.emplace_back(page.limit);
  params.emplace_back(page.offset);
  std::string sql = "SELECT " + std::string(MEMBER_COLUMNS) + " FROM club_members" + match.where +
                    " ORDER BY " + page.order_by + " LIMIT ? OFFSET ?";
  return page_reply(db.records_json(sql, kMemberFields, params), total);
}

// list_member_ids: {clubId, filters, sort?, descending?} → the ids of every matching member, in
// the order the pages show them (for "alle auswählen" and "export what I see").
JsonText list_member_ids(AppDb& app, const Args& args) {
  const bool stored = member_search_text_stored(app, args.str("clubId"));
  MemberMatch match = member_match(args, stored);
  PageRequest order = member_order(args, stored);
  Stmt st =
      app.db().prepare("SELECT id FROM club_members" + match.where + " ORDER BY " + order.order_by);
  st.bind_all(match.params);
  JsonText out;
  out.text = "[";
  bool first = true;
  while (st.step()) {
    if (!first) out.text += ',';
    first = false;
    append_json_string(out.text, st.text(0));
  }
  out.text += ']';
  return out;
}

}  // namespace

std::span<const Command> member_page_commands() {
  static const Command table[] = {
      {"list_members_page", "Liest eine Seite der Mitgliederliste mit Sortierung und Filtern",
       list_members_page},
      {"list_member_ids", "Listet die Kennungen aller Mitglieder, die zu den Filtern passen",
       list_member_ids},
  };
  return table;
}

}  // namespace talmora
