/*
 * Creates the sample sports club and, on request, deletes it again. Both are exposed as commands
 * through `seed_commands`. Seeding fills the club from the fixed tables below, all in one
 * transaction, and tags the club with a settings marker. Deletion refuses any club without that
 * marker and clears the club's rows in a fixed order. Members are identified by their 1-based
 * position in `kMembers`. That position alone determines each member's number, sex, phone, role,
 * status, IBAN, house number, group and fee.
 */
#include "commands/seed.hpp"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/iban.hpp"
#include "core/transaction.hpp"

namespace talmora {

namespace {

// The existence check in `seed_test_data` repeats this name as an SQL literal, so the two must
// stay identical or a second seeding is no longer refused.
constexpr const char* kClubName = "TSV Musterstadt 1920 e.V.";
// The settings key that marks a club as the sample.
constexpr std::string_view kSampleMarker = "sample_club";
// Every member address is `first.last@` this domain, built by `mail_part`.
constexpr const char* kMemberDomain = "example.com";

// A German IBAN with correct check digits (bank code 37040044, account 0532NNNN00 for member
// NNNN), so that the sample club can make a SEPA file; every member signed a mandate
// ("MANDAT-" + member number) on the day they joined.
std::string sample_iban(int pos) {
  // "0532" plus four digits plus "00" is ten characters and fits with room for the terminator. For
  // example, position 5 gives "0532000500".
  char account[16];
  std::snprintf(account, sizeof account, "0532%04d00", pos);
  return iban_with_check_digits("DE", std::string("37040044") + account);
}

// One row of `kMembers`; the date is an ISO string inserted as given.
struct SampleMember {
  const char* first_name;
  const char* last_name;
  const char* date_of_birth;
};

// Men at odd positions, women at even ones. Position 16 is the oldest, position 10 the youngest;
// position 2 is the contact person named in the summer-party message.
constexpr std::array<SampleMember, 30> kMembers = {{
    {"Thomas", "Müller", "1975-04-12"},     {"Sabine", "Schmidt", "1980-09-23"},
    {"Michael", "Schneider", "1968-01-30"}, {"Andrea", "Fischer", "1972-06-05"},
    {"Stefan", "Weber", "1985-11-17"},      {"Claudia", "Meyer", "1979-03-08"},
    {"Andreas", "Wagner", "1990-07-21"},    {"Petra", "Becker", "1965-12-02"},
    {"Markus", "Schulz", "1988-02-14"},     {"Julia", "Hoffmann", "1998-08-19"},
    {"Frank", "Koch", "1970-05-26"},        {"Nicole", "Richter", "1983-10-09"},
    {"Jürgen", "Klein", "1962-03-15"},      {"Katrin", "Wolf", "1987-01-28"},
    {"Daniel", "Schröder", "1993-06-30"},   {"Ursula", "Neumann", "1958-04-03"},
    {"Matthias", "Schwarz", "1977-09-11"},  {"Stefanie", "Zimmermann", "1991-12-24"},
    {"Christian", "Braun", "1984-08-07"},   {"Martina", "Krüger", "1969-02-19"},
    {"Tobias", "Hofmann", "1995-05-05"},    {"Anja", "Hartmann", "1981-11-29"},
    {"Sebastian", "Lange", "1989-04-16"},   {"Melanie", "Schmitt", "1974-07-08"},
    {"Alexander", "Werner", "1966-10-22"},  {"Sandra", "Krause", "1986-03-27"},
    {"Jan", "Meier", "1996-01-13"},         {"Susanne", "Lehmann", "1971-06-18"},
    {"Florian", "Schmid", "1992-09-04"},    {"Birgit", "Schulze", "1963-12-31"},
}};

// One row of `kGroups`; members are spread over these groups in turn.
struct SampleGroup {
  const char* name;
  const char* description;
  const char* color;
};
constexpr std::array<SampleGroup, 4> kGroups = {{
    {"Fußball", "Fußballabteilung", "#2563eb"},
    {"Tennis", "Tennisabteilung", "#16a34a"},
    {"Turnen", "Turnabteilung", "#eab308"},
    {"Jugend", "Jugendabteilung", "#ef4444"},
}};

// One row of `kEvents`; every event gets the same location.
struct SampleEvent {
  const char* title;
  const char* start_date;
  const char* event_type;
  const char* description;
};
constexpr std::array<SampleEvent, 5> kEvents = {{
    {"Mitgliederversammlung", "2026-03-15", "meeting",
     "Jährliche Mitgliederversammlung im Vereinsheim"},
    {"Sommerfest", "2026-07-20", "social", "Großes Sommerfest mit Grillen und Musik"},
    {"Fußballturnier", "2026-06-10", "sports", "Vereinsinternes Fußballturnier"},
    {"Weihnachtsfeier", "2026-12-18", "social", "Gemütliche Weihnachtsfeier"},
    {"Trainingsstart Jugend", "2026-04-01", "training", "Neuer Trainingsbeginn für die Jugend"},
}};

// One row of `kBookings`; its array index plus one becomes the entry number.
struct SampleBooking {
  const char* date;
  const char* description;
  const char* category;
  int64_t amount;
  const char* entry_type;
};
constexpr std::array<SampleBooking, 10> kBookings = {{
    {"2026-01-05", "Mitgliedsbeiträge Januar", "Mitgliedsbeiträge", 240000, "income"},
    {"2026-01-10", "Hallenmiete Januar", "Miete", 35000, "expense"},
    {"2026-01-15", "Spende Familie Bauer", "Spenden", 50000, "income"},
    {"2026-01-20", "Trainermaterial", "Sportbedarf", 15000, "expense"},
    {"2026-02-01", "Mitgliedsbeiträge Februar", "Mitgliedsbeiträge", 240000, "income"},
    {"2026-02-05", "Hallenmiete Februar", "Miete", 35000, "expense"},
    {"2026-02-10", "Versicherung", "Versicherung", 45000, "expense"},
    {"2026-02-15", "Trikots Jugendmannschaft", "Sportbedarf", 89000, "expense"},
    {"2026-02-20", "Sponsoring Stadtwerke", "Sponsoring", 100000, "income"},
    {"2026-03-01", "Mitgliedsbeiträge März", "Mitgliedsbeiträge", 240000, "income"},
}};

// Lower case with umlauts spelled out, as in an e-mail address.
std::string mail_part(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // Only a byte pair is examined. The bounds check keeps a lone lead byte at the end from
    // reading past the string; such a byte is copied unchanged by the else branch.
    if (c == 0xC3 && i + 1 < name.size()) {
      switch (static_cast<unsigned char>(name[i + 1])) {
        case 0xA4:
        case 0x84:
          out += "ae";
          break;
        case 0xB6:
        case 0x96:
          out += "oe";
          break;
        case 0xBC:
        case 0x9C:
          out += "ue";
          break;
        case 0x9F:
          out += "ss";
          break;
        default:
          // Any other pair is copied whole, so letters the switch does not list survive unchanged.
          out.append(name, i, 2);
      }
      // Skips the second byte of the pair that was just handled.
      ++i;
    } else {
      // Lowercases ASCII letters only; every other byte passes through unchanged. For example,
      // "Thomas" becomes "thomas".
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
  }
  return out;
}

std::string phone_of(int position) {
  // Positions 1 to 9 get blocks 71 to 79, and later ones get 51 upward. Position 12 gets 50 + 12 -
  // 9 = 53.
  int block = position <= 9 ? 71 + position - 1 : 50 + position - 9;
  std::string digits;
  // Seven digits counting up from the position's last digit and wrapping at 9. Position 12 gives
  // "2345678", so its phone is "0153/2345678".
  for (int k = 0; k < 7; ++k) digits += static_cast<char>('0' + (position % 10 + k) % 10);
  return "01" + std::to_string(block) + "/" + digits;
}

std::string zero_padded(int value, int width) {
  std::string s = std::to_string(value);
  // The comparison guards the subtraction, so a value already at least `width` digits long is
  // returned unpadded. For example, (7, 4) gives "0007".
  return std::string(width > static_cast<int>(s.size()) ? width - s.size() : 0, '0') + s;
}

const char* role_of(int position) {
  switch (position) {
    case 2:
      return "board";
    case 3:
      return "treasurer";
    case 4:
      return "admin";
    case 16:
      return "honorary";
    default:
      return "member";
  }
}

// Positions 21–23 are inactive and 24–25 exited, so 25 of the 30 members stay active and receive a
// fee.
const char* status_of(int position) {
  if (position >= 21 && position <= 23) return "inactive";
  if (position >= 24 && position <= 25) return "exited";
  return "active";
}

// Builds the whole sample club in one go. The only argument it uses is the database.
Json seed_test_data(AppDb& app, const Args&) {
  Db db = app.db();
  int64_t existing = 0;
  try {
    // A failing count query counts as "no sample club yet", so seeding still goes ahead.
    existing = db.query_int("SELECT COUNT(*) FROM clubs WHERE name = 'TSV Musterstadt 1920 e.V.'");
  } catch (const CommandError&) {
    existing = 0;
  }
  if (existing > 0) throw CommandError("Testdaten wurden bereits erstellt.");

  // All rows or none: a half-made sample club would trip the guard above and block every retry.
  int64_t fee_count = atomic(db, [&] {
    // Every row below hangs off this id. The count the lambda returns comes back out of `atomic`
    // as `fee_count`.
    const std::string club_id = new_uuid();
    db.execute(
        "INSERT INTO clubs (id, name, club_type, address_street, address_zip, address_city, "
        "email, phone, founded_year) VALUES (?1, ?2, 'sportverein', 'Hauptstraße 42', '12345', "
        "'Musterstadt', 'info@tsv-musterstadt.example', '0123/456789', 1920)",
        {club_id, kClubName});
    // Marks the club as the sample, so that it, and only it, can be removed again in one step.
    db.execute("INSERT INTO settings (id, club_id, key, value) VALUES (?1, ?2, ?3, '1')",
               {new_uuid(), club_id, std::string(kSampleMarker)});

    std::vector<std::string> member_ids;
    {
      // Prepared once and rebound per member. ?3 also forms the mandate reference, ?10 (the join
      // date) doubles as the mandate date, and ?15 is the house number.
      Stmt insert = db.prepare(
          "INSERT INTO club_members (id, club_id, member_number, first_name, last_name, email, "
          "phone, date_of_birth, gender, join_date, exit_date, status, role, iban, "
          "address_street, address_zip, address_city, sepa_mandate_ref, sepa_mandate_date) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
          "'Musterweg ' || ?15, '12345', 'Musterstadt', 'MANDAT-' || ?3, ?10)");
      for (int pos = 1; pos <= static_cast<int>(kMembers.size()); ++pos) {
        const SampleMember& m = kMembers[pos - 1];
        const std::string status = status_of(pos);
        const bool exited = status == "exited";
        std::string id = new_uuid();
        // Odd positions are male. Exited members joined on 2018-03-01 and left on 2023-06-30; all
        // others joined on 2020-01-15 and get a NULL exit date.
        insert.bind_all(std::vector<SqlValue>{
            id, club_id, zero_padded(pos, 4), m.first_name, m.last_name,
            mail_part(m.first_name) + "." + mail_part(m.last_name) + "@" + kMemberDomain,
            phone_of(pos), m.date_of_birth, std::string(pos % 2 == 1 ? "male" : "female"),
            std::string(exited ? "2018-03-01" : "2020-01-15"),
            exited ? SqlValue(std::string("2023-06-30")) : SqlValue(), status, role_of(pos),
            sample_iban(pos), std::to_string(pos)});
        insert.run();
        // Reset after each run so the statement can be bound and executed again for the next
        // member.
        insert.reset();
        // Kept in position order, so `member_ids[pos - 1]` is the member at `pos` in the later
        // loops.
        member_ids.push_back(std::move(id));
      }
    }

    std::vector<std::string> group_ids;
    for (const SampleGroup& g : kGroups) {
      std::string id = new_uuid();
      db.execute(
          "INSERT INTO groups (id, club_id, name, description, color) VALUES (?1, ?2, ?3, ?4, ?5)",
          {id, club_id, g.name, g.description, g.color});
      group_ids.push_back(std::move(id));
    }
    // Assigns members to groups round-robin. The first, fifth and later every fourth member go to
    // the first group, giving the groups 8, 8, 7 and 7 members.
    for (size_t i = 0; i < member_ids.size(); ++i) {
      db.execute("INSERT INTO group_memberships (id, group_id, member_id) VALUES (?1, ?2, ?3)",
                 {new_uuid(), group_ids[i % group_ids.size()], member_ids[i]});
    }

    for (const SampleEvent& e : kEvents) {
      db.execute(
          "INSERT INTO events (id, club_id, title, start_date, event_type, description, location) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'Vereinsheim TSV Musterstadt')",
          {new_uuid(), club_id, e.title, e.start_date, e.event_type, e.description});
    }

    // Only the adult category's id is kept, because every seeded fee refers to it whatever the
    // member's age.
    const std::string adult_fee_id = new_uuid();
    db.execute(
        "INSERT INTO fee_categories (id, club_id, name, amount, interval, age_from) VALUES (?1, "
        "?2, 'Mitgliedsbeitrag Erwachsene', 12000, 'yearly', 18)",
        {adult_fee_id, club_id});
    db.execute(
        "INSERT INTO fee_categories (id, club_id, name, amount, interval, age_to) VALUES (?1, ?2, "
        "'Mitgliedsbeitrag Jugend', 6000, 'yearly', 17)",
        {new_uuid(), club_id});

    for (size_t i = 0; i < kBookings.size(); ++i) {
      const SampleBooking& b = kBookings[i];
      db.execute(
          "INSERT INTO cashbook_entries (id, club_id, entry_number, date, description, category, "
          "amount, entry_type, fiscal_year) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
          {new_uuid(), club_id, static_cast<int64_t>(i + 1), b.date, b.description, b.category,
           b.amount, b.entry_type, int64_t{2026}});
    }

    // Index 1 is the member at position 2, who has the board role.
    const std::string contact = std::string(kMembers[1].first_name) + " " + kMembers[1].last_name;
    const std::array<std::array<std::string, 3>, 3> messages = {{
        {"Willkommen im neuen Vereinsjahr!", "announcement",
         "Liebe Mitglieder, wir wünschen euch ein erfolgreiches neues Vereinsjahr 2026!"},
        {"Training fällt aus", "urgent",
         "Das Training am Donnerstag fällt wegen Hallensperrung leider aus."},
        {"Sommerfest Planung", "info",
         "Wir suchen Helfer für unser Sommerfest am 20. Juli. Bitte meldet euch bei " + contact +
             "."},
    }};
    // Every message is authored by `member_ids[3]`, the member at position 4 with the admin role.
    for (const auto& [title, type, content] : messages) {
      db.execute(
          "INSERT INTO messages (id, club_id, author_id, title, content, message_type, "
          "target_type) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'all')",
          {new_uuid(), club_id, member_ids[3], title, content, type});
    }

    int64_t fees = 0;
    for (int pos = 1; pos <= static_cast<int>(member_ids.size()); ++pos) {
      // Inactive and exited members get no fee, so this loop inserts 25 rows.
      if (std::string(status_of(pos)) != "active") continue;
      db.execute(
          "INSERT INTO member_fees (id, member_id, fee_category_id, amount, status, due_date, "
          "period_start, period_end) VALUES (?1, ?2, ?3, 12000, ?4, '2026-01-31', '2026-01-01', "
          "'2026-12-31')",
          {new_uuid(), member_ids[pos - 1], adult_fee_id,
           std::string((pos - 1) % 3 == 0 ? "paid" : "open")});
      ++fees;
    }
    return fees;
  });

  // Apart from the fee count, the numbers in this text are fixed and must be kept in step with the
  // table sizes and the message list.
  return "Testdaten erstellt: 30 Mitglieder, 4 Gruppen, 5 Termine, 10 Buchungen, " +
         std::to_string(fee_count) + " Beiträge, 3 Nachrichten für '" + kClubName + "'";
}

// Removes the sample club with everything that belongs to it. Any other club is refused: a real
// club is never deleted by this program.
Json delete_sample_club(AppDb& app, const Args& args) {
  // The id comes from the caller and is only trusted once the marker below is found for it.
  std::string club_id = args.str("clubId");
  Db db = app.db();
  auto marker = db.query_opt_text("SELECT value FROM settings WHERE club_id = ?1 AND key = ?2",
                                  {club_id, std::string(kSampleMarker)});
  if (!marker) {
    throw CommandError(
        "Nur der mit „Testdaten erstellen“ angelegte Beispielverein kann gelöscht werden.");
  }
  atomic(db, [&] {
    // Rows that point at members without a cascade of their own go first.
    db.execute("DELETE FROM cashbook_entries WHERE club_id = ?1", {club_id});
    // Must run while the club's member rows still exist, since the subquery finds the fees through
    // `club_members.club_id`.
    db.execute(
        "DELETE FROM member_fees WHERE member_id IN (SELECT id FROM club_members WHERE club_id = "
        "?1)",
        {club_id});
    db.execute("DELETE FROM messages WHERE club_id = ?1", {club_id});
    db.execute("DELETE FROM events WHERE club_id = ?1", {club_id});
    db.execute("DELETE FROM documents WHERE club_id = ?1", {club_id});
    db.execute("DELETE FROM groups WHERE club_id = ?1", {club_id});
    // The club row goes last, after the tables that reference it by `club_id`.
    db.execute("DELETE FROM clubs WHERE id = ?1", {club_id});
    // Drops the preference only if it points at this club, so a different current club is kept.
    db.execute("DELETE FROM app_preferences WHERE key = 'current_club_id' AND value = ?1",
               {club_id});
  });
  // On success the result is JSON null.
  return nullptr;
}

}  // namespace

std::span<const Command> seed_commands() {
  // Static, so the returned span stays valid for the whole program run.
  static const Command table[] = {
      {"seed_test_data", "Legt den Beispielverein TSV Musterstadt an", seed_test_data},
      {"delete_sample_club", "Löscht den Beispielverein mit allen seinen Daten",
       delete_sample_club},
  };
  return table;
}

}  // namespace talmora
