/*
 * Commands on a club's groups and their memberships. Each handler reads its arguments, checks
 * through the ownership helpers that a named leader or member is in the right club, and runs its
 * statements on the app database. Groups are read and written as kGroupRecord describes.
 * Memberships live in their own table, so deleting a group removes them in the same transaction.
 * group_commands exposes every handler by the name the interface calls.
 */
#include "commands/groups.hpp"

#include <array>

#include "commands/group_record.hpp"
#include "commands/ownership.hpp"
#include "core/partial_update.hpp"
#include "core/transaction.hpp"

namespace talmora {

namespace {

// kGroupFields and kSelectGroup come from the same record, so the JSON names match the selected
// columns one for one.
constexpr auto kGroupFields = json_names_of<kGroupRecord>;

const std::string kSelectGroup =
    "SELECT " + std::string(column_list_of<kGroupRecord>) + " FROM groups";

// Names for the columns of get_member_groups and get_group_members, in the order their SELECTs
// list them.
constexpr std::array<std::string_view, 3> kGroupSummaryFields = {"id", "name", "color"};

constexpr std::array<std::string_view, 6> kGroupMemberFields = {"id",    "first_name", "last_name",
                                                                "email", "status",     "role"};

Json create_group(AppDb& app, const Args& args) {
  Record g = args.record("group");
  std::string club_id = g.str("club_id");
  g.str("name");  // refused before anything is checked or stored
  auto leader_id = g.opt_str("leader_id");

  std::string id = new_uuid();
  std::string now = app.timestamp();
  Db db = app.db();
  // A given leader must belong to club_id before anything is inserted.
  require_same_club(db, club_id, Owned::member, leader_id);
  const ComputedValue computed[] = {{"id", id}, {"created_at", now}, {"updated_at", now}};
  insert_record(db, "groups", kGroupRecord, g, computed);
  // Read back so the reply holds the id and timestamps exactly as stored.
  return db.query_record(kSelectGroup + " WHERE id = ?1", kGroupFields, {id});
}

JsonText list_groups(AppDb& app, const Args& args) {
  return app.db().records_json(kSelectGroup + " WHERE club_id = ?1 ORDER BY name", kGroupFields,
                               {args.str("clubId")});
}

// The number of members of each group of a club, for the group cards: an object from group id to
// count (groups without members count 0).
Json get_group_member_counts(AppDb& app, const Args& args) {
  // COUNT(gm.id) rather than COUNT(*): a group without memberships still yields one LEFT JOIN row
  // with a null gm.id, which COUNT(*) would count as 1.
  Stmt st = app.db().prepare(
      "SELECT g.id, COUNT(gm.id) FROM groups g LEFT JOIN group_memberships gm ON gm.group_id = "
      "g.id WHERE g.club_id = ?1 GROUP BY g.id");
  st.bind(1, args.str("clubId"));
  Json out = Json::object();
  while (st.step()) out[st.text(0)] = st.int64(1);
  return out;
}

// Reads by id alone; no club is checked.
Json get_group(AppDb& app, const Args& args) {
  return app.db().query_record(kSelectGroup + " WHERE id = ?1", kGroupFields,
                               {args.str("groupId")});
}

Json update_group(AppDb& app, const Args& args) {
  std::string id = args.str("id");
  Record data = args.record("data");
  // A new leader is checked against the group's own club before any field is written.
  if (auto leader = data.opt_str("leader_id")) {
    require_club_of(app.db(), Owned::group, id, Owned::member, *leader);
  }
  PartialUpdate update(data);
  update.updatable(kGroupRecord);
  // One statement for all given fields: an unknown leader leaves the other fields unchanged too.
  update.run(app.db(), "groups", id, app.timestamp());
  return nullptr;
}

Json delete_group(AppDb& app, const Args& args) {
  std::string id = args.str("id");
  Db db = app.db();
  // An event naming the group refuses the second delete; the memberships must survive that.
  atomic(db, [&] {
    db.execute("DELETE FROM group_memberships WHERE group_id = ?1", {id});
    db.execute("DELETE FROM groups WHERE id = ?1", {id});
  });
  return nullptr;
}

Json add_member_to_group(AppDb& app, const Args& args) {
  std::string group_id = args.str("groupId");
  std::string member_id = args.str("memberId");
  require_club_of(app.db(), Owned::group, group_id, Owned::member, member_id);
  // OR IGNORE turns an insert that a table constraint refuses into a silent no-op instead of an
  // error.
  app.db().execute(
      "INSERT OR IGNORE INTO group_memberships (id, group_id, member_id) VALUES (?1, ?2, ?3)",
      {new_uuid(), group_id, member_id});
  return nullptr;
}

Json remove_member_from_group(AppDb& app, const Args& args) {
  std::string group_id = args.str("groupId");
  std::string member_id = args.str("memberId");
  // No club check: removing a membership that does not exist deletes nothing and still succeeds.
  app.db().execute("DELETE FROM group_memberships WHERE group_id = ?1 AND member_id = ?2",
                   {group_id, member_id});
  return nullptr;
}

JsonText get_member_groups(AppDb& app, const Args& args) {
  return app.db().records_json(
      "SELECT g.id, g.name, g.color FROM groups g JOIN group_memberships gm ON g.id = gm.group_id "
      "WHERE gm.member_id = ?1 ORDER BY g.name",
      kGroupSummaryFields, {args.str("memberId")});
}

JsonText get_group_members(AppDb& app, const Args& args) {
  return app.db().records_json(
      "SELECT cm.id, cm.first_name, cm.last_name, cm.email, cm.status, cm.role FROM club_members "
      "cm JOIN group_memberships gm ON cm.id = gm.member_id WHERE gm.group_id = ?1 "
      "ORDER BY cm.last_name, cm.first_name",
      kGroupMemberFields, {args.str("groupId")});
}

}  // namespace

std::span<const Command> group_commands() {
  // The table is static, so the returned span stays valid for the whole program.
  static const Command table[] = {
      {"create_group", "Legt eine Gruppe an", create_group},
      {"list_groups", "Listet die Gruppen eines Vereins nach Namen", list_groups},
      {"get_group_member_counts", "Zählt die Mitglieder jeder Gruppe eines Vereins",
       get_group_member_counts},
      {"get_group", "Liest eine Gruppe", get_group},
      {"update_group", "Ändert Felder einer Gruppe", update_group},
      {"delete_group", "Löscht eine Gruppe mit ihren Mitgliedschaften", delete_group},
      {"add_member_to_group", "Nimmt ein Mitglied in eine Gruppe auf", add_member_to_group},
      {"remove_member_from_group", "Entfernt ein Mitglied aus einer Gruppe",
       remove_member_from_group},
      {"get_member_groups", "Listet die Gruppen eines Mitglieds", get_member_groups},
      {"get_group_members", "Listet die Mitglieder einer Gruppe", get_group_members},
  };
  return table;
}

}  // namespace talmora
