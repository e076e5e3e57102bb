#include "commands/fees.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include "core/error.hpp"
#include "core/money.hpp"
#include "core/partial_update.hpp"
#include "core/transaction.hpp"

namespace talmora {

namespace {

constexpr std::array<std::string_view, 11> kCategoryFields = {
    "id",     "club_id",     "name",      "amount",     "interval",  "age_from",
    "age_to", "description", "is_active", "created_at", "updated_at"};

constexpr std::array<std::string_view, 16> kFeeFields = {"id",
                                                         "member_id",
                                                         "fee_category_id",
                                                         "amount",
                                                         "period_start",
                                                         "period_end",
                                                         "status",
                                                         "due_date",
                                                         "paid_date",
                                                         "paid_amount",
                                                         "payment_method",
                                                         "reminder_count",
                                                         "last_reminder_date",
                                                         "notes",
                                                         "created_at",
                                                         "updated_at"};

constexpr std::array<std::string_view, 14> kFeeDetailFields = {"id",
                                                               "member_id",
                                                               "member_name",
                                                               "fee_category_id",
                                                               "category_name",
                                                               "amount",
                                                               "period_start",
                                                               "period_end",
                                                               "status",
                                                               "due_date",
                                                               "paid_date",
                                                               "paid_amount",
                                                               "reminder_count",
                                                               "last_reminder_date"};

// ---- Fee categories ----

Json create_fee_category(AppDb& app, const Args& args) {
  Record c = args.record("category");
  std::string club_id = c.str("club_id");
  std::string name = c.str("name");
  int64_t amount = c.i64("amount");
  std::string interval = c.opt_str("interval").value_or("yearly");
  auto age_from = c.opt_i32("age_from");
  auto age_to = c.opt_i32("age_to");
  auto description = c.opt_str("description");

  std::string id = new_uuid();
  std::string now = app.timestamp();
  app.db().execute(
      "INSERT INTO fee_categories (id, club_id, name, amount, interval, age_from, age_to, "
      "description, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
      {id, club_id, name, amount, interval, sql_opt(age_from), sql_opt(age_to),
       sql_opt(description), now, now});

  Json rec = Json::object();
  rec["id"] = id;
  rec["club_id"] = club_id;
  rec["name"] = name;
  rec["amount"] = amount;
  rec["interval"] = interval;
  rec["age_from"] = opt_json(age_from);
  rec["age_to"] = opt_json(age_to);
  rec["description"] = opt_json(description);
  rec["is_active"] = 1;
  rec["created_at"] = now;
  rec["updated_at"] = now;
  return rec;
}

JsonText list_fee_categories(AppDb& app, const Args& args) {
  return app.db().records_json(
      "SELECT id, club_id, name, amount, interval, age_from, age_to, description, is_active, "
      "created_at, updated_at FROM fee_categories WHERE club_id = ?1 AND is_active = 1 "
      "ORDER BY name",
      kCategoryFields, {args.str("clubId")});
}

Json update_fee_category(AppDb& app, const Args& args) {
  std::string id = args.str("id");
  Record data = args.record("data");
  // None of these columns can refuse a non-null value, so one statement has the same outcome as
  // one per field, and a change is never half applied.
  PartialUpdate update(data);
  update.text({"name"})
      .i64({"amount"})
      .text({"interval"})
      .i32({"age_from", "age_to"})
      .text({"description"});
  update.run(app.db(), "fee_categories", id, app.timestamp());
  return nullptr;
}

Json delete_fee_category(AppDb& app, const Args& args) {
  // Fee items keep pointing at the category, so it is only retired.
  app.db().execute("UPDATE fee_categories SET is_active = 0, updated_at = ?1 WHERE id = ?2",
                   {app.timestamp(), args.str("id")});
  return nullptr;
}

// ---- Fee items and the fee run ----

Json generate_fee_run(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  int32_t year = args.i32("year");

  std::string now = app.timestamp();
  std::string preview_id = new_uuid();
  std::string y = std::to_string(year);
  std::string period_start = y + "-01-01";
  std::string period_end = y + "-12-31";
  std::string due_date = y + "-03-01";

  struct Category {
    std::string id;
    int64_t amount;
  };
  uint64_t count = 0;
  int64_t total = 0;
  Db db = app.db();

  // One transaction for the whole run: one disk sync for thousands of items, and another process
  // cannot slip a duplicate in between the question and the insert. Items inserted before a
  // failure are kept.
  bulk_write(db, [&] {
    std::vector<Category> categories;
    {
      Stmt q = db.prepare(
          "SELECT id, amount, interval FROM fee_categories WHERE club_id = ?1 AND is_active = 1");
      q.bind(1, club_id);
      while (q.step()) categories.push_back({q.text(0), q.int64(1)});
    }
    std::vector<std::string> members;
    {
      Stmt q = db.prepare("SELECT id FROM club_members WHERE club_id = ?1 AND status = 'active'");
      q.bind(1, club_id);
      while (q.step()) members.push_back(q.text(0));
    }

    Stmt exists = db.prepare(
        "SELECT COUNT(*) > 0 FROM member_fees WHERE member_id = ?1 AND fee_category_id = ?2 AND "
        "period_start = ?3");
    Stmt insert = db.prepare(
        "INSERT INTO member_fees (id, member_id, fee_category_id, amount, period_start, "
        "period_end, status, due_date, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'open', ?7, ?8, ?9)");
    for (const auto& member : members) {
      for (const auto& cat : categories) {
        // A failing question ends the run: treating the pair as unbilled could bill it twice.
        std::array<SqlValue, 3> key = {member, cat.id, period_start};
        exists.bind_all(key);
        bool billed = exists.step() && exists.int64(0) != 0;
        exists.reset();
        if (billed) continue;

        int64_t next_total = checked_add(total, cat.amount);
        std::array<SqlValue, 9> row = {new_uuid(), member,   cat.id, cat.amount, period_start,
                                       period_end, due_date, now,    now};
        insert.bind_all(row);
        insert.run();
        insert.reset();
        ++count;
        total = next_total;
      }
    }
  });

  Json rec = Json::object();
  rec["count"] = count;
  rec["total_amount"] = total;
  rec["preview_id"] = preview_id;
  return rec;
}

JsonText list_member_fees(AppDb& app, const Args& args) {
  return app.db().records_json(
      "SELECT mf.id, mf.member_id, mf.fee_category_id, mf.amount, mf.period_start, "
      "mf.period_end, mf.status, mf.due_date, mf.paid_date, mf.paid_amount, mf.payment_method, "
      "mf.reminder_count, mf.last_reminder_date, mf.notes, mf.created_at, mf.updated_at "
      "FROM member_fees mf JOIN club_members cm ON mf.member_id = cm.id "
      "WHERE cm.club_id = ?1 ORDER BY mf.due_date DESC",
      kFeeFields, {args.str("clubId")});
}

JsonText list_member_fees_detailed(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  auto filter = args.opt_str("statusFilter");

  std::string sql =
      "SELECT mf.id, mf.member_id, cm.first_name || ' ' || cm.last_name, mf.fee_category_id, "
      "fc.name, mf.amount, mf.period_start, mf.period_end, mf.status, mf.due_date, "
      "mf.paid_date, mf.paid_amount, mf.reminder_count, mf.last_reminder_date "
      "FROM member_fees mf JOIN club_members cm ON mf.member_id = cm.id "
      "JOIN fee_categories fc ON mf.fee_category_id = fc.id WHERE cm.club_id = ?1";
  std::vector<SqlValue> params = {club_id};
  if (filter) {
    std::string status;
    for (char ch : *filter) {
      if (ch != '\'') status += ch;
    }
    sql += " AND mf.status = ?2";
    params.emplace_back(std::move(status));
  }
  sql += " ORDER BY mf.due_date DESC";
  return app.db().records_json(sql, kFeeDetailFields, params);
}

Json get_member_fee_categories(AppDb& app, const Args& args) {
  Stmt q = app.db().prepare(
      "SELECT mf.member_id, fc.name FROM member_fees mf "
      "JOIN fee_categories fc ON mf.fee_category_id = fc.id "
      "JOIN club_members cm ON mf.member_id = cm.id "
      "WHERE cm.club_id = ?1 AND mf.id = ("
      "SELECT mf2.id FROM member_fees mf2 WHERE mf2.member_id = mf.member_id "
      "ORDER BY mf2.due_date DESC LIMIT 1)");
  q.bind(1, args.str("clubId"));
  Json out = Json::object();
  while (q.step()) out[q.text(0)] = q.text(1);
  return out;
}

// ---- Payments, status and reminders ----

Json record_payment(AppDb& app, const Args& args) {
  std::string id = args.str("feeId");
  int64_t amount = args.i64("amount");
  std::string method = args.str("method");
  std::string now = app.timestamp();
  app.db().execute(
      "UPDATE member_fees SET status = 'paid', paid_date = ?1, paid_amount = ?2, "
      "payment_method = ?3, updated_at = ?4 WHERE id = ?5",
      {now, amount, method, now, id});
  return nullptr;
}

Json update_fee_status(AppDb& app, const Args& args) {
  std::string id = args.str("feeId");
  std::string status = args.str("status");
  app.db().execute("UPDATE member_fees SET status = ?1, updated_at = ?2 WHERE id = ?3",
                   {status, app.timestamp(), id});
  return nullptr;
}

Json delete_member_fee(AppDb& app, const Args& args) {
  std::string id = args.str("feeId");
  Db db = app.db();
  // Both deletes or neither: when the item itself cannot go (a booking still refers to it), its
  // payment rows must not be lost on the way.
  atomic(db, [&] {
    db.execute("DELETE FROM fee_payments WHERE member_fee_id = ?1", {id});
    db.execute("DELETE FROM member_fees WHERE id = ?1", {id});
  });
  return nullptr;
}

Json send_fee_reminder(AppDb& app, const Args& args) {
  std::vector<std::string> ids = args.str_list("feeIds");
  std::string now = app.timestamp();
  Db db = app.db();
  int64_t reminded = 0;
  bulk_write(db, [&] {
    Stmt update = db.prepare(
        "UPDATE member_fees SET reminder_count = reminder_count + 1, last_reminder_date = ?1, "
        "updated_at = ?2 WHERE id = ?3 AND status = 'open'");
    for (const auto& id : ids) {
      std::array<SqlValue, 3> params = {now, now, id};
      update.bind_all(params);
      reminded += update.run();
      update.reset();
    }
  });
  return reminded;
}

}  // namespace

std::span<const Command> fee_commands() {
  static const Command table[] = {
      {"create_fee_category", "Legt eine Beitragskategorie an", create_fee_category},
      {"list_fee_categories", "Listet die aktiven Beitragskategorien nach Namen",
       list_fee_categories},
      {"update_fee_category", "Ändert Felder einer Beitragskategorie", update_fee_category},
      {"delete_fee_category", "Deaktiviert eine Beitragskategorie", delete_fee_category},
      {"generate_fee_run", "Erstellt die offenen Beiträge eines Jahres", generate_fee_run},
      {"list_member_fees", "Listet alle Beiträge der Mitglieder eines Vereins", list_member_fees},
      {"list_member_fees_detailed", "Listet Beiträge mit Mitglieds- und Kategorienamen",
       list_member_fees_detailed},
      {"get_member_fee_categories",
       "Ordnet jedem Mitglied die Kategorie seines letzten Beitrags zu", get_member_fee_categories},
      {"record_payment", "Vermerkt die Zahlung eines Beitrags", record_payment},
      {"update_fee_status", "Setzt den Status eines Beitrags", update_fee_status},
      {"delete_member_fee", "Löscht einen Beitrag", delete_member_fee},
      {"send_fee_reminder", "Vermerkt Mahnungen für offene Beiträge", send_fee_reminder},
  };
  return table;
}

}  // namespace talmora
