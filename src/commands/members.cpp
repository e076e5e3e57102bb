#include "commands/members.hpp"

#include "commands/mandates.hpp"
#include "commands/member_record.hpp"
#include "core/business_days.hpp"
#include "core/partial_update.hpp"

namespace talmora {

namespace {

Json read_member(const Db& db, const std::string& id) {
  return db.query_record(
      "SELECT " + std::string(MEMBER_COLUMNS) + " FROM club_members WHERE id = ?1", kMemberFields,
      {id});
}

Json create_member(AppDb& app, const Args& args) {
  Record m = args.record("member");
  std::string id = new_uuid();
  std::string now = app.timestamp();
  Db db = app.db();
  auto mandate_ref = m.opt_str("sepa_mandate_ref");
  auto mandate_date = m.opt_str("sepa_mandate_date");
  check_mandate(db, m.str("club_id"), id, mandate_ref, mandate_date, iso_date(app.today_local()));
  db.execute(
      "INSERT INTO club_members (id, club_id, member_number, first_name, last_name, email, phone, "
      "date_of_birth, gender, address_street, address_zip, address_city, join_date, status, role, "
      "iban, bic, notes, custom_fields, created_at, updated_at, sepa_mandate_ref, "
      "sepa_mandate_date) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
      "?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23)",
      {id,
       m.str("club_id"),
       sql_opt(m.opt_str("member_number")),
       m.str("first_name"),
       m.str("last_name"),
       sql_opt(m.opt_str("email")),
       sql_opt(m.opt_str("phone")),
       sql_opt(m.opt_str("date_of_birth")),
       sql_opt(m.opt_str("gender")),
       sql_opt(m.opt_str("address_street")),
       sql_opt(m.opt_str("address_zip")),
       sql_opt(m.opt_str("address_city")),
       m.str("join_date"),
       m.opt_str("status").value_or("active"),
       m.opt_str("role").value_or("member"),
       sql_opt(m.opt_str("iban")),
       sql_opt(m.opt_str("bic")),
       sql_opt(m.opt_str("notes")),
       sql_opt(m.opt_str("custom_fields")),
       now,
       now,
       sql_opt(mandate_ref),
       sql_opt(mandate_date)});
  return read_member(db, id);
}

Json get_member(AppDb& app, const Args& args) {
  return read_member(app.db(), args.str("id"));
}

Json update_member(AppDb& app, const Args& args) {
  std::string id = args.str("id");
  Record data = args.record("data");
  if (data.has("sepa_mandate_ref") || data.has("sepa_mandate_date")) {
    Db db = app.db();
    auto club = db.query_opt_text("SELECT club_id FROM club_members WHERE id = ?1", {id});
    if (club) {
      check_mandate(db, *club, id, data.opt_str("sepa_mandate_ref"),
                    data.opt_str("sepa_mandate_date"), iso_date(app.today_local()));
    }
  }
  PartialUpdate update(data);
  update.text({"member_number",
               "first_name",
               "last_name",
               "email",
               "phone",
               "date_of_birth",
               "gender",
               "address_street",
               "address_zip",
               "address_city",
               "join_date",
               "exit_date",
               "status",
               "role",
               "iban",
               "bic",
               "notes",
               "custom_fields",
               "sepa_mandate_ref",
               "sepa_mandate_date"});
  update.run(app.db(), "club_members", id, app.timestamp());
  return read_member(app.db(), id);
}

Json delete_member(AppDb& app, const Args& args) {
  app.db().execute("DELETE FROM club_members WHERE id = ?1", {args.str("id")});
  return nullptr;
}

}  // namespace

std::span<const Command> member_commands() {
  static const Command table[] = {
      {"create_member", "Legt ein Mitglied an", create_member},
      {"get_member", "Liest ein Mitglied", get_member},
      {"update_member", "Ändert Felder eines Mitglieds", update_member},
      {"delete_member", "Löscht ein Mitglied", delete_member},
  };
  return table;
}

}  // namespace talmora
