#include "commands/member_pages.hpp"

#include <array>
#include <string>
#include <vector>

#include "commands/list_pages.hpp"
#include "commands/member_record.hpp"
#include "core/search.hpp"

namespace talmora {

namespace {

// The WHERE clause of the member list's filters, with its bound values: the same filters and the
// same word search as list_members, so a page and the whole list agree.
struct MemberMatch {
  std::string where;
  std::vector<SqlValue> params;
};

MemberMatch member_match(const Args& args) {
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
    // Every word in name, number or e-mail, folded; a line break between the fields, which no
    // word holds, so a word never matches across two of them.
    for (const auto& word : search_words(*search)) {
      m.where +=
          " AND instr(fold_search(first_name || char(10) || last_name || char(10) || "
          "COALESCE(member_number, '') || char(10) || COALESCE(email, '')), ?) > 0";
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
// stored text second, then by the other name part; the id ends every order.
constexpr std::array<std::string_view, 4> kByLastName = {"fold_search(last_name)", "last_name",
                                                         "fold_search(first_name)", "first_name"};
constexpr std::array<std::string_view, 4> kByFirstName = {"fold_search(first_name)", "first_name",
                                                          "fold_search(last_name)", "last_name"};
constexpr std::array<std::string_view, 5> kByNumber = {"member_number", "fold_search(last_name)",
                                                       "last_name", "fold_search(first_name)",
                                                       "first_name"};
constexpr std::array<std::string_view, 5> kByStatus = {
    "status", "fold_search(last_name)", "last_name", "fold_search(first_name)", "first_name"};
constexpr std::array<std::string_view, 5> kByRole = {"role", "fold_search(last_name)", "last_name",
                                                     "fold_search(first_name)", "first_name"};
constexpr std::array<std::string_view, 5> kByJoinDate = {
    "join_date", "fold_search(last_name)", "last_name", "fold_search(first_name)", "first_name"};
constexpr std::array<std::string_view, 5> kByEmail = {"fold_search(email)",
                                                      "fold_search(last_name)", "last_name",
                                                      "fold_search(first_name)", "first_name"};

const std::array<SortColumn, 7> kMemberSorts = {{
    {"last_name", kByLastName},
    {"first_name", kByFirstName},
    {"member_number", kByNumber},
    {"status", kByStatus},
    {"role", kByRole},
    {"join_date", kByJoinDate},
    {"email", kByEmail},
}};

// list_members_page: {clubId, filters, sort?, descending?, offset?, limit?} → {rows, total}.
JsonText list_members_page(AppDb& app, const Args& args) {
  MemberMatch match = member_match(args);
  PageRequest page = page_request(args, kMemberSorts, "last_name", "id", "die Mitgliederliste");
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
  MemberMatch match = member_match(args);
  PageRequest order = page_request(args, kMemberSorts, "last_name", "id", "die Mitgliederliste");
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
