/*
 * Serves the four club commands in the table at the end of the file: creating, reading, changing
 * and listing rows of the clubs table. Reads go through one shared SELECT text and field list, so
 * get, update and list reply with the same record shape. Creating returns a record assembled from
 * the values it inserted. Updating writes only the fields present in the data through
 * PartialUpdate and then reads the row back.
 */
#include "commands/clubs.hpp"

#include <array>

#include "core/partial_update.hpp"

namespace talmora {

namespace {

// Club record fields, in order; also the SELECT column list.
constexpr std::array<std::string_view, 13> kClubFields = {
    "id",    "name",    "club_type",    "address_street", "address_zip", "address_city", "email",
    "phone", "website", "founded_year", "logo_path",      "created_at",  "updated_at"};

// Names the same thirteen columns as kClubFields in the same order and is always passed together
// with it, so a column added to one must be added to the other at the same place.
constexpr std::string_view kSelectClub =
    "SELECT id, name, club_type, address_street, address_zip, address_city, email, phone, "
    "website, founded_year, logo_path, created_at, updated_at FROM clubs";

Json read_club(const Db& db, const std::string& id) {
  return db.query_record(std::string(kSelectClub) + " WHERE id = ?1", kClubFields, {id});
}

Json create_club(AppDb& app, const Args& args) {
  Record club = args.record("club");
  std::string name = club.str("name");
  std::string club_type = club.str("club_type");
  auto street = club.opt_str("address_street");
  auto zip = club.opt_str("address_zip");
  auto city = club.opt_str("address_city");
  auto email = club.opt_str("email");
  auto phone = club.opt_str("phone");
  auto website = club.opt_str("website");
  auto founded = club.opt_i32("founded_year");

  std::string id = new_uuid();
  std::string now = app.timestamp();
  // logo_path is not among the inserted columns, so this command never sets it; the reply reports
  // it as null.
  app.db().execute(
      "INSERT INTO clubs (id, name, club_type, address_street, address_zip, address_city, email, "
      "phone, website, founded_year, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
      {id, name, club_type, sql_opt(street), sql_opt(zip), sql_opt(city), sql_opt(email),
       sql_opt(phone), sql_opt(website), sql_opt(founded), now, now});

  // The record is built from the values written, not read back.
  Json rec = Json::object();
  rec["id"] = id;
  rec["name"] = name;
  rec["club_type"] = club_type;
  rec["address_street"] = opt_json(street);
  rec["address_zip"] = opt_json(zip);
  rec["address_city"] = opt_json(city);
  rec["email"] = opt_json(email);
  rec["phone"] = opt_json(phone);
  rec["website"] = opt_json(website);
  rec["founded_year"] = opt_json(founded);
  rec["logo_path"] = nullptr;
  rec["created_at"] = now;
  rec["updated_at"] = now;
  return rec;
}

Json get_club(AppDb& app, const Args& args) {
  return read_club(app.db(), args.str("id"));
}

Json update_club(AppDb& app, const Args& args) {
  std::string id = args.str("id");
  Record data = args.record("data");
  PartialUpdate update(data);
  // Only these nine fields can be changed here; id, logo_path and the two timestamps are in
  // neither list.
  update
      .text({"name", "club_type", "address_street", "address_zip", "address_city", "email", "phone",
             "website"})
      .i32({"founded_year"});
  update.run(app.db(), "clubs", id, app.timestamp());
  // The row is read back after the write so the reply shows the whole stored row, not just the
  // fields that were sent.
  return read_club(app.db(), id);
}

Json list_clubs(AppDb& app, const Args&) {
  return app.db().query_records(std::string(kSelectClub) + " ORDER BY name", kClubFields);
}

}  // namespace

std::span<const Command> club_commands() {
  static const Command table[] = {
      {"create_club", "Legt einen Verein an", create_club},
      {"get_club", "Liest einen Verein", get_club},
      {"update_club", "Ändert Felder eines Vereins", update_club},
      {"list_clubs", "Listet alle Vereine nach Namen", list_clubs},
  };
  return table;
}

}  // namespace talmora
