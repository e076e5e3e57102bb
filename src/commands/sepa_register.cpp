/*
 * Serves the SEPA screen's register commands and keeps the sepa_files and sepa_file_items tables
 * in step with the direct-debit files on disk. An export registers a file with written false
 * before writing it, then marks it written on success or forgets it on failure.
 * settle_unfinished_sepa_files resolves records left without written_at by checking whether the
 * named file holds the record's message id. The date checks compare YYYY-MM-DD strings, whose
 * lexical order is their calendar order.
 */
#include "commands/sepa_register.hpp"

#include "commands/mandates.hpp"
#include "core/business_days.hpp"
#include "core/error.hpp"
#include "core/iban.hpp"
#include "core/transaction.hpp"
#include "services/file_io.hpp"
#include "services/sepa/pain008.hpp"

namespace talmora {

namespace {

// `list_sepa_candidates` {clubId}: the club's open fee items, oldest due first, each with what the
// screen shows before an export: the member, whether an IBAN and a complete mandate are there, and
// the newest file not cancelled that already holds the item (null fields when none).
constexpr std::string_view kCandidateFields[] = {"id",
                                                 "member_id",
                                                 "first_name",
                                                 "last_name",
                                                 "member_number",
                                                 "amount",
                                                 "due_date",
                                                 "iban",
                                                 "sepa_mandate_ref",
                                                 "sepa_mandate_date",
                                                 "sepa_file_id",
                                                 "sepa_file_created_at",
                                                 "sepa_file_name"};

// The subquery picks, for each fee item, the newest file not cancelled that holds it, with rowid
// breaking ties between files sharing a created_at. The LEFT JOIN keeps items that are in no file,
// with the three file columns null. Only items whose status is 'open' appear, so an item paid
// after export drops out even though its register rows stay.
JsonText list_sepa_candidates(AppDb& app, const Args& args) {
  return app.db().records_json(
      "SELECT mf.id, mf.member_id, cm.first_name, cm.last_name, cm.member_number, "
      "mf.amount, mf.due_date, cm.iban, cm.sepa_mandate_ref, cm.sepa_mandate_date, f.id, "
      "f.created_at, f.file_name "
      "FROM member_fees mf JOIN club_members cm ON cm.id = mf.member_id "
      "LEFT JOIN sepa_files f ON f.id = (SELECT i.sepa_file_id FROM sepa_file_items i "
      "JOIN sepa_files g ON g.id = i.sepa_file_id WHERE i.member_fee_id = mf.id AND "
      "g.cancelled_at IS NULL ORDER BY g.created_at DESC, g.rowid DESC LIMIT 1) "
      "WHERE cm.club_id = ?1 AND mf.status = 'open' "
      "ORDER BY mf.due_date, cm.last_name, cm.first_name, mf.id",
      kCandidateFields, {args.str("clubId")});
}

// Names for list_sepa_files' columns, in the order of its SELECT; the candidate list above names
// f.id "sepa_file_id", so records_json pairs names by position and both lists must change
// together.
constexpr std::string_view kFileFields[] = {
    "id",          "message_id",        "created_at",   "collection_date",
    "file_name",   "transaction_count", "total_amount", "creditor_iban",
    "cancelled_at"};

// `list_sepa_files` {clubId}: every registered file of the club, newest first.
JsonText list_sepa_files(AppDb& app, const Args& args) {
  return app.db().records_json(
      "SELECT id, message_id, created_at, collection_date, file_name, transaction_count, "
      "total_amount, creditor_iban, cancelled_at FROM sepa_files WHERE club_id = ?1 "
      "ORDER BY created_at DESC, rowid DESC",
      kFileFields, {args.str("clubId")});
}

// `cancel_sepa_file` {clubId, id}: marks a file that never reached the bank as cancelled; its
// items can be collected again. Returns the number of items freed.
Json cancel_sepa_file(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  std::string id = args.str("id");
  Db db = app.db();
  // The club_id condition makes a file of another club look unknown rather than cancellable.
  Stmt st = db.prepare("SELECT cancelled_at FROM sepa_files WHERE id = ?1 AND club_id = ?2");
  st.bind(1, id);
  st.bind(2, club_id);
  if (!st.step()) throw CommandError("Diese Lastschriftdatei ist nicht (mehr) verzeichnet.");
  if (!st.is_null(0)) throw CommandError("Diese Lastschriftdatei ist bereits storniert.");
  // Reset ends the read on sepa_files before the update writes to the same table.
  st.reset();
  db.execute("UPDATE sepa_files SET cancelled_at = ?1 WHERE id = ?2", {app.timestamp(), id});
  // Counts every item row of the file, since setting cancelled_at stops the file from holding any
  // of them back.
  return db.query_int("SELECT COUNT(*) FROM sepa_file_items WHERE sepa_file_id = ?1", {id});
}

// `propose_sepa_collection_date` {wanted}: `wanted` (YYYY-MM-DD, or empty) when it is a valid
// collection date, else the next valid one; `reason` says why another date was proposed (null
// when `wanted` holds).
Json propose_sepa_collection_date(AppDb& app, const Args& args) {
  std::string wanted = args.str("wanted");
  LocalDate today = app.today_local();
  std::string earliest = earliest_collection_date(today);
  Json result = Json::object();
  // An empty or malformed `wanted` is not an error; the earliest date is proposed instead.
  if (!sepa::valid_iso_date(wanted)) {
    result["date"] = earliest;
    result["reason"] =
        "Frühestmöglicher Einzugstermin: der nächste TARGET2-Geschäftstag nach heute.";
    return result;
  }
  // Plain string comparison suffices because both are YYYY-MM-DD; a date equal to earliest goes on
  // to the business-day check.
  if (wanted < earliest) {
    result["date"] = earliest;
    result["reason"] = "Der " + german_date(wanted) +
                       " ist zu früh: Das Einzugsdatum muss mindestens einen TARGET2-Geschäftstag "
                       "nach heute liegen.";
    return result;
  }
  // Reached only with wanted at or after earliest, so the next business day on or after it cannot
  // be too early either.
  if (auto why = why_no_business_day(wanted)) {
    std::string next = business_day_on_or_after(wanted);
    result["date"] = next;
    result["reason"] = "Der " + german_date(wanted) + " ist kein TARGET2-Geschäftstag (" + *why +
                       "); vorgeschlagen wird der nächste Geschäftstag.";
    return result;
  }
  result["date"] = wanted;
  // A null reason tells the screen that the wanted date was accepted unchanged.
  result["reason"] = nullptr;
  return result;
}

}  // namespace

// fee_ids and amounts are parallel: item i gets amounts[i], so amounts must hold at least as many
// entries as fee_ids. written_at is set to created_at when the file already stands, and is
// otherwise left NULL for a later mark or forget.
std::string register_sepa_file(const Db& db, const SepaFileRecord& file,
                               const std::vector<std::string>& fee_ids,
                               const std::vector<int64_t>& amounts, bool written) {
  std::string id = new_uuid();
  // Running in one transaction means a failure on any item insert also drops the file row.
  atomic(db, [&] {
    db.execute(
        "INSERT INTO sepa_files (id, club_id, message_id, created_at, collection_date, file_name, "
        "transaction_count, total_amount, creditor_iban, written_at) VALUES (?1, ?2, ?3, ?4, ?5, "
        "?6, ?7, ?8, ?9, ?10)",
        {id, file.club_id, file.message_id, file.created_at, file.collection_date, file.file_name,
         file.transaction_count, file.total_amount, file.creditor_iban,
         written ? SqlValue(file.created_at) : SqlValue()});
    for (size_t i = 0; i < fee_ids.size(); ++i) {
      db.execute(
          "INSERT INTO sepa_file_items (id, sepa_file_id, member_fee_id, amount) VALUES (?1, ?2, "
          "?3, ?4)",
          {new_uuid(), id, fee_ids[i], amounts[i]});
    }
  });
  return id;
}

bool mark_sepa_file_written(const Db& db, const std::string& id, const std::string& now) {
  // Succeeds only when the update changed a row; zero changed rows means no record with that id
  // was left.
  return db.execute("UPDATE sepa_files SET written_at = ?1 WHERE id = ?2", {now, id}) > 0;
}

void forget_sepa_file(const Db& db, const std::string& id) {
  // Items are deleted before their file row, and the transaction makes the two deletes all or
  // nothing.
  atomic(db, [&] {
    db.execute("DELETE FROM sepa_file_items WHERE sepa_file_id = ?1", {id});
    db.execute("DELETE FROM sepa_files WHERE id = ?1", {id});
  });
}

namespace {

// Whether the file at `path` is the one with `message_id`: the group header, with the message id,
// stands at the start of every file the program writes.
bool file_holds_message(const std::string& path, const std::string& message_id) {
  try {
    InputFile file = InputFile::open(path, kMaxListBytes);
    // Only the first 8192 bytes are read, so the message id must appear there; it is matched as a
    // whole <MsgId> element, so an id that only shares a prefix does not count.
    std::string head(8192, '\0');
    head.resize(file.read_at(head.data(), head.size(), 0));
    return head.find("<MsgId>" + message_id + "</MsgId>") != std::string::npos;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

SettledSepaFiles settle_unfinished_sepa_files(const Db& db, const std::string& now) {
  SettledSepaFiles settled;
  // Results are gathered while the SELECT steps and applied only afterwards, so no update or
  // delete runs on sepa_files while that statement is still reading it.
  std::vector<std::pair<std::string, bool>> outcome;
  for (Stmt rows =
           db.prepare("SELECT id, file_name, message_id FROM sepa_files WHERE written_at IS NULL");
       rows.step();) {
    outcome.emplace_back(rows.text(0), file_holds_message(rows.text(1), rows.text(2)));
  }
  for (const auto& [id, stands] : outcome) {
    if (stands) {
      // A record settled elsewhere in the meantime makes mark return false and is counted in
      // neither field.
      settled.written += mark_sepa_file_written(db, id, now) ? 1 : 0;
    } else {
      forget_sepa_file(db, id);
      ++settled.removed;
    }
  }
  return settled;
}

std::optional<std::string> collection_date_problem(const std::string& date,
                                                   const LocalDate& today) {
  // Applies the same checks in the same order as propose_sepa_collection_date (too early first,
  // then not a business day), but reports the date to use instead of choosing it.
  std::string earliest = earliest_collection_date(today);
  if (date < earliest) {
    return "Das Einzugsdatum " + german_date(date) +
           " ist zu früh: Es muss mindestens einen TARGET2-Geschäftstag nach heute liegen. "
           "Frühestmöglicher Termin: " +
           german_date(earliest) + ".";
  }
  if (auto why = why_no_business_day(date)) {
    return "Das Einzugsdatum " + german_date(date) + " ist kein TARGET2-Geschäftstag (" + *why +
           "). Nächster Geschäftstag: " + german_date(business_day_on_or_after(date)) + ".";
  }
  return std::nullopt;
}

std::span<const Command> sepa_register_commands() {
  // The function-local static array keeps the returned span valid for the program's whole run.
  static const Command table[] = {
      {"list_sepa_candidates",
       "Listet die offenen Beiträge des Vereins mit Mandat und früherer Lastschriftdatei",
       list_sepa_candidates},
      {"list_sepa_files", "Listet die geschriebenen SEPA-Lastschriftdateien des Vereins",
       list_sepa_files},
      {"cancel_sepa_file",
       "Storniert eine nicht eingereichte Lastschriftdatei und gibt ihre Beiträge frei",
       cancel_sepa_file},
      {"propose_sepa_collection_date", "Schlägt ein gültiges Einzugsdatum (TARGET2) vor",
       propose_sepa_collection_date},
  };
  return table;
}

}  // namespace talmora
