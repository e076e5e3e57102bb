/*
 * Command handlers for a club's message board: messages, comments, read marks, polls with options
 * and votes, and the e-mail recipients of a message. Each handler reads its arguments from Args,
 * works through the Db of the AppDb, and returns a Json record or JSON text built from the fixed
 * field lists at the top, whose order must match the selected columns. Writes that span several
 * tables run inside atomic or bulk_write. insert_message and insert_poll open no transaction of
 * their own and leave that to their caller. message_commands exposes every handler by name.
 */
#include "commands/messages.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "commands/ownership.hpp"
#include "core/error.hpp"
#include "core/transaction.hpp"
#include "core/utf8.hpp"

namespace talmora {

namespace {

// Message record fields, in order; also the column list of every message read.
constexpr std::array<std::string_view, 12> kMessageFields = {
    "id",       "club_id",     "author_id", "title",  "content",    "message_type",
    "priority", "target_type", "target_id", "pinned", "created_at", "updated_at"};

// Fields of get_recent_messages, in the order its SELECT names the columns.
constexpr std::array<std::string_view, 4> kRecentFields = {"id", "title", "message_type",
                                                           "created_at"};

// author_name is not a stored column: list_comments computes it with a CASE over the joined
// member, in this fourth position.
constexpr std::array<std::string_view, 6> kCommentFields = {
    "id", "message_id", "author_id", "author_name", "content", "created_at"};

// The SQL of poll_options names its third column votes; the record reports it under this list's
// name, vote_count.
constexpr std::array<std::string_view, 3> kOptionFields = {"id", "label", "vote_count"};

// The number of recent messages when the caller names none.
constexpr int64_t kDefaultRecentLimit = 5;

// Shown for a comment whose author can no longer be found.
constexpr const char* kUnknownAuthor = "Unbekannt";

// The options of one poll in their display order, each with its number of votes.
Json poll_options(const Db& db, const std::string& poll_id) {
  // The LEFT JOIN keeps options nobody voted for, and COUNT(pv.id) counts only matched votes, so
  // options A with two votes and B with none give 2 and 0 instead of B dropping out.
  return db.query_records(
      "SELECT po.id, po.label, COUNT(pv.id) as votes "
      "FROM poll_options po LEFT JOIN poll_votes pv ON po.id = pv.poll_option_id "
      "WHERE po.poll_id = ?1 GROUP BY po.id ORDER BY po.sort_order",
      kOptionFields, {poll_id});
}

// Stores one message and returns its record; the caller holds the transaction when it writes more.
Json insert_message(AppDb& app, const Db& db, const Record& m) {
  std::string club_id = m.str("club_id");
  std::string author_id = m.str("author_id");
  std::string title = m.str("title");
  std::string content = m.str("content");
  // Defaults are filled in here, and the same values go both into the row and into the returned
  // record, so the record matches what was stored.
  std::string message_type = m.opt_str("message_type").value_or("announcement");
  std::string priority = m.opt_str("priority").value_or("normal");
  std::string target_type = m.opt_str("target_type").value_or("all");
  auto target_id = m.opt_str("target_id");

  std::string id = new_uuid();
  std::string now = app.timestamp();
  // Checked before the INSERT, so a refused author or group writes nothing.
  require_same_club(db, club_id, Owned::member, author_id);
  // The addressing is free text; when it names a group, it must be one of this club.
  if (target_type == "group") require_same_club(db, club_id, Owned::group, target_id);
  // pinned is left to the table here; the record built below reports it as 0.
  db.execute(
      "INSERT INTO messages (id, club_id, author_id, title, content, message_type, priority, "
      "target_type, target_id, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
      {id, club_id, author_id, title, content, message_type, priority, target_type,
       sql_opt(target_id), now, now});

  // Built from the inputs instead of being read back, which saves a query; its keys follow
  // kMessageFields.
  Json rec = Json::object();
  rec["id"] = id;
  rec["club_id"] = club_id;
  rec["author_id"] = author_id;
  rec["title"] = title;
  rec["content"] = content;
  rec["message_type"] = message_type;
  rec["priority"] = priority;
  rec["target_type"] = target_type;
  rec["target_id"] = opt_json(target_id);
  rec["pinned"] = 0;
  rec["created_at"] = now;
  rec["updated_at"] = now;
  return rec;
}

Json create_message(AppDb& app, const Args& args) {
  Record m = args.record("message");
  return insert_message(app, app.db(), m);
}

JsonText list_messages(AppDb& app, const Args& args) {
  // Pinned messages come first, newest first within each group; the column order must stay that of
  // kMessageFields.
  return app.db().records_json(
      "SELECT id, club_id, author_id, title, content, message_type, priority, target_type, "
      "target_id, pinned, created_at, updated_at "
      "FROM messages WHERE club_id = ?1 ORDER BY pinned DESC, created_at DESC",
      kMessageFields, {args.str("clubId")});
}

Json get_message(AppDb& app, const Args& args) {
  return app.db().query_record(
      "SELECT id, club_id, author_id, title, content, message_type, priority, target_type, "
      "target_id, pinned, created_at, updated_at FROM messages WHERE id = ?1",
      kMessageFields, {args.str("messageId")});
}

Json pin_message(AppDb& app, const Args& args) {
  std::string id = args.str("messageId");
  bool pinned = args.boolean("pinned");
  // Only updated_at moves, so a message keeps its place within its group.
  app.db().execute("UPDATE messages SET pinned = ?1, updated_at = ?2 WHERE id = ?3",
                   {int64_t{pinned ? 1 : 0}, app.timestamp(), id});
  return nullptr;
}

// Deepest rows go first: votes found through options and polls, then options, polls, comments and
// read marks, and the message last.
Json delete_message(AppDb& app, const Args& args) {
  std::string id = args.str("messageId");
  Db db = app.db();
  // All or nothing: a message must not survive with its polls, comments or reads half gone.
  atomic(db, [&] {
    db.execute(
        "DELETE FROM poll_votes WHERE poll_option_id IN (SELECT po.id FROM poll_options po JOIN "
        "polls p ON po.poll_id = p.id WHERE p.message_id = ?1)",
        {id});
    db.execute(
        "DELETE FROM poll_options WHERE poll_id IN (SELECT id FROM polls WHERE "
        "message_id = ?1)",
        {id});
    db.execute("DELETE FROM polls WHERE message_id = ?1", {id});
    db.execute("DELETE FROM message_comments WHERE message_id = ?1", {id});
    db.execute("DELETE FROM message_reads WHERE message_id = ?1", {id});
    db.execute("DELETE FROM messages WHERE id = ?1", {id});
  });
  return nullptr;
}

Json mark_message_read(AppDb& app, const Args& args) {
  std::string message_id = args.str("messageId");
  std::string member_id = args.str("memberId");
  // Message and member must belong to the same club; this is checked before anything is written.
  require_club_of(app.db(), Owned::message, message_id, Owned::member, member_id);
  // The first mark counts; a repeat keeps its read_at.
  app.db().execute(
      "INSERT OR IGNORE INTO message_reads (id, message_id, member_id) VALUES (?1, ?2, ?3)",
      {new_uuid(), message_id, member_id});
  return nullptr;
}

// Counts the read rows of the message; an unknown id gives 0.
Json get_message_read_count(AppDb& app, const Args& args) {
  return app.db().query_int("SELECT COUNT(*) FROM message_reads WHERE message_id = ?1",
                            {args.str("messageId")});
}

JsonText get_recent_messages(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  // The limit defaults to 5 and is bound as a parameter; SQLite treats a negative LIMIT as no
  // upper bound.
  int64_t limit = args.opt_i64("limit").value_or(kDefaultRecentLimit);
  return app.db().records_json(
      "SELECT id, title, message_type, created_at FROM messages\n"
      "WHERE club_id = ?1 ORDER BY created_at DESC LIMIT ?2",
      kRecentFields, {club_id, limit});
}

Json create_comment(AppDb& app, const Args& args) {
  std::string message_id = args.str("messageId");
  std::string author_id = args.str("authorId");
  std::string content = args.str("content");

  std::string id = new_uuid();
  std::string now = app.timestamp();
  Db db = app.db();
  // Checked before the INSERT, so no comment is stored whose message and author belong to
  // different clubs.
  require_club_of(db, Owned::message, message_id, Owned::member, author_id);
  db.execute(
      "INSERT INTO message_comments (id, message_id, author_id, content, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5)",
      {id, message_id, author_id, content, now});

  // The comment is stored; a failing name lookup must not turn that into an error.
  std::string author_name = kUnknownAuthor;
  try {
    // An erased member shows as "gelöschtes Mitglied", the same text list_comments gives, so the
    // returned comment reads as it will later be listed; when no member row is found, the name
    // stays kUnknownAuthor.
    if (auto name = db.query_opt_text(
            "SELECT CASE WHEN erased_at IS NOT NULL THEN 'gelöschtes Mitglied' "
            "ELSE first_name || ' ' || last_name END FROM club_members WHERE id = ?1",
            {author_id})) {
      author_name = *name;
    }
  } catch (const CommandError&) {
  }

  Json rec = Json::object();
  rec["id"] = id;
  rec["message_id"] = message_id;
  rec["author_id"] = author_id;
  rec["author_name"] = author_name;
  rec["content"] = content;
  rec["created_at"] = now;
  return rec;
}

JsonText list_comments(AppDb& app, const Args& args) {
  // The LEFT JOIN keeps comments whose author row is gone; then the joined names are NULL and
  // COALESCE yields "Unbekannt", matching kUnknownAuthor. Comments are listed oldest first.
  return app.db().records_json(
      "SELECT mc.id, mc.message_id, mc.author_id, "
      "CASE WHEN cm.erased_at IS NOT NULL THEN 'gelöschtes Mitglied' "
      "ELSE COALESCE(cm.first_name || ' ' || cm.last_name, 'Unbekannt') END, mc.content, "
      "mc.created_at "
      "FROM message_comments mc LEFT JOIN club_members cm ON mc.author_id = cm.id "
      "WHERE mc.message_id = ?1 ORDER BY mc.created_at ASC",
      kCommentFields, {args.str("messageId")});
}

// Stores a poll with its options in their order and returns its record (every count 0).
Json insert_poll(const Db& db, const std::string& message_id, const std::string& question,
                 const std::vector<std::string>& labels, bool multiple_choice,
                 const std::optional<std::string>& closes_at) {
  std::string poll_id = new_uuid();
  std::vector<std::string> option_ids;
  // The option ids are made up front so that the same ids go into the rows and into the returned
  // record.
  for (size_t i = 0; i < labels.size(); ++i) option_ids.push_back(new_uuid());

  db.execute(
      "INSERT INTO polls (id, message_id, question, multiple_choice, closes_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5)",
      {poll_id, message_id, question, int64_t{multiple_choice ? 1 : 0}, sql_opt(closes_at)});
  // One prepared statement serves every option: reset, bind, run. sort_order is the option's index
  // (0, 1, 2, …), which poll_options orders by.
  Stmt stmt = db.prepare(
      "INSERT INTO poll_options (id, poll_id, label, sort_order) VALUES (?1, ?2, ?3, ?4)");
  for (size_t i = 0; i < labels.size(); ++i) {
    stmt.reset();
    stmt.bind_all(
        std::array<SqlValue, 4>{option_ids[i], poll_id, labels[i], static_cast<int64_t>(i)});
    stmt.run();
  }

  Json options = Json::array();
  for (size_t i = 0; i < labels.size(); ++i) {
    options.push_back({{"id", option_ids[i]}, {"label", labels[i]}, {"vote_count", 0}});
  }
  Json rec = Json::object();
  rec["id"] = poll_id;
  rec["message_id"] = message_id;
  rec["question"] = question;
  // Returned as a JSON boolean while the row stores 1 or 0; get_polls_for_message converts the
  // stored value the same way.
  rec["multiple_choice"] = multiple_choice;
  rec["closes_at"] = opt_json(closes_at);
  rec["options"] = std::move(options);
  return rec;
}

Json create_poll(AppDb& app, const Args& args) {
  Record p = args.record("poll");
  std::string message_id = p.str("message_id");
  std::string question = p.str("question");
  // Labels and closes_at are stored as given here; the trimming and checks of checked_poll apply
  // only in publish_message.
  std::vector<std::string> labels = p.str_list("options");
  bool multiple_choice = p.opt_bool("multiple_choice").value_or(false);
  auto closes_at = p.opt_str("closes_at");
  Db db = app.db();
  return bulk_write(db, [&] {
    return insert_poll(db, message_id, question, labels, multiple_choice, closes_at);
  });
}

// Strips ASCII blanks at both ends, e.g. "  Ja \n" gives "Ja"; an all-blank or empty string finds
// npos and gives "".
std::string trimmed(std::string_view s) {
  constexpr std::string_view kBlank = " \t\r\n\v\f";
  auto first = s.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return "";
  auto last = s.find_last_not_of(kBlank);
  return std::string(s.substr(first, last - first + 1));
}

// A real calendar date written "YYYY-MM-DD".
bool is_iso_date(std::string_view s) {
  // The shape is checked first: ten characters, dashes at positions 4 and 7, digits everywhere
  // else. Then chrono checks that the day exists, so month 13 or February 30 fail, and February 29
  // passes only in a leap year.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  // Reads a run of digits already checked, so there is no sign and the year stays at most 9999.
  auto num = [&](size_t at, size_t len) {
    int v = 0;
    for (size_t i = at; i < at + len; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  std::chrono::year_month_day d{std::chrono::year{num(0, 4)},
                                std::chrono::month{static_cast<unsigned>(num(5, 2))},
                                std::chrono::day{static_cast<unsigned>(num(8, 2))}};
  return d.ok();
}

// The poll a new message carries, checked before anything is stored: a question, at least two
// answers, none empty and none twice (compared without case and surrounding blanks), and a
// closing date that is a date.
struct PollDraft {
  std::string question;
  std::vector<std::string> options;
  bool multiple_choice = false;
  std::optional<std::string> closes_at;
};

// The poll comes as the arguments pollQuestion (its presence asks for a poll), pollOptions,
// pollMultipleChoice and pollClosesAt.
PollDraft checked_poll(const Args& args, const std::string& question) {
  PollDraft d;
  // The question is trimmed; a question of blanks only counts as missing.
  d.question = trimmed(question);
  if (d.question.empty()) throw CommandError("Die Umfrage braucht eine Frage.");
  std::vector<std::string> seen;
  // Each label is trimmed and compared by its case-folded form with those seen before. The error
  // gives the empty answer's position from 1, which is exact because every earlier answer was
  // accepted.
  for (const std::string& raw : args.str_list("pollOptions")) {
    std::string label = trimmed(raw);
    if (label.empty()) {
      throw CommandError("Antwort " + std::to_string(d.options.size() + 1) +
                         " der Umfrage ist leer. Bitte füllen oder entfernen Sie sie.");
    }
    std::string folded = fold_case(label);
    if (std::find(seen.begin(), seen.end(), folded) != seen.end()) {
      throw CommandError("Die Antwort „" + label + "“ steht zweimal in der Umfrage.");
    }
    seen.push_back(std::move(folded));
    d.options.push_back(std::move(label));
  }
  // Counted after every answer passed its checks, so two blank answers fail earlier, at the first
  // one.
  if (d.options.size() < 2) throw CommandError("Eine Umfrage braucht mindestens zwei Antworten.");
  d.multiple_choice = args.opt_bool("pollMultipleChoice").value_or(false);
  // A blank closing date counts as none; any other text must be a real date and is stored trimmed.
  if (auto closes = args.opt_str("pollClosesAt"); closes && !trimmed(*closes).empty()) {
    if (!is_iso_date(trimmed(*closes))) {
      throw CommandError("Das Enddatum der Umfrage ist kein gültiges Datum (JJJJ-MM-TT).");
    }
    d.closes_at = trimmed(*closes);
  }
  return d;
}

// A new message, with its poll when it has one, stored all or nothing: a refused poll leaves no
// message behind.
Json publish_message(AppDb& app, const Args& args) {
  Record m = args.record("message");
  std::optional<PollDraft> poll;
  // The poll is checked before the transaction opens, so a refused poll throws before anything is
  // written.
  if (auto question = args.opt_str("pollQuestion")) poll = checked_poll(args, *question);
  Db db = app.db();
  // atomic returns the lambda's result. The poll takes the new message's id from the record just
  // built, inside the same transaction.
  return atomic(db, [&] {
    Json rec = Json::object();
    rec["message"] = insert_message(app, db, m);
    rec["poll"] = nullptr;
    if (poll) {
      rec["poll"] = insert_poll(db, rec["message"]["id"].get<std::string>(), poll->question,
                                poll->options, poll->multiple_choice, poll->closes_at);
    }
    return rec;
  });
}

// Who a message reaches by e-mail: the active, not erased members of its club among its
// recipients (all members, the chosen group, the board or the administrators). Addresses are
// trimmed and each is given once (compared without case), in the order of the members' names.
Json get_message_mail_recipients(AppDb& app, const Args& args) {
  std::string message_id = args.str("messageId");
  Db db = app.db();
  // target_type is read first to choose the filter; an unknown message id throws here instead of
  // giving an empty list.
  auto target = db.query_opt_text("SELECT target_type FROM messages WHERE id = ?1", {message_id});
  if (!target) throw CommandError("Nachricht nicht gefunden.");
  // Any other target_type, such as "all", keeps the filter empty: every active, not erased member
  // of the club.
  std::string filter;
  if (*target == "group") {
    filter =
        " AND cm.id IN (SELECT gm.member_id FROM group_memberships gm WHERE gm.group_id = "
        "m.target_id)";
  } else if (*target == "role_board") {
    // The board recipients include the treasurers.
    filter = " AND cm.role IN ('board', 'treasurer')";
  } else if (*target == "role_admin") {
    filter = " AND cm.role = 'admin'";
  }
  // The filter is always one of the fixed texts above; the group comes from the message row's
  // target_id, not from the arguments.
  Stmt stmt = db.prepare(
      "SELECT cm.email FROM messages m JOIN club_members cm ON cm.club_id = m.club_id "
      "WHERE m.id = ?1 AND cm.status = 'active' AND cm.erased_at IS NULL" +
      filter + " ORDER BY cm.last_name, cm.first_name, cm.id");
  stmt.bind(1, message_id);
  Json addresses = Json::array();
  // seen holds the folded addresses; the first spelling in name order is kept, so two members
  // sharing an address in different case give one entry.
  std::vector<std::string> seen;
  // member_count counts every matched member, duplicates included; without_address counts those
  // whose trimmed address is empty or NULL.
  int64_t members = 0;
  int64_t without = 0;
  while (stmt.step()) {
    ++members;
    std::string email = trimmed(stmt.opt_text(0).value_or(""));
    if (email.empty()) {
      ++without;
      continue;
    }
    std::string folded = fold_case(email);
    if (std::find(seen.begin(), seen.end(), folded) != seen.end()) continue;
    seen.push_back(std::move(folded));
    addresses.push_back(std::move(email));
  }
  Json rec = Json::object();
  rec["addresses"] = std::move(addresses);
  rec["member_count"] = members;
  rec["without_address"] = without;
  return rec;
}

Json get_polls_for_message(AppDb& app, const Args& args) {
  std::string message_id = args.str("messageId");
  Db db = app.db();
  Json polls = Json::array();
  {
    Stmt stmt = db.prepare(
        "SELECT id, message_id, question, multiple_choice, closes_at FROM polls "
        "WHERE message_id = ?1");
    stmt.bind(1, message_id);
    while (stmt.step()) {
      Json rec = Json::object();
      rec["id"] = stmt.text(0);
      rec["message_id"] = stmt.text(1);
      rec["question"] = stmt.text(2);
      rec["multiple_choice"] = stmt.int64(3) != 0;
      rec["closes_at"] = opt_json(stmt.opt_text(4));
      polls.push_back(std::move(rec));
    }
  }
  // One options query per poll, ordered by sort_order, each option with its vote count.
  for (auto& poll : polls) poll["options"] = poll_options(db, poll["id"].get<std::string>());
  return polls;
}

Json vote_on_poll(AppDb& app, const Args& args) {
  std::string option_id = args.str("pollOptionId");
  std::string member_id = args.str("memberId");
  // Option and member must share a club; checked before anything changes.
  require_club_of(app.db(), Owned::poll_option, option_id, Owned::member, member_id);
  Db db = app.db();
  // One vote per option and member. On a single-choice poll a vote for another option replaces
  // the member's earlier one, so nobody counts twice; on a multiple-choice poll it is added.
  atomic(db, [&] {
    // For a single-choice poll, the member's votes on the poll's other options are deleted; for
    // multiple choice the subquery finds nothing. INSERT OR IGNORE then adds the vote or keeps an
    // existing one. Example: a member who voted B on a single-choice poll now votes A, so B loses
    // one vote and A gains one.
    db.execute(
        "DELETE FROM poll_votes WHERE member_id = ?2 AND poll_option_id <> ?1 AND poll_option_id "
        "IN (SELECT other.id FROM poll_options chosen JOIN polls p ON p.id = chosen.poll_id "
        "JOIN poll_options other ON other.poll_id = p.id "
        "WHERE chosen.id = ?1 AND p.multiple_choice = 0)",
        {option_id, member_id});
    db.execute(
        "INSERT OR IGNORE INTO poll_votes (id, poll_option_id, member_id) VALUES (?1, ?2, ?3)",
        {new_uuid(), option_id, member_id});
  });
  return nullptr;
}

}  // namespace

// The table is static, so the returned span stays valid for the whole run. Each entry holds a
// command name, a German description and its handler.
std::span<const Command> message_commands() {
  static const Command table[] = {
      {"create_message", "Legt eine Nachricht an", create_message},
      {"list_messages", "Listet die Nachrichten eines Vereins, angeheftete zuerst", list_messages},
      {"get_message", "Liest eine Nachricht", get_message},
      {"pin_message", "Heftet eine Nachricht an oder löst sie", pin_message},
      {"delete_message", "Löscht eine Nachricht mit Kommentaren, Umfragen und Lesemarken",
       delete_message},
      {"mark_message_read", "Vermerkt, dass ein Mitglied eine Nachricht gelesen hat",
       mark_message_read},
      {"get_message_read_count", "Zählt die Leser einer Nachricht", get_message_read_count},
      {"get_recent_messages", "Die neuesten Nachrichten eines Vereins", get_recent_messages},
      {"create_comment", "Kommentiert eine Nachricht", create_comment},
      {"list_comments", "Listet die Kommentare einer Nachricht", list_comments},
      {"create_poll", "Legt eine Umfrage zu einer Nachricht an", create_poll},
      {"get_polls_for_message", "Listet die Umfragen einer Nachricht mit Stimmenzahlen",
       get_polls_for_message},
      {"vote_on_poll", "Gibt eine Stimme für eine Antwort einer Umfrage ab", vote_on_poll},
      {"publish_message", "Veröffentlicht eine Nachricht, auf Wunsch mit einer Umfrage",
       publish_message},
      {"get_message_mail_recipients",
       "Die E-Mail-Adressen der Empfänger einer Nachricht und wie vielen eine Adresse fehlt",
       get_message_mail_recipients},
  };
  return table;
}

}  // namespace talmora
