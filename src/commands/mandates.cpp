// Mandate references for members who have an IBAN but none yet.
//
// `assign_mandate_references` {clubId, memberIds, signatureDate, dryRun (boolean)}: of the listed
// members of the club, those with an IBAN and without a reference get "MANDAT-" + their member
// number (the characters outside the SEPA set dropped), or "MANDAT-" + the first 8 characters of
// their id when they have no usable number, and the signature date the user entered (the date of
// the paper forms). A reference already used in the club gets "-2", "-3", ... appended. The result
// lists every member changed (with dryRun: who would be), so the interface can show it before
// asking. All rows change in one transaction or none.
#include "commands/mandates.hpp"

#include <set>

#include "core/business_days.hpp"
#include "core/error.hpp"
#include "core/iban.hpp"
#include "core/transaction.hpp"
#include "services/sepa/pain008.hpp"

namespace talmora {

namespace {

bool sepa_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("/-?:().,'+ ").find(c) != std::string_view::npos;
}

constexpr std::string_view kPrefix = "MANDAT-";

// The reference built from the member number, or the id where there is none.
std::string base_reference(const std::optional<std::string>& number, const std::string& id) {
  std::string cleaned;
  for (char c : number.value_or("")) {
    if (sepa_char(c) && c != ' ' && c != '/') cleaned += c;
  }
  if (cleaned.empty()) {
    for (char c : id.substr(0, 8)) {
      if (sepa_char(c)) cleaned += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  // Room for the prefix and a "-99" should the reference be taken.
  return std::string(kPrefix) + cleaned.substr(0, 35 - kPrefix.size() - 3);
}

Json assign_mandate_references(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  std::vector<std::string> member_ids = args.str_list("memberIds");
  std::string date = args.str("signatureDate");
  bool dry_run = args.boolean("dryRun");
  std::string today = iso_date(app.today_local());
  if (!dry_run || !date.empty()) {
    if (!sepa::valid_iso_date(date)) {
      throw CommandError("Bitte das Datum der Mandatsunterschrift angeben (JJJJ-MM-TT).");
    }
    if (date > today) {
      throw CommandError("Das Datum der Mandatsunterschrift liegt in der Zukunft.");
    }
  }
  Db db = app.db();
  std::set<std::string> taken;
  {
    Stmt st = db.prepare(
        "SELECT sepa_mandate_ref FROM club_members WHERE club_id = ?1 AND "
        "sepa_mandate_ref IS NOT NULL");
    st.bind(1, club_id);
    while (st.step()) taken.insert(st.text(0));
  }
  Stmt member = db.prepare(
      "SELECT id, first_name, last_name, member_number, iban, sepa_mandate_ref FROM club_members "
      "WHERE id = ?1 AND club_id = ?2");
  Json changed = Json::array();
  std::set<std::string> seen;
  for (const auto& id : member_ids) {
    if (!seen.insert(id).second) continue;
    member.reset();
    member.bind(1, id);
    member.bind(2, club_id);
    if (!member.step()) continue;
    if (normalize_iban(member.opt_text(4).value_or("")).empty()) continue;
    if (!member.opt_text(5).value_or("").empty()) continue;
    std::string base = base_reference(member.opt_text(3), id);
    std::string ref = base;
    for (int n = 2; taken.count(ref); ++n) ref = base + "-" + std::to_string(n);
    taken.insert(ref);
    Json row = Json::object();
    row["id"] = id;
    row["name"] = member.text(1) + " " + member.text(2);
    row["sepa_mandate_ref"] = ref;
    row["sepa_mandate_date"] = date;
    changed.push_back(std::move(row));
  }
  member.reset();
  if (!dry_run && !changed.empty()) {
    std::string now = app.timestamp();
    atomic(db, [&] {
      for (const auto& row : changed) {
        db.execute(
            "UPDATE club_members SET sepa_mandate_ref = ?1, sepa_mandate_date = ?2, "
            "updated_at = ?3 WHERE id = ?4",
            {row["sepa_mandate_ref"].get<std::string>(), date, now, row["id"].get<std::string>()});
      }
    });
  }
  Json result = Json::object();
  result["count"] = static_cast<uint64_t>(changed.size());
  result["members"] = std::move(changed);
  return result;
}

}  // namespace

bool valid_mandate_ref(std::string_view ref) {
  if (ref.empty() || ref.size() > 35) return false;
  for (char c : ref) {
    if (!sepa_char(c)) return false;
  }
  if (ref.front() == '/' || ref.back() == '/' || ref.front() == ' ' || ref.back() == ' ') {
    return false;
  }
  return ref.find("//") == std::string_view::npos;
}

void check_mandate_form(const std::optional<std::string>& ref,
                        const std::optional<std::string>& date, const std::string& today) {
  if (ref && !ref->empty() && !valid_mandate_ref(*ref)) {
    throw CommandError(
        "Die Mandatsreferenz muss 1 bis 35 Zeichen lang sein und darf nur Buchstaben (ohne "
        "Umlaute), Ziffern, Leerzeichen und / - ? : ( ) . , ' + enthalten (nicht mit / oder "
        "Leerzeichen beginnen oder enden, kein //).");
  }
  if (date && !date->empty()) {
    if (!sepa::valid_iso_date(*date)) {
      throw CommandError(
          "Das Datum der Mandatsunterschrift ist kein gültiges Datum (erwartet JJJJ-MM-TT).");
    }
    if (*date > today) {
      throw CommandError("Das Datum der Mandatsunterschrift liegt in der Zukunft.");
    }
  }
}

void check_mandate(const Db& db, const std::string& club_id, const std::string& member_id,
                   const std::optional<std::string>& ref, const std::optional<std::string>& date,
                   const std::string& today) {
  check_mandate_form(ref, date, today);
  if (ref && !ref->empty()) {
    auto other = db.query_opt_text(
        "SELECT first_name || ' ' || last_name FROM club_members WHERE club_id = ?1 AND "
        "sepa_mandate_ref = ?2 AND id <> ?3",
        {club_id, *ref, member_id});
    if (other) {
      throw CommandError("Die Mandatsreferenz \"" + *ref + "\" ist im Verein bereits an " + *other +
                         " vergeben.");
    }
  }
}

std::span<const Command> mandate_commands() {
  static const Command table[] = {
      {"assign_mandate_references",
       "Vergibt Mandatsreferenzen an ausgewählte Mitglieder mit IBAN ohne Referenz",
       assign_mandate_references},
  };
  return table;
}

}  // namespace talmora
