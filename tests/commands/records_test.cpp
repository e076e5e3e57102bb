// The record descriptions against the schema they read and against the interface's checked-in
// copy (ui/src/api/records.json), which a Vitest compares with the TypeScript types.
//
// TALMORA_WRITE_RECORDS=1 rewrites the copy from the descriptions instead of comparing.
#include "commands/records.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "commands/finance_records.hpp"
#include "commands/member_record.hpp"
#include "core/error.hpp"
#include "test_app.hpp"

namespace talmora {
namespace {

std::filesystem::path records_file() {
  return std::filesystem::path(testing::source_dir_text()) / "ui" / "src" / "api" / "records.json";
}

Json all_descriptions() {
  Json out = Json::object();
  for (const NamedRecord& r : record_descriptions())
    out[std::string(r.name)] = describe_json(r.fields);
  return out;
}

TEST(RecordsFile, MatchesTheDescriptions) {
  Json expected = all_descriptions();
  if (const char* w = std::getenv("TALMORA_WRITE_RECORDS"); w && std::string(w) == "1") {
    std::ofstream(records_file()) << expected.dump(2) << "\n";
    GTEST_SKIP() << "rewrote " << records_file();
  }
  std::ifstream in(records_file());
  ASSERT_TRUE(in) << records_file();
  std::stringstream text;
  text << in.rdbuf();
  Json stored = Json::parse(text.str());
  for (auto& [name, fields] : expected.items()) {
    ASSERT_TRUE(stored.contains(name)) << name << " missing in records.json";
    EXPECT_EQ(stored[name], fields)
        << name << ": records.json differs from the description; run the test with "
        << "TALMORA_WRITE_RECORDS=1 and update the interface's types";
  }
  for (auto& [name, fields] : stored.items()) {
    EXPECT_TRUE(expected.contains(name)) << name << " in records.json has no description";
  }
}

TEST(RecordDescription, CompileTimeListsFollowTheFieldOrder) {
  EXPECT_EQ(MEMBER_COLUMNS.substr(0, 30), "id, club_id, member_number, fi");
  ASSERT_EQ(kMemberFields.size(), std::size(kMemberRecord));
  std::string joined;
  for (size_t i = 0; i < kMemberFields.size(); ++i) {
    EXPECT_EQ(kMemberFields[i], kMemberRecord[i].json);
    joined += (i ? ", " : "") + std::string(kMemberRecord[i].column);
  }
  EXPECT_EQ(MEMBER_COLUMNS, joined);
  EXPECT_EQ(MEMBER_COLUMNS.back(), 't');  // no separator after the last column
}

TEST(RecordDescription, QualifiedListsPrefixOwnColumnsAndKeepJoinedExpressions) {
  static constexpr char kAlias[] = "t";
  static constexpr FieldDescription kJoined[] = {
      {"id", "id", "id", FieldType::text, OnInsert::computed, false, false},
      {"who",
       "o.first || o.last",
       "who",
       FieldType::text,
       OnInsert::computed,
       false,
       true,
       {},
       true},
      {"note", "note", "note", FieldType::text, OnInsert::optional, true},
  };
  EXPECT_EQ((qualified_column_list_of<kJoined, kAlias>), "t.id, o.first || o.last, t.note");
  EXPECT_EQ((column_list_of<kJoined>), "id, o.first || o.last, note");
}

using RecordSchemaTest = testing::AppTest;

// The joined reads of the fee list and the cash book: one result column per described field,
// and a stored row comes back with every field in the described order, the joined ones filled.
TEST_F(RecordSchemaTest, JoinedReadsReturnTheDescribedFieldsInOrder) {
  std::string club = make_club();
  std::string member = make_member(club, "Anna", "Alt");
  call("create_fee_category",
       {{"category", {{"club_id", club}, {"name", "Voll"}, {"amount", 1200}}}});
  call("generate_fee_run", {{"clubId", club}, {"year", 2026}});
  Json entry = call("create_cashbook_entry", {{"entry",
                                               {{"club_id", club},
                                                {"date", "2026-03-01"},
                                                {"description", "Spende"},
                                                {"category", "Spenden"},
                                                {"amount", 500},
                                                {"entry_type", "income"},
                                                {"fiscal_year", 2026},
                                                {"member_id", member}}}});
  struct Case {
    const char* label;
    std::string select;
    RecordDescription fields;
    Json reply;
  };
  const Case cases[] = {
      {"fee item", FEE_DETAIL_SELECT, kFeeItemRecord,
       call("list_member_fees_detailed", {{"clubId", club}}).at(0)},
      {"fee item as stored",
       "SELECT " + std::string(qualified_column_list_of<kMemberFeeRecord, kFeeItemAlias>) +
           " FROM member_fees mf",
       kMemberFeeRecord, call("list_member_fees", {{"clubId", club}}).at(0)},
      {"cash-book entry", CASHBOOK_ENTRY_SELECT, kCashbookEntryRecord, entry},
      {"cash-book entry in the year", CASHBOOK_ENTRY_SELECT, kCashbookEntryRecord,
       call("get_cashbook", {{"clubId", club}, {"year", 2026}})["entries"].at(0)},
  };
  for (const Case& c : cases) {
    Stmt st = db().prepare(c.select);
    EXPECT_EQ(st.columns(), static_cast<int>(c.fields.size())) << c.label;
    std::vector<std::string> keys;
    for (auto& [key, value] : c.reply.items()) keys.push_back(key);
    std::vector<std::string> described;
    for (const FieldDescription& f : c.fields) described.emplace_back(f.json);
    EXPECT_EQ(keys, described) << c.label;
  }
  EXPECT_EQ(cases[0].reply["member_name"], "Anna Alt");
  EXPECT_EQ(cases[0].reply["category_name"], "Voll");
  EXPECT_EQ(entry["member_name"], "Anna Alt");
  EXPECT_EQ(entry["entry_number"], 1);
}

// Every described column exists in the table at the latest schema version, and a field the
// description calls never-null is NOT NULL there (or the key): a record read back holds what the
// interface's type promises.
TEST_F(RecordSchemaTest, EveryColumnExistsWithItsNullability) {
  for (const NamedRecord& r : record_descriptions()) {
    std::map<std::string, bool> not_null;
    Stmt st = db().prepare("SELECT name, \"notnull\", pk FROM pragma_table_info(?1)");
    st.bind(1, std::string(r.table));
    while (st.step()) not_null[st.text(0)] = st.int64(1) != 0 || st.int64(2) != 0;
    ASSERT_FALSE(not_null.empty()) << r.table;
    for (const FieldDescription& f : r.fields) {
      if (f.joined) {
        // A joined row's field is read, never written.
        EXPECT_EQ(f.on_insert, OnInsert::computed) << r.name << "." << f.name;
        EXPECT_FALSE(f.updatable) << r.name << "." << f.name;
        continue;
      }
      auto it = not_null.find(std::string(f.column));
      ASSERT_NE(it, not_null.end()) << r.name << "." << f.column << " is no column of " << r.table;
      EXPECT_EQ(!f.nullable, it->second) << r.name << "." << f.column;
      // A never-null field the caller may leave out needs a value to fall back on.
      if (!f.nullable && f.on_insert == OnInsert::optional) {
        EXPECT_FALSE(f.fallback.empty()) << r.name << "." << f.name;
      }
    }
  }
}

using InsertRecordTest = testing::AppTest;

// insert_record on a table of its own: what each kind of field stores when the caller gives it,
// leaves it out, or gives it in the wrong form.
TEST_F(InsertRecordTest, EachKindOfFieldFromTheCallerOrItsFallback) {
  static constexpr FieldDescription kThing[] = {
      {"id", "id", "id", FieldType::text, OnInsert::computed, false, false},
      {"name", "name", "name", FieldType::text, OnInsert::required, true, false},
      {"note", "note_text", "note", FieldType::text, OnInsert::optional, true},
      {"kind", "kind", "kind", FieldType::text, OnInsert::optional, true, false, "plain"},
      {"flag", "flag", "flag", FieldType::integer32, OnInsert::optional, true, false, "0"},
      {"big", "big", "big", FieldType::integer, OnInsert::optional, true},
      {"made", "made", "made", FieldType::text, OnInsert::computed, false, false},
  };
  db().exec(
      "CREATE TABLE things (id TEXT PRIMARY KEY, name TEXT NOT NULL, note_text TEXT, kind TEXT NOT "
      "NULL, flag INTEGER NOT NULL, big INTEGER, made TEXT NOT NULL DEFAULT 'by default')");
  struct Case {
    const char* label;
    Json given;
    const char* stored;  // the row as "name|note|kind|flag|big|made", or nullptr: refused
  };
  const Case cases[] = {
      {"only the required field", {{"name", "A"}}, "A|NULL|plain|0|NULL|by default"},
      {"every field given",
       {{"name", "B"}, {"note", "n"}, {"kind", "k"}, {"flag", 1}, {"big", 5000000000LL}},
       "B|n|k|1|5000000000|by default"},
      {"null counts as left out",
       {{"name", "C"}, {"kind", nullptr}, {"flag", nullptr}},
       "C|NULL|plain|0|NULL|by default"},
      {"computed fields are never the caller's",
       {{"name", "D"}, {"id", "mine"}, {"made", "x"}},
       "D|NULL|plain|0|NULL|by default"},
      {"the required field missing", {{"note", "n"}}, nullptr},
      {"a 32-bit field past its range", {{"name", "E"}, {"flag", 4294967296LL}}, nullptr},
      {"text where a number belongs", {{"name", "F"}, {"big", "viel"}}, nullptr},
      {"a number where text belongs", {{"name", 7}}, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string id = "t" + std::to_string(n++);
    Record given("create_thing", "thing", c.given);
    const ComputedValue computed[] = {{"id", id}};
    if (!c.stored) {
      EXPECT_THROW(insert_record(db(), "things", kThing, given, computed), CommandError) << c.label;
      EXPECT_EQ(db().query_int("SELECT COUNT(*) FROM things WHERE id = ?1", {id}), 0) << c.label;
      continue;
    }
    EXPECT_EQ(insert_record(db(), "things", kThing, given, computed), 1) << c.label;
    auto row = db().query_opt_text(
        "SELECT name || '|' || COALESCE(note_text, 'NULL') || '|' || kind || '|' || flag || '|' "
        "|| COALESCE(big, 'NULL') || '|' || made FROM things WHERE id = ?1",
        {id});
    EXPECT_EQ(row.value_or("no row"), c.stored) << c.label;
  }
}

using MemberRecordTest = testing::AppTest;

// Each field the description marks updatable is changed by update_member and read back; each
// one it does not is left alone.
TEST_F(MemberRecordTest, UpdateChangesExactlyTheUpdatableFields) {
  std::string club = make_club();
  std::string id = make_member(club, "Anna", "Alt");
  Json before = call("get_member", {{"id", id}});
  for (const FieldDescription& f : kMemberRecord) {
    std::string field(f.json);
    Json data = {{field, field.ends_with("_date") || field == "date_of_birth" ? "2024-02-29"
                         : field == "sepa_mandate_ref"                        ? "NEU-1"
                                                                              : "neu " + field}};
    if (field == "sepa_mandate_date") data["sepa_mandate_ref"] = "M-1";
    Json after = call("update_member", {{"id", id}, {"data", data}});
    if (f.updatable) {
      EXPECT_EQ(after[field], data[field]) << field;
    } else if (field != "updated_at") {
      EXPECT_EQ(after[field], before[field]) << field;
    }
  }
}

// Insertable fields are taken from the caller, the rest are the command's own.
TEST_F(MemberRecordTest, CreateTakesExactlyTheInsertableFields) {
  std::string club = make_club();
  Json member = {
      {"club_id", club}, {"first_name", "Bea"}, {"last_name", "Berg"}, {"join_date", "2020-01-01"}};
  for (const FieldDescription& f : kMemberRecord) {
    if (!member.contains(f.json)) member[std::string(f.json)] = "x-" + std::string(f.json);
  }
  member["sepa_mandate_ref"] = "M-2";
  member["sepa_mandate_date"] = "2020-01-01";
  Json created = call("create_member", {{"member", member}});
  for (const FieldDescription& f : kMemberRecord) {
    std::string field(f.json);
    if (f.on_insert == OnInsert::computed) {
      EXPECT_NE(created[field], member[field]) << field;
    } else {
      EXPECT_EQ(created[field], member[field]) << field;
    }
  }
}

using CashbookRecordTest = testing::AppTest;

// A valid value for each field of a cash-book entry a caller may set; `second` differs.
Json entry_value(const FieldDescription& f, const std::string& member, bool second) {
  std::string field(f.json);
  if (field == "date") return second ? "2026-04-02" : "2026-03-01";
  if (field == "amount") return second ? 777 : 500;
  if (field == "entry_type") return second ? "expense" : "income";
  if (field == "fiscal_year") return 2026;
  if (field == "member_id") return member;
  if (field == "receipt_path") return nullptr;  // only a copy in the receipts folder
  return (second ? "neu " : "alt ") + field;
}

// create_cashbook_entry takes exactly the insertable fields of the description; the rest are
// the command's own.
TEST_F(CashbookRecordTest, CreateTakesExactlyTheInsertableFields) {
  std::string club = make_club();
  std::string member = make_member(club, "Bea", "Berg");
  Json entry = Json::object();
  for (const FieldDescription& f : kCashbookEntryRecord) {
    entry[std::string(f.json)] = f.name == "club_id" ? Json(club) : entry_value(f, member, false);
  }
  Json created = call("create_cashbook_entry", {{"entry", entry}});
  for (const FieldDescription& f : kCashbookEntryRecord) {
    std::string field(f.json);
    if (f.on_insert == OnInsert::computed) {
      EXPECT_NE(created[field], entry[field]) << field;
    } else {
      EXPECT_EQ(created[field], entry[field]) << field;
    }
  }
  // An empty member id is no link.
  entry["member_id"] = "";
  EXPECT_EQ(call("create_cashbook_entry", {{"entry", entry}})["member_id"], nullptr);
}

// Each field the description marks updatable is changed by update_cashbook_entry and read back;
// each one it does not is left alone.
TEST_F(CashbookRecordTest, UpdateChangesExactlyTheUpdatableFields) {
  std::string club = make_club();
  std::string member = make_member(club, "Bea", "Berg");
  std::string other = make_member(club, "Carl", "Cord");
  Json entry = Json::object();
  for (const FieldDescription& f : kCashbookEntryRecord) {
    if (f.on_insert == OnInsert::computed) continue;
    entry[std::string(f.json)] = f.name == "club_id" ? Json(club) : entry_value(f, member, false);
  }
  std::string id = call("create_cashbook_entry", {{"entry", entry}})["id"];
  auto read = [&] {
    return call("get_cashbook", {{"clubId", club}, {"year", 2026}})["entries"].at(0);
  };
  for (const FieldDescription& f : kCashbookEntryRecord) {
    std::string field(f.json);
    Json value = f.name == "member_id"       ? Json(other)
                 : f.name == "club_id"       ? Json(make_club("Zweiter Verein"))
                 : f.type == FieldType::text ? entry_value(f, member, true)
                                             : Json(2027);
    if (f.name == "amount") value = 777;
    Json prev = read();
    call("update_cashbook_entry", {{"id", id}, {"data", {{field, value}}}});
    Json after = read();
    if (f.updatable) {
      EXPECT_EQ(after[field], value) << field;
    } else if (field != "updated_at") {
      EXPECT_EQ(after[field], prev[field]) << field;
    }
  }
}

}  // namespace
}  // namespace talmora
