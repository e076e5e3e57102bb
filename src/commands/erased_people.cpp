/*
 * Keeps and checks salted fingerprints of erased people. person_text folds first name, last name
 * and birth date into one normalised string, and sha256_hex hashes it with a salt.
 * remember_erased_person stores one row with a fresh salt, and ErasedPeople loads a club's rows
 * once so that contains can rehash a candidate with each row's salt.
 */
#include "commands/erased_people.hpp"

#include <vector>

#include "commands/member_record.hpp"
#include "core/error.hpp"
#include "core/ids.hpp"
#include "core/utf8.hpp"
#include "platform/digest.hpp"
#include "services/spreadsheet/cell_text.hpp"

namespace talmora {

namespace {

namespace ss = spreadsheet;

// One blank between words, no case, no surrounding blanks.
std::string normalised(const std::optional<std::string>& text) {
  // A missing value counts as empty, so it gives the same text as an empty or blank one.
  if (!text) return {};
  std::string folded = fold_case(ss::trim(*text));
  std::string out;
  bool blank = false;
  for (char c : folded) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank = true;
      continue;
    }
    // Runs of blanks collapse to one space. Leading ones are dropped because out is still empty,
    // and trailing ones because no character follows them.
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string person_text(const std::optional<std::string>& first,
                        const std::optional<std::string>& last,
                        const std::optional<std::string>& birth) {
  std::string date = normalised(birth);
  // A German date becomes ISO, so 12.04.1961 and 1961-04-12 give the same text; anything else
  // stays as normalised.
  if (auto iso = ss::german_date_to_iso(date)) date = *iso;
  // The separator keeps the parts apart, so first name "a b" with last name "c" differs from "a"
  // with "b c".
  return normalised(first) + '\x1f' + normalised(last) + '\x1f' + date;
}

std::string sha256_hex(const std::string& salt, const std::string& text) {
  auto digest = platform::sha256(salt + '\x1e' + text);
  if (!digest) throw CommandError("Interner Fehler: SHA-256 nicht verfügbar");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : *digest) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

}  // namespace

void remember_erased_person(const Db& db, const std::string& club_id,
                            const std::optional<std::string>& first,
                            const std::optional<std::string>& last,
                            const std::optional<std::string>& birth, const std::string& now) {
  if (normalised(first).empty() && normalised(last).empty()) return;
  std::string salt = new_uuid();
  db.execute(
      "INSERT INTO erased_people (id, club_id, salt, fingerprint, erased_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5)",
      {new_uuid(), club_id, salt, sha256_hex(salt, person_text(first, last, birth)), now});
}

ErasedPeople::ErasedPeople(const Db& db, const std::string& club_id) {
  Stmt st = db.prepare("SELECT salt, fingerprint FROM erased_people WHERE club_id = ?1");
  st.bind(1, club_id);
  while (st.step()) entries_.push_back({st.text(0), st.text(1)});
}

bool ErasedPeople::contains(const std::optional<std::string>& first,
                            const std::optional<std::string>& last,
                            const std::optional<std::string>& birth) const {
  if (entries_.empty()) return false;
  std::string text = person_text(first, last, birth);
  for (const Entry& e : entries_) {
    // Each row has its own salt, so the candidate is hashed once per stored row.
    if (sha256_hex(e.salt, text) == e.fingerprint) return true;
  }
  return false;
}

bool is_erased_placeholder(const std::optional<std::string>& name) {
  std::string n = normalised(name);
  return n == normalised(std::string(kErasedFirstName)) ||
         n == normalised(std::string(kErasedLastName)) ||
         n == normalised(std::string(kErasedAuthorName));
}

}  // namespace talmora
