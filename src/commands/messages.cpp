#include "commands/messages.hpp"

#include <array>
#include <vector>

#include "commands/ownership.hpp"
#include "core/error.hpp"
#include "core/transaction.hpp"

namespace talmora {

namespace {

// Message record fields, in order; also the column list of every message read.
constexpr std::array<std::string_view, 12> kMessageFields = {
    "id",       "club_id",     "author_id", "title",  "content",    "message_type",
    "priority", "target_type", "target_id", "pinned", "created_at", "updated_at"};

constexpr std::array<std::string_view, 4> kRecentFields = {"id", "title", "message_type",
                                                           "created_at"};

constexpr std::array<std::string_view, 6> kCommentFields = {
    "id", "message_id", "author_id", "author_name", "content", "created_at"};

constexpr std::array<std::string_view, 3> kOptionFields = {"id", "label", "vote_count"};

// The number of recent messages when the caller names none.
constexpr int64_t kDefaultRecentLimit = 5;

// Shown for a comment whose author can no longer be found.
constexpr const char* kUnknownAuthor = "Unbekannt";

// The options of one poll in their display order, each with its number of votes.
Json poll_options(const Db& db, const std::string& poll_id) {
  return db.query_records(
      "SELECT po.id, po.label, COUNT(pv.id) as votes "
      "FROM poll_options po LEFT JOIN poll_votes pv ON po.id = pv.poll_option_id "
      "WHERE po.poll_id = ?1 GROUP BY po.id ORDER BY po.sort_order",
      kOptionFields, {poll_id});
}

Json create_message(AppDb& app, const Args& args) {
  Record m = args.record("message");
  std::string club_id = m.str("club_id");
  std::string author_id = m.str("author_id");
  std::string title = m.str("title");
  std::string content = m.str("content");
  std::string message_type = m.opt_str("message_type").value_or("announcement");
  std::string priority = m.opt_str("priority").value_or("normal");
  std::string target_type = m.opt_str("target_type").value_or("all");
  auto target_id = m.opt_str("target_id");

  std::string id = new_uuid();
  std::string now = app.timestamp();
  require_same_club(app.db(), club_id, Owned::member, author_id);
  // The addressing is free text; when it names a group, it must be one of this club.
  if (target_type == "group") require_same_club(app.db(), club_id, Owned::group, target_id);
  app.db().execute(
      "INSERT INTO messages (id, club_id, author_id, title, content, message_type, priority, "
      "target_type, target_id, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
      {id, club_id, author_id, title, content, message_type, priority, target_type,
       sql_opt(target_id), now, now});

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

JsonText list_messages(AppDb& app, const Args& args) {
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
  require_club_of(app.db(), Owned::message, message_id, Owned::member, member_id);
  // The first mark counts; a repeat keeps its read_at.
  app.db().execute(
      "INSERT OR IGNORE INTO message_reads (id, message_id, member_id) VALUES (?1, ?2, ?3)",
      {new_uuid(), message_id, member_id});
  return nullptr;
}

Json get_message_read_count(AppDb& app, const Args& args) {
  return app.db().query_int("SELECT COUNT(*) FROM message_reads WHERE message_id = ?1",
                            {args.str("messageId")});
}

JsonText get_recent_messages(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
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
  require_club_of(db, Owned::message, message_id, Owned::member, author_id);
  db.execute(
      "INSERT INTO message_comments (id, message_id, author_id, content, created_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5)",
      {id, message_id, author_id, content, now});

  // The comment is stored; a failing name lookup must not turn that into an error.
  std::string author_name = kUnknownAuthor;
  try {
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
  return app.db().records_json(
      "SELECT mc.id, mc.message_id, mc.author_id, "
      "CASE WHEN cm.erased_at IS NOT NULL THEN 'gelöschtes Mitglied' "
      "ELSE COALESCE(cm.first_name || ' ' || cm.last_name, 'Unbekannt') END, mc.content, "
      "mc.created_at "
      "FROM message_comments mc LEFT JOIN club_members cm ON mc.author_id = cm.id "
      "WHERE mc.message_id = ?1 ORDER BY mc.created_at ASC",
      kCommentFields, {args.str("messageId")});
}

Json create_poll(AppDb& app, const Args& args) {
  Record p = args.record("poll");
  std::string message_id = p.str("message_id");
  std::string question = p.str("question");
  std::vector<std::string> labels = p.str_list("options");
  bool multiple_choice = p.opt_bool("multiple_choice").value_or(false);
  auto closes_at = p.opt_str("closes_at");

  std::string poll_id = new_uuid();
  std::vector<std::string> option_ids;
  for (size_t i = 0; i < labels.size(); ++i) option_ids.push_back(new_uuid());

  Db db = app.db();
  bulk_write(db, [&] {
    db.execute(
        "INSERT INTO polls (id, message_id, question, multiple_choice, closes_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5)",
        {poll_id, message_id, question, int64_t{multiple_choice ? 1 : 0}, sql_opt(closes_at)});
    Stmt stmt = db.prepare(
        "INSERT INTO poll_options (id, poll_id, label, sort_order) VALUES (?1, ?2, ?3, ?4)");
    for (size_t i = 0; i < labels.size(); ++i) {
      stmt.reset();
      stmt.bind_all(
          std::array<SqlValue, 4>{option_ids[i], poll_id, labels[i], static_cast<int64_t>(i)});
      stmt.run();
    }
  });

  Json options = Json::array();
  for (size_t i = 0; i < labels.size(); ++i) {
    options.push_back({{"id", option_ids[i]}, {"label", labels[i]}, {"vote_count", 0}});
  }
  Json rec = Json::object();
  rec["id"] = poll_id;
  rec["message_id"] = message_id;
  rec["question"] = question;
  rec["multiple_choice"] = multiple_choice;
  rec["closes_at"] = opt_json(closes_at);
  rec["options"] = std::move(options);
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
  for (auto& poll : polls) poll["options"] = poll_options(db, poll["id"].get<std::string>());
  return polls;
}

Json vote_on_poll(AppDb& app, const Args& args) {
  std::string option_id = args.str("pollOptionId");
  std::string member_id = args.str("memberId");
  require_club_of(app.db(), Owned::poll_option, option_id, Owned::member, member_id);
  Db db = app.db();
  // One vote per option and member. On a single-choice poll a vote for another option replaces
  // the member's earlier one, so nobody counts twice; on a multiple-choice poll it is added.
  atomic(db, [&] {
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
  };
  return table;
}

}  // namespace talmora
