#include "commands/members.hpp"

#include "commands/mandates.hpp"
#include "commands/member_record.hpp"
#include "core/business_days.hpp"
#include "core/error.hpp"
#include "core/partial_update.hpp"
#include "core/transaction.hpp"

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
  check_mandate(db, m.str("club_id"), id, m.opt_str("sepa_mandate_ref"),
                m.opt_str("sepa_mandate_date"), iso_date(app.today_local()));
  const ComputedValue computed[] = {{"id", id}, {"created_at", now}, {"updated_at", now}};
  insert_record(db, "club_members", kMemberRecord, m, computed);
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
  update.updatable(kMemberRecord);
  update.run(app.db(), "club_members", id, app.timestamp());
  return read_member(app.db(), id);
}

// What deleting a member would take along or run into.
struct DeleteImpact {
  int64_t fees = 0;       // fee items (deleted with the member)
  int64_t paid_fees = 0;  // of them carrying a payment
  int64_t open_fees = 0;  // of them still open, overdue or reminded
  int64_t bookings = 0;   // cash book entries referring to the member or their fees
  int64_t other = 0;      // groups led, events, messages, comments and documents of theirs
};

DeleteImpact delete_impact(const Db& db, const std::string& id) {
  DeleteImpact d;
  d.fees = db.query_int("SELECT COUNT(*) FROM member_fees WHERE member_id = ?1", {id});
  d.paid_fees = db.query_int(
      "SELECT COUNT(*) FROM member_fees f WHERE f.member_id = ?1 AND (f.status = 'paid' OR "
      "COALESCE(f.paid_amount, 0) <> 0 OR f.paid_date IS NOT NULL OR EXISTS (SELECT 1 FROM "
      "fee_payments p WHERE p.member_fee_id = f.id))",
      {id});
  d.open_fees = db.query_int(
      "SELECT COUNT(*) FROM member_fees WHERE member_id = ?1 AND status IN ('open', 'overdue', "
      "'reminded')",
      {id});
  d.bookings = db.query_int(
      "SELECT COUNT(*) FROM cashbook_entries WHERE created_by = ?1 OR member_fee_id IN (SELECT id "
      "FROM member_fees WHERE member_id = ?1)",
      {id});
  d.other = db.query_int(
      "SELECT (SELECT COUNT(*) FROM groups WHERE leader_id = ?1) + (SELECT COUNT(*) FROM events "
      "WHERE created_by = ?1) + (SELECT COUNT(*) FROM messages WHERE author_id = ?1) + (SELECT "
      "COUNT(*) FROM message_comments WHERE author_id = ?1) + (SELECT COUNT(*) FROM documents "
      "WHERE uploaded_by = ?1)",
      {id});
  return d;
}

// get_member_delete_impact: what the delete question has to tell before the user decides.
Json get_member_delete_impact(AppDb& app, const Args& args) {
  DeleteImpact d = delete_impact(app.db(), args.str("id"));
  Json out = Json::object();
  out["fees"] = d.fees;
  out["paid_fees"] = d.paid_fees;
  out["open_fees"] = d.open_fees;
  out["bookings"] = d.bookings;
  out["other"] = d.other;
  return out;
}

// A member whose fee items carry payments takes those payments along when deleted, and the paid
// sums no longer match the bank statements. Such a delete happens only when the caller passes the
// member's name as the user typed it to confirm (`confirmName`: first name, blank, last name).
Json delete_member(AppDb& app, const Args& args) {
  std::string id = args.str("id");
  Db db = app.db();
  DeleteImpact d = delete_impact(db, id);
  if (d.paid_fees > 0) {
    auto names = db.query_opt_text(
        "SELECT first_name || ' ' || last_name FROM club_members WHERE id = ?1", {id});
    auto typed = args.opt_str("confirmName");
    if (names && (!typed || *typed != *names)) {
      throw CommandError(
          "Das Mitglied wurde nicht gelöscht: " +
          (d.paid_fees == 1
               ? std::string("1 Beitrag ist bereits bezahlt und ginge")
               : std::to_string(d.paid_fees) + " Beiträge sind bereits bezahlt und gingen") +
          " mit dem Löschen verloren. Tragen Sie besser ein "
          "Austrittsdatum ein oder löschen Sie nur die personenbezogenen Daten; wer dennoch "
          "löschen will, bestätigt mit dem Namen des Mitglieds.");
    }
  }
  atomic(db, [&] {
    db.execute(
        "DELETE FROM fee_payments WHERE member_fee_id IN (SELECT id FROM member_fees WHERE "
        "member_id = ?1)",
        {id});
    db.execute("DELETE FROM club_members WHERE id = ?1", {id});
  });
  return nullptr;
}

// waive_open_fees: the member's open, overdue and reminded fee items become waived (before the
// personal data of a former member are erased); returns how many.
Json waive_open_fees(AppDb& app, const Args& args) {
  std::string id = args.str("memberId");
  return app.db().execute(
      "UPDATE member_fees SET status = 'waived', updated_at = ?1 WHERE member_id = ?2 AND status "
      "IN ('open', 'overdue', 'reminded')",
      {app.timestamp(), id});
}

}  // namespace

std::span<const Command> member_commands() {
  static const Command table[] = {
      {"create_member", "Legt ein Mitglied an", create_member},
      {"get_member", "Liest ein Mitglied", get_member},
      {"update_member", "Ändert Felder eines Mitglieds", update_member},
      {"delete_member", "Löscht ein Mitglied", delete_member},
      {"get_member_delete_impact", "Zählt, was mit einem Mitglied gelöscht würde",
       get_member_delete_impact},
      {"waive_open_fees", "Erlässt die offenen Beiträge eines Mitglieds", waive_open_fees},
  };
  return table;
}

}  // namespace talmora
