// One club per command: no command links a record of one club with a record of another.
#include <functional>
#include <set>

#include "command_table.hpp"
#include "test_app.hpp"

namespace talmora::testing {
namespace {

// The records of one club that other records can be linked to.
struct ClubIds {
  // member2 is a second member of the same club, so a case can put the first member in a list and
  // the foreign club's second member next to it; option is the id of the poll's first option
  // ("Samstag").
  std::string club, member, member2, group, event, message, option;
};

// Each test gets two clubs, A and B, with the same set of linked records. A is the club a command
// works on, and B supplies the records that must be refused.
class OneClubPerCommand : public AppTest {
 protected:
  OneClubPerCommand() {
    // The clock is fixed before any record exists, so every record below is created at the same
    // set time on each run.
    set_now("2026-03-01T10:00:00Z");
    // Both clubs get parallel records. Their ids differ while their shapes match, so a case can
    // swap one club's record for the other's by changing only the ClubIds it reads from.
    a = make_records("Verein A");
    b = make_records("Verein B");
    // The file for the create_document case lies in the test directory. It is written once here
    // and is read by both the refused call and the accepted call.
    source = dir.path() / "Satzung.pdf";
    write_bytes(source, "%PDF-1.4 Satzung");
  }

  // Records are made in dependency order: the club first, then two members, a group and an event
  // in that club. Next comes a message written by the first member, and last a poll on that
  // message. Each step needs an id returned by an earlier one.
  ClubIds make_records(const std::string& name) {
    ClubIds ids;
    ids.club = make_club(name);
    // The club name is appended to the last name, so members of A and B never share a name and a
    // wrong link can't pass by matching names.
    ids.member = make_member(ids.club, "Erika", "Muster " + name);
    ids.member2 = make_member(ids.club, "Hans", "Beispiel " + name);
    // The command's JSON result is indexed by "id" to get the new group's id. Event and message
    // ids are read the same way.
    ids.group = call("create_group", {{"group", {{"club_id", ids.club}, {"name", "Chor"}}}})["id"];
    ids.event = call("create_event", {{"event",
                                       {{"club_id", ids.club},
                                        {"title", "Probe"},
                                        {"start_date", "2026-04-01T19:00:00"}}}})["id"];
    ids.message = call("create_message", {{"message",
                                           {{"club_id", ids.club},
                                            {"author_id", ids.member},
                                            {"title", "Fest"},
                                            {"content", "Wer hilft?"}}}})["id"];
    // The poll's result carries its options in the order given. Index 0 below is therefore the
    // "Samstag" option.
    Json poll = call("create_poll", {{"poll",
                                      {{"message_id", ids.message},
                                       {"question", "Tag?"},
                                       {"options", {"Samstag", "Sonntag"}}}}});
    ids.option = poll["options"][0]["id"];
    return ids;
  }

  // Every row of every table, so a refused call can be shown to have changed nothing.
  std::string everything() {
    std::string all;
    // Tables are listed in name order and each table's rows in rowid order. Two snapshots of an
    // unchanged database then give the same string, byte for byte.
    Stmt tables = db().prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (tables.step()) {
      std::string table = tables.text(0);
      // The table name is quoted as an identifier, so the name of any table found in sqlite_master
      // can be used in the query.
      Stmt rows = db().prepare("SELECT * FROM \"" + table + "\" ORDER BY rowid");
      while (rows.step()) {
        all += table + ":";
        // Each value is dumped as JSON and ended with "|". A change in any single column shows up
        // as a different string, and so does an added or removed row.
        for (int c = 0; c < rows.columns(); ++c) all += rows.value(c).dump() + "|";
        all += "\n";
      }
    }
    return all;
  }

  // Builds a path inside the test directory for an output file. The target path passed to each
  // case comes from here.
  std::string out(const std::string& name) { return (dir.path() / name).string(); }

  // In the refused run, a is the club of the command and b the club of the linked record. In the
  // accepted run, a plays both roles.
  ClubIds a, b;
  // Path of the prepared PDF, handed to link_cases so the document case can name it as its source.
  std::filesystem::path source;
};

// A command that links records, with arguments in which `own` is the club of the command (or of
// the record linked to) and `linked` supplies the record linked to it.
struct LinkCase {
  // Command names may repeat, as with create_event and create_message: each entry checks one
  // different link of the same command.
  const char* command;
  const char* what;  // which link, for the failure message
  // Called twice per case, first with (A, B) and then with (A, A). The builder must take every id
  // that is not being linked from own, so that the linked record is the only thing that can make
  // the call fail.
  std::function<Json(const ClubIds& own, const ClubIds& linked, const std::string& out)> args;
};

// source is captured by value in the document case, so the path stays valid after this function
// returns.
std::vector<LinkCase> link_cases(const std::filesystem::path& source) {
  return {
      {"create_group", "leader",
       [](const ClubIds& own, const ClubIds& l, const std::string&) {
         return Json{
             {"group", {{"club_id", own.club}, {"name", "Vorstand"}, {"leader_id", l.member}}}};
       }},
      {"update_group", "leader",
       [](const ClubIds& own, const ClubIds& l, const std::string&) {
         return Json{{"id", own.group}, {"data", {{"name", "Neu"}, {"leader_id", l.member}}}};
       }},
      {"add_member_to_group", "member",
       [](const ClubIds& own, const ClubIds& l, const std::string&) {
         // member2 is linked rather than member. In the accepted run this keeps the member list
         // distinct from the one used by bulk_add_to_group.
         return Json{{"groupId", own.group}, {"memberId", l.member2}};
       }},
      {"bulk_add_to_group", "members, one of them twice",
       [](const ClubIds& own, const ClubIds& l, const std::string&) {
         // The list mixes a valid member of A with B's member given twice. The refused run then
         // requires that nothing is added at all, not even own.member, since the snapshot must
         // stay unchanged.
         return Json{{"groupId", own.group}, {"memberIds", {own.member, l.member2, l.member2}}};
       }},
      {"create_event", "group",
       [](const ClubIds& own, const ClubIds& l, const std::string&) {
         return Json{{"event",
                      {{"club_id", own.club},
                       {"title", "Spiel"},
                       {"start_date", "2026-05-01"},
                       {"group_id", l.group}}}};
       }},
      {"create_event", "creator",
       [](const ClubIds& own, const ClubIds& l, const std::string&) {
         return Json{{"event",
                      {{"club_id", own.club},
                       {"title", "Spiel"},
                       {"start_date", "2026-05-01"},
                       {"created_by", l.member}}}};
       }},
      {"update_event", "group",
       [](const ClubIds& own, const ClubIds& l, const std::string&) {
         return Json{{"id", own.event}, {"data", {{"title", "Neu"}, {"group_id", l.group}}}};
       }},
      {"respond_to_event", "member",
       [](const ClubIds& own, const ClubIds& l, const std::string&) {
         return Json{{"eventId", own.event}, {"memberId", l.member}, {"response", "accepted"}};
       }},
      {"record_attendance", "second of two members",
       [](const ClubIds& own, const ClubIds& l, const std::string&) {
         // The first record is valid and only the second belongs to B. The whole call must be
         // refused and write no attendance for own.member either.
         return Json{{"eventId", own.event},
                     {"records",
                      {{{"member_id", own.member}, {"present", true}},
                       {{"member_id", l.member2}, {"present", false}}}}};
       }},
      {"create_message", "author",
       [](const ClubIds& own, const ClubIds& l, const std::string&) {
         return Json{
             {"message",
              {{"club_id", own.club}, {"author_id", l.member}, {"title", "T"}, {"content", "C"}}}};
       }},
      {"create_message", "target group",
       [](const ClubIds& own, const ClubIds& l, const std::string&) {
         return Json{{"message",
                      {{"club_id", own.club},
                       {"author_id", own.member},
                       {"title", "T"},
                       {"content", "C"},
                       {"target_type", "group"},
                       {"target_id", l.group}}}};
       }},
      {"publish_message", "author, with a poll",
       [](const ClubIds& own, const ClubIds& l, const std::string&) {
         // With a poll attached, a refusal must leave neither the message nor its poll or options
         // behind.
         return Json{
             {"message",
              {{"club_id", own.club}, {"author_id", l.member}, {"title", "T"}, {"content", "C"}}},
             {"pollQuestion", "Wann?"},
             {"pollOptions", {"Sa", "So"}}};
       }},
      {"publish_message", "target group",
       [](const ClubIds& own, const ClubIds& l, const std::string&) {
         return Json{{"message",
                      {{"club_id", own.club},
                       {"author_id", own.member},
                       {"title", "T"},
                       {"content", "C"},
                       {"target_type", "group"},
                       {"target_id", l.group}}}};
       }},
      {"create_comment", "author",
       [](const ClubIds& own, const ClubIds& l, const std::string&) {
         return Json{{"messageId", own.message}, {"authorId", l.member}, {"content", "Ich!"}};
       }},
      {"vote_on_poll", "member",
       [](const ClubIds& own, const ClubIds& l, const std::string&) {
         return Json{{"pollOptionId", own.option}, {"memberId", l.member}};
       }},
      {"mark_message_read", "member",
       [](const ClubIds& own, const ClubIds& l, const std::string&) {
         return Json{{"messageId", own.message}, {"memberId", l.member}};
       }},
      {"create_document", "uploader",
       [source](const ClubIds& own, const ClubIds& l, const std::string&) {
         // sourcePath points at the prepared PDF. A refused call must not copy it into the
         // documents folder, which the test checks by counting the files there.
         return Json{{"doc",
                      {{"club_id", own.club},
                       {"title", "Satzung"},
                       {"file_name", "Satzung.pdf"},
                       {"file_size", 0},
                       {"uploaded_by", l.member}}},
                     {"sourcePath", source.string()}};
       }},
  };
}

TEST_F(OneClubPerCommand, EveryLinkToASecondClubIsRefusedAndWithinTheClubWorks) {
  // n numbers the cases, so each one gets its own output path (ausgabe0.pdf, ausgabe1.pdf, and so
  // on).
  int n = 0;
  for (const LinkCase& c : link_cases(source)) {
    SCOPED_TRACE(std::string(c.command) + " (" + c.what + ")");
    std::string target = out("ausgabe" + std::to_string(n++) + ".pdf");
    // The snapshot is taken fresh for each case, after the accepted calls of earlier cases have
    // already changed the database.
    std::string before = everything();
    size_t documents_before = 0;
    // The documents folder may not exist before the first document is stored. In that case the
    // count stays 0 instead of the iterator throwing.
    if (std::filesystem::exists(data_dir / "documents")) {
      for ([[maybe_unused]] auto& f : std::filesystem::directory_iterator(data_dir / "documents"))
        ++documents_before;
    }

    // own is A and linked is B, so exactly one id in the arguments belongs to the other club.
    std::string error = call_error(c.command, c.args(a, b, target));
    // The error must contain the club-mismatch phrase. Any other failure, such as a missing field,
    // would not count as the club check.
    EXPECT_NE(error.find("gehört zu einem anderen Verein"), std::string::npos) << error;
    // Comparing full snapshots shows that the refusal wrote nothing. This covers list commands
    // too, where an early valid item could otherwise have been written before the foreign one.
    EXPECT_EQ(everything(), before);
    EXPECT_FALSE(std::filesystem::exists(target)) << "a file was written for the other club";
    size_t documents_after = 0;
    if (std::filesystem::exists(data_dir / "documents")) {
      for ([[maybe_unused]] auto& f : std::filesystem::directory_iterator(data_dir / "documents"))
        ++documents_after;
    }
    EXPECT_EQ(documents_after, documents_before) << "an orphan copy was left";

    // The same call with the club's own records goes through: the refusal was the club check.
    call(c.command, c.args(a, a, target));
    // The accepted call must change either the database or, through the "file" marker, write the
    // target file. before still matches the state just before this call, because the refused call
    // left everything unchanged.
    EXPECT_NE(everything() + (std::filesystem::exists(target) ? "file" : ""), before);
  }
}

// An id that exists in no club must still reach the database and fail there. The club check must
// not replace that error with its own message.
TEST_F(OneClubPerCommand, UnknownIdsStillFailOnTheForeignKey) {
  // Both errors are compared for equality with the exact SQLite message, not searched for a
  // phrase.
  EXPECT_EQ(call_error("add_member_to_group", {{"groupId", a.group}, {"memberId", "unbekannt"}}),
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(call_error("vote_on_poll", {{"pollOptionId", "unbekannt"}, {"memberId", a.member}}),
            "FOREIGN KEY constraint failed");
}

TEST_F(OneClubPerCommand, DuplicatedIdsCountOnce) {
  // Four ids with only two distinct members must count as two additions. The group starts with no
  // members, since make_records adds none to it.
  EXPECT_EQ(call("bulk_add_to_group",
                 {{"groupId", a.group}, {"memberIds", {a.member, a.member2, a.member, a.member}}}),
            2);
  // The group then holds exactly two members, so the repeated ids were not stored as extra rows.
  EXPECT_EQ(call("get_group_members", {{"groupId", a.group}}).size(), 2u);
}

// Every command of the table is either in the link table above or links no two records: a new
// command has to be placed in one of the two lists.
TEST_F(OneClubPerCommand, EveryCommandOfTheTableIsClassified) {
  // The set folds command names that appear in more than one link case, such as create_event, into
  // a single entry.
  std::set<std::string> linking;
  for (const LinkCase& c : link_cases(source)) linking.insert(c.command);
  // Checked in their own suites: the debit file takes only fee items of its club.
  // Checked in their own suites: the debit file takes only fee items of its club, a member's own
  // category only one of the member's club, the mandate references only the club's members, a
  // donation receipt only a member of its club (it needs the club's tax data first); the undoable
  // group addition runs the same check as bulk_add_to_group; a bank statement's decisions name
  // only fee items of the importing club.
  const std::set<std::string> linking_elsewhere = {
      "generate_sepa_xml",           "set_member_fee_category", "assign_mandate_references",
      "export_donation_receipt_pdf", "add_members_to_group",    "import_bank_statement"};
  // These take at most one record, or a club and lists within it, and write no link between two
  // records: a second club's id reads or changes only that record.
  const std::set<std::string> no_link = {"get_dashboard_stats",
                                         "bulk_update_members",
                                         "undo_member_changes",
                                         "undo_group_additions",
                                         "get_member_delete_impact",
                                         "waive_open_fees",
                                         "get_group_member_counts",
                                         "get_member_fee_category",
                                         "preview_fee_run",
                                         "list_fee_runs",
                                         "delete_fee_run",
                                         "reset_fee_status",
                                         "export_fee_reminder_pdf",
                                         "list_sepa_candidates",
                                         "list_sepa_files",
                                         "preview_bank_statement",
                                         "list_bank_statements",
                                         "cancel_sepa_file",
                                         "propose_sepa_collection_date",
                                         "list_donation_receipts",
                                         "delete_donation_receipt",
                                         "export_donation_receipt_duplicate",
                                         "export_collective_donation_receipt_pdf",
                                         "export_collective_donation_receipts",
                                         "list_collective_receipt_candidates",
                                         "list_repeating_events",
                                         "find_same_document",
                                         "get_app_preference",
                                         "set_app_preference",
                                         "delete_sample_club",
                                         "create_club",
                                         "get_club",
                                         "update_club",
                                         "list_clubs",
                                         "create_member",
                                         "get_member",
                                         "update_member",
                                         "delete_member",
                                         "list_members",
                                         "bulk_update_member_status",
                                         "get_member_statistics",
                                         "get_upcoming_birthdays",
                                         "import_members_file",
                                         "preview_members_import",
                                         "export_members_file",
                                         "import_members_csv",
                                         "export_members_csv",
                                         "export_member_data_dsgvo",
                                         "anonymize_member",
                                         "anonymize_members",
                                         "list_members_due_for_erasure",
                                         "list_groups",
                                         "get_group",
                                         "delete_group",
                                         "remove_member_from_group",
                                         "get_member_groups",
                                         "get_group_members",
                                         "list_events",
                                         "get_event",
                                         "cancel_event",
                                         "delete_event",
                                         "get_event_responses",
                                         "get_event_attendance",
                                         "get_attendance_statistics",
                                         "get_upcoming_events",
                                         "create_fee_category",
                                         "list_fee_categories",
                                         "update_fee_category",
                                         "delete_fee_category",
                                         "generate_fee_run",
                                         "list_member_fees",
                                         "list_member_fees_detailed",
                                         "get_member_fee_categories",
                                         "record_payment",
                                         "update_fee_status",
                                         "delete_member_fee",
                                         "send_fee_reminder",
                                         "create_cashbook_entry",
                                         "get_cashbook",
                                         "update_cashbook_entry",
                                         "delete_cashbook_entry",
                                         "copy_receipt_file",
                                         "discard_receipt_file",
                                         "get_receipt_path",
                                         "get_finance_statistics",
                                         "list_messages",
                                         "get_message",
                                         "pin_message",
                                         "delete_message",
                                         "get_message_read_count",
                                         "get_recent_messages",
                                         "list_comments",
                                         "create_poll",
                                         "get_polls_for_message",
                                         "get_message_mail_recipients",
                                         "list_documents",
                                         "delete_document",
                                         "get_document_path",
                                         "get_setting",
                                         "set_setting",
                                         "create_backup",
                                         "restore_backup",
                                         "export_cashbook_pdf",
                                         "export_member_list_pdf",
                                         "seed_test_data",
                                         "get_app_info",
                                         "lookup_bank",
                                         "list_members_page",
                                         "list_member_ids",
                                         "list_member_fees_page",
                                         "list_member_fee_ids",
                                         "list_cashbook_page",
                                         "get_progress",
                                         "cancel_task"};
  // Every command in the table must appear in exactly one of the three lists. A count of 0 means a
  // command was never classified, and a count of 2 or 3 means it was listed twice. Names that
  // appear in a list but not in the table are not checked here.
  for (const Command& c : commands()) {
    std::string name(c.name);
    int places = linking.count(name) + linking_elsewhere.count(name) + no_link.count(name);
    EXPECT_EQ(places, 1) << name << " must be in exactly one list";
  }
}

}  // namespace
}  // namespace talmora::testing
