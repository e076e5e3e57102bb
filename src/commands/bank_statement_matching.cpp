/*
 * Matches bank statement entries to a club's members and open fees, and gives each entry the
 * identity it is stored under after booking. The Matcher constructor reads the members, the open
 * fee items, the items of written and uncancelled direct-debit files and the stored entry keys
 * into in-memory maps. After that, propose answers from those maps alone, without another query.
 * propose checks three things in order: a stored key, then a "TL-" end-to-end id of a collected
 * item, then, for money in, a member found by purpose, IBAN or name.
 */
#include "commands/bank_statement_matching.hpp"

#include <algorithm>
#include <cctype>

#include "core/iban.hpp"
#include "core/money.hpp"
#include "core/utf8.hpp"
#include "platform/digest.hpp"
#include "services/pdf_generator/pdf_text.hpp"
#include "services/sepa/pain008.hpp"

namespace talmora {

namespace {

std::string euros(int64_t cents) {
  return pdf::format_amount_eur(cents);
}

// Each byte gives two lower-case hex digits, high half first, so a byte 0xA5 becomes "a5".
std::string hex(const platform::Sha256& d) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : d) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// The cast keeps bytes above 0x7F, such as those of UTF-8 umlauts, from reaching isalnum as
// negative values; those bytes then count as separators only if isalnum rejects them.
bool word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// True when `word` stands in `text` with no letter or digit right before or after it.
bool contains_word(const std::string& text, const std::string& word) {
  if (word.empty()) return false;
  // The search restarts one past each hit, so overlapping places are tried too. In "11003 1003"
  // the hit inside "11003" fails the left check, and the next hit at position 6 succeeds.
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    bool left = at == 0 || !word_char(text[at - 1]);
    size_t after = at + word.size();
    bool right = after >= text.size() || !word_char(text[after]);
    if (left && right) return true;
  }
  return false;
}

// The letters-and-digits runs of `text` ("Mitgl.-Nr. 1003" → Mitgl, Nr, 1003).
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (word_char(c)) {
      cur += c;
    } else if (!cur.empty()) {
      out.push_back(std::move(cur));
      cur.clear();
    }
  }
  // The last run has no separator after it, so it is pushed here.
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

}  // namespace

std::string entry_key(const std::string& account_iban, const bank::Entry& e, int occurrence) {
  if (!e.bank_reference.empty()) return account_iban + "|ref|" + e.bank_reference;
  // The fields are joined with line breaks so that a field boundary is part of the hashed text.
  // The occurrence keeps equal entries apart.
  std::string fields = account_iban + "\n" + e.booking_date + "\n" + e.value_date + "\n" +
                       std::to_string(e.amount) + "\n" + e.counterparty_iban + "\n" +
                       e.counterparty_name + "\n" + e.purpose + "\n" + e.end_to_end_id + "\n" +
                       e.mandate_id + "\n" + e.return_code + "\n" + std::to_string(occurrence);
  auto digest = platform::sha256(fields);
  // Without a digest no key is made, and the command ends with a CommandError.
  if (!digest) {
    throw CommandError("Die Prüfsumme einer Buchung konnte nicht berechnet werden.");
  }
  return account_iban + "|sha256|" + hex(*digest);
}

Matcher::Matcher(const Db& db, const std::string& club_id) {
  {
    Stmt q = db.prepare(
        "SELECT id, first_name, last_name, COALESCE(member_number, ''), COALESCE(iban, '') "
        "FROM club_members WHERE club_id = ?1");
    q.bind(1, club_id);
    while (q.step()) {
      std::string id = q.text(0);
      members_[id] = {q.text(1) + " " + q.text(2), fold_case(q.text(1)), fold_case(q.text(2))};
      std::string number = q.text(3);
      // The number and IBAN indexes hold lists because several members may share one; an ambiguous
      // result is refused later, not here.
      if (!number.empty()) by_number_[number].push_back(id);
      // An IBAN that normalizes to empty is not indexed.
      std::string iban = normalize_iban(q.text(4));
      if (!iban.empty()) by_iban_[iban].push_back(id);
    }
  }
  {
    Stmt q = db.prepare(
        "SELECT mf.id, mf.member_id, mf.amount - COALESCE(mf.paid_amount, 0), fc.name, "
        "mf.period_start, mf.period_end, mf.due_date FROM member_fees mf "
        "JOIN club_members cm ON cm.id = mf.member_id "
        "JOIN fee_categories fc ON fc.id = mf.fee_category_id "
        "WHERE cm.club_id = ?1 AND mf.status = 'open' "
        "AND mf.amount - COALESCE(mf.paid_amount, 0) > 0 ORDER BY mf.due_date, mf.period_start, "
        "mf.id");
    q.bind(1, club_id);
    while (q.step()) {
      // The rows arrive ordered by due date, period start and id, so each member's list is oldest
      // first. The single-rest search in propose_member_payment relies on this.
      open_[q.text(1)].push_back(
          {q.text(0), q.text(3) + " " + q.text(4) + " bis " + q.text(5), q.int64(2), q.text(6)});
    }
  }
  {
    // Only files that were written and not cancelled: an item of a cancelled file was never
    // collected with that id.
    Stmt q = db.prepare(
        "SELECT i.member_fee_id, mf.member_id, mf.status, i.amount FROM sepa_file_items i "
        "JOIN sepa_files f ON f.id = i.sepa_file_id JOIN member_fees mf ON mf.id = "
        "i.member_fee_id WHERE f.club_id = ?1 AND f.cancelled_at IS NULL "
        "AND f.written_at IS NOT NULL ORDER BY f.created_at");
    q.bind(1, club_id);
    while (q.step()) {
      std::string fee_id = q.text(0);
      // Fees whose ids share their first 8 characters land in one list, which propose treats as
      // ambiguous.
      auto& list = by_end_to_end_["TL-" + sepa::cut_chars(fee_id, 8)];
      // Rows come ordered by file creation, so an item collected again replaces its earlier entry
      // and the latest amount stands.
      auto same = std::find_if(list.begin(), list.end(),
                               [&](const Collected& c) { return c.fee_id == fee_id; });
      Collected c{fee_id, q.text(1), q.text(2), q.int64(3)};
      if (same == list.end()) {
        list.push_back(std::move(c));
      } else {
        *same = std::move(c);  // collected again by a later file: its amount counts
      }
    }
  }
  {
    Stmt q = db.prepare("SELECT entry_key FROM bank_statement_entries WHERE club_id = ?1");
    q.bind(1, club_id);
    while (q.step()) imported_.insert(q.text(0));
  }
}

const std::vector<OpenItem>& Matcher::open_items(const std::string& member_id) const {
  // A static empty list lets a member without items still get a reference back.
  static const std::vector<OpenItem> kNone;
  auto it = open_.find(member_id);
  return it == open_.end() ? kNone : it->second;
}

std::optional<std::string> Matcher::member_by_purpose(const std::string& purpose) const {
  std::set<std::string> found;
  for (const std::string& w : words(purpose)) {
    auto it = by_number_.find(w);
    if (it != by_number_.end()) found.insert(it->second.begin(), it->second.end());
  }
  // Numbers with separators ("2024-017") are not one word: looked up as they stand.
  if (found.empty()) {
    for (const auto& [number, ids] : by_number_) {
      bool plain = std::all_of(number.begin(), number.end(), word_char);
      if (!plain && contains_word(purpose, number)) found.insert(ids.begin(), ids.end());
    }
  }
  // The set removes the same member found twice; none or several different members give no result.
  if (found.size() != 1) return std::nullopt;
  return *found.begin();
}

std::optional<std::string> Matcher::member_by_name(const std::string& name) const {
  if (name.empty()) return std::nullopt;
  std::string folded = fold_case(name);
  std::optional<std::string> found;
  for (const auto& [id, m] : members_) {
    if (m.first_folded.empty() || m.last_folded.empty()) continue;
    // Both folded names must stand as whole words in the folded counterparty name, in any order.
    if (contains_word(folded, m.first_folded) && contains_word(folded, m.last_folded)) {
      if (found) return std::nullopt;  // two members fit: no guess
      found = id;
    }
  }
  return found;
}

void Matcher::propose_member_payment(const bank::Entry& e, Proposal& p) const {
  std::optional<std::string> member = member_by_purpose(e.purpose);
  std::string how = "Mitgliedsnummer im Verwendungszweck";
  // The IBAN is tried only when the purpose named no member, and it counts only when exactly one
  // member has it.
  if (!member && !e.counterparty_iban.empty()) {
    auto it = by_iban_.find(e.counterparty_iban);
    if (it != by_iban_.end() && it->second.size() == 1) {
      member = it->second.front();
      how = "IBAN des Mitglieds";
    }
  }
  // Without a member from purpose or IBAN, the name gives at most a guess, and no fee ids are
  // proposed.
  if (!member) {
    p.kind = "unmatched";
    p.member_id = member_by_name(e.counterparty_name);
    p.reason = p.member_id ? "Kein Beitrag zugeordnet; Mitglied nach dem Namen vermutet"
                           : "Kein Mitglied und kein Beitrag erkannt";
    if (p.member_id) p.member_name = members_.at(*p.member_id).name;
    return;
  }
  p.member_id = member;
  p.member_name = members_.at(*member).name;
  const auto& items = open_items(*member);
  int64_t total = 0;
  // Example: rests of 3000 and 1500 give a total of 4500. An entry of 4500 pays both items, 1500
  // pays the second, and 2000 stays unmatched.
  for (const OpenItem& i : items) total = checked_add(total, i.rest);
  // The non-empty check keeps a zero total from matching a member who has no items.
  if (!items.empty() && e.amount == total) {
    p.kind = "transfer";
    for (const OpenItem& i : items) p.fee_ids.push_back(i.fee_id);
    p.reason = how + "; Betrag gleich allen offenen Beiträgen (" + euros(total) + ")";
    return;
  }
  for (const OpenItem& i : items) {
    if (i.rest == e.amount) {
      p.kind = "transfer";
      p.fee_ids.push_back(i.fee_id);
      p.reason = how + "; Betrag gleich dem offenen Beitrag " + i.label;
      return;
    }
  }
  p.kind = "unmatched";
  p.reason = items.empty() ? how + "; das Mitglied hat keine offenen Beiträge"
                           : how + "; Betrag " + euros(e.amount) +
                                 " passt nicht zu den offenen Beiträgen (" + euros(total) + ")";
}

Proposal Matcher::propose(const std::string& key, const bank::Entry& e) const {
  Proposal p;
  // This is checked first, so a stored entry is never proposed for booking again.
  if (imported(key)) {
    p.kind = "imported";
    p.reason = "Bereits eingelesen; wird nicht erneut gebucht";
    return p;
  }
  auto collected = e.end_to_end_id.starts_with("TL-") ? by_end_to_end_.find(e.end_to_end_id)
                                                      : by_end_to_end_.end();
  // When several collected items share this end-to-end id, no item is guessed.
  if (collected != by_end_to_end_.end() && collected->second.size() > 1) {
    p.kind = "unmatched";
    p.reason = "Die End-to-End-ID " + e.end_to_end_id +
               " passt zu mehreren Beiträgen; bitte von Hand zuordnen";
    return p;
  }
  if (collected != by_end_to_end_.end()) {
    const Collected& c = collected->second.front();
    p.member_id = c.member_id;
    // The collected item's member may be absent from members_; the name then stays empty.
    p.member_name = members_.count(c.member_id) ? members_.at(c.member_id).name : "";
    p.fee_ids = {c.fee_id};
    // Example: a debit of 5300 for 5000 collected, with no charges named by the bank, gives
    // principal 5000 and charges 300. Charges the bank names take precedence.
    if (e.amount < 0 || e.reversal) {
      int64_t debit = e.amount < 0 ? -e.amount : e.amount;
      p.kind = "return";
      p.certain = true;
      p.principal = std::min(debit, c.collected);
      p.charges = e.charges > 0 ? e.charges : debit - p.principal;
      p.reason = "Rücklastschrift" + (e.return_code.empty() ? "" : " " + e.return_code) + ": " +
                 bank::return_reason_text(e.return_code);
      if (p.charges > 0) p.reason += "; Bankgebühr " + euros(p.charges);
      return p;
    }
    // An item that is no longer open gets nothing booked; only the proposal says so.
    if (c.status != "open") {
      p.kind = "settled";
      p.reason = "Lastschrift eingegangen; der Beitrag ist bereits als bezahlt vermerkt";
      return p;
    }
    p.kind = "direct_debit";
    // Any other amount is still proposed but is not certain, so it is booked only by the user's
    // decision.
    p.certain = e.amount == c.collected;
    p.reason = p.certain ? "Lastschrift aus eigener SEPA-Datei eingegangen"
                         : "Lastschrift aus eigener SEPA-Datei, aber der Betrag weicht vom "
                           "eingezogenen Betrag (" +
                               euros(c.collected) + ") ab";
    return p;
  }
  // Money in without an own end-to-end id goes to member matching. Zero and negative amounts end
  // below as unmatched.
  if (e.amount > 0) {
    propose_member_payment(e, p);
    return p;
  }
  p.kind = "unmatched";
  p.reason = "Abbuchung ohne Bezug zu einem Beitrag";
  return p;
}

}  // namespace talmora
