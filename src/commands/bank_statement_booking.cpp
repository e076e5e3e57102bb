/*
 * Books one accepted statement entry at a time. book() sends each decision to one of three paths:
 * a cash-book entry, payment of open fees (pay), or a reversal of earlier fee payments (reopen).
 * The fee paths first pass check_fees, which confirms that every chosen fee belongs to the club.
 * Each path appends Links holding the fee, payment and cash-book ids with the amount, and the
 * import collects them through take_links(). member_id is an out parameter that ends as the member
 * of the last fee touched.
 */
#include "commands/bank_statement_booking.hpp"

#include <algorithm>
#include <utility>

#include "core/dates.hpp"
#include "core/error.hpp"
#include "services/pdf_generator/pdf_text.hpp"

namespace talmora::bank_booking {

std::optional<std::string> Booker::book(const Planned& pl, const Decision& d,
                                        std::optional<std::string>& member_id) {
  const bank::Entry& e = *pl.entry;
  // Skip writes nothing and checks no fees.
  if (d.action == "skip") return "skipped";
  if (d.action == "cashbook") {
    // The cash book keeps a positive amount and puts the direction in entry_type: -1250 becomes
    // 1250 booked as an expense. An entry of zero books nothing and is reported as left open.
    int64_t amount = e.amount < 0 ? -e.amount : e.amount;
    if (amount == 0) return std::nullopt;
    // Without a chosen category, a debit goes to the charges category and a credit to "Sonstige
    // Einnahmen".
    std::string category =
        d.category.value_or(e.amount < 0 ? categories_.charges : std::string("Sonstige Einnahmen"));
    std::string text = describe(e);
    std::string id = append_cashbook_entry(db_,
                                           {.club_id = club_id_,
                                            .date = e.booking_date,
                                            .description = text,
                                            .category = category,
                                            .amount = amount,
                                            .entry_type = e.amount < 0 ? "expense" : "income",
                                            .member_fee_id = std::nullopt,
                                            .member_id = std::nullopt},
                                           now_);
    links_.push_back({std::nullopt, std::nullopt, id, amount});
    return "booked";
  }
  // An unknown action is refused before any fee is read or written.
  if (d.action != "pay" && d.action != "return") {
    throw CommandError("Unbekannte Entscheidung „" + d.action +
                       "“ (erwartet: pay, return, cashbook oder skip). Es wurde nichts gebucht.");
  }
  check_fees(d.fee_ids);
  if (d.action == "pay") return pay(pl, d, member_id);
  return reopen(pl, d, member_id);
}

std::string Booker::describe(const bank::Entry& e) {
  std::string text = e.counterparty_name.empty() ? "Kontoauszug" : e.counterparty_name;
  if (!e.purpose.empty()) text += ": " + e.purpose;
  return text;
}

// One foreign or deleted id refuses the whole entry before anything is booked. A fee counts as the
// club's through the member it belongs to.
void Booker::check_fees(const std::vector<std::string>& fee_ids) {
  if (fee_ids.empty()) throw CommandError("Bitte mindestens einen Beitrag auswählen.");
  for (const auto& id : fee_ids) {
    if (db_.query_int("SELECT COUNT(*) FROM member_fees mf JOIN club_members cm ON cm.id = "
                      "mf.member_id WHERE mf.id = ?1 AND cm.club_id = ?2",
                      {id, club_id_}) == 0) {
      throw CommandError(
          "Ein ausgewählter Beitrag gehört nicht zu diesem Verein oder "
          "existiert nicht mehr. Es wurde nichts gebucht.");
    }
  }
}

std::optional<std::string> Booker::pay(const Planned& pl, const Decision& d,
                                       std::optional<std::string>& member_id) {
  const bank::Entry& e = *pl.entry;
  // Only a credit can pay, so a debit or a zero amount is refused here.
  if (e.amount <= 0) {
    throw CommandError("Eine Abbuchung vom " + german_date(e.booking_date) +
                       " kann keinen Beitrag bezahlen. Es wurde nichts gebucht.");
  }
  // The payment method comes from the proposal's kind, not from the decision.
  std::string method = pl.proposal.kind == "direct_debit" ? "direct_debit" : "transfer";
  int64_t left = e.amount;
  // Fees are filled in the order chosen until the money runs out. For 5000 against open remainders
  // of 3000 and 4000, the shares are 3000 and 2000. Money beyond all the fees stays unbooked.
  for (size_t i = 0; i < d.fee_ids.size() && left > 0; ++i) {
    const std::string& fee = d.fee_ids[i];
    Stmt q = db_.prepare(
        "SELECT status, amount - COALESCE(paid_amount, 0), member_id FROM member_fees WHERE "
        "id = ?1");
    q.bind(1, fee);
    // Fees that are no longer open or have nothing left to pay are passed over.
    if (!q.step() || q.text(0) != "open" || q.int64(1) <= 0) continue;
    int64_t share = std::min(left, q.int64(1));
    member_id = q.text(2);
    q.reset();
    RecordedPayment r =
        record_fee_payment(db_,
                           {.fee_id = fee,
                            .amount = share,
                            .method = method,
                            .date = e.booking_date,
                            .note = "Kontoauszug vom " + german_date(e.booking_date),
                            .book_in_cashbook = cashbook_,
                            .cashbook_category = categories_.payment},
                           now_);
    links_.push_back({fee, r.payment_id, r.cashbook_entry_id, share});
    left -= share;
  }
  // Items paid meanwhile (by another entry of this file, or by hand): nothing was booked.
  if (links_.empty()) return std::nullopt;
  return "paid";
}

std::optional<std::string> Booker::reopen(const Planned& pl, const Decision& d,
                                          std::optional<std::string>& member_id) {
  const bank::Entry& e = *pl.entry;
  int64_t debit = e.amount < 0 ? -e.amount : e.amount;
  // The proposal's split is reused only when the same fees were chosen in the same order, because
  // vector equality compares order.
  bool proposed = pl.proposal.kind == "return" && pl.proposal.fee_ids == d.fee_ids;
  int64_t charges = proposed ? pl.proposal.charges : e.charges;
  // Without a matching proposal, the principal is the debit less the charges, but never below
  // zero. A debit of 1550 with charges of 300 gives 1250; with charges of 2000 it gives 0.
  int64_t principal = proposed ? pl.proposal.principal : debit - std::min(debit, charges);
  std::string note = german_date(e.booking_date) + " Rücklastschrift" +
                     (e.return_code.empty() ? "" : " " + e.return_code) + ": " +
                     bank::return_reason_text(e.return_code);
  if (charges > 0) note += "; Bankgebühr " + pdf::format_amount_eur(charges);
  int64_t left = principal;
  for (const std::string& fee : d.fee_ids) {
    // A single fee takes the whole principal.
    int64_t share = left;
    // The collection paid this item with one payment; a return of several items splits
    // by those payments.
    if (d.fee_ids.size() > 1) {
      // This is the latest direct-debit payment of the fee, or 0 when there is none, so such a fee
      // gets a share of 0.
      int64_t paid = db_.query_int(
          "SELECT COALESCE((SELECT amount FROM fee_payments WHERE member_fee_id = ?1 AND "
          "payment_method = 'direct_debit' ORDER BY payment_date DESC, created_at DESC "
          "LIMIT 1), 0)",
          {fee});
      // A principal of 5000 over two fees each paid 3000 splits into 3000 and 2000.
      share = std::min(left, paid);
    }
    reverse_fee_payment(db_, fee, share, note, now_);
    member_id = db_.query_opt_text("SELECT member_id FROM member_fees WHERE id = ?1", {fee});
    std::optional<std::string> cash;
    // A zero share is still reversed and linked but gets no cash-book entry.
    if (cashbook_ && share > 0) {
      cash = append_cashbook_entry(db_,
                                   {.club_id = club_id_,
                                    .date = e.booking_date,
                                    .description = "Rücklastschrift " + describe(e),
                                    .category = categories_.returned,
                                    .amount = share,
                                    .entry_type = "expense",
                                    .member_fee_id = fee,
                                    .member_id = std::nullopt},
                                   now_);
    }
    links_.push_back({fee, std::nullopt, cash, share});
    left -= share;
  }
  // Charges are booked once per entry as their own expense, apart from the fees' shares.
  if (cashbook_ && charges > 0) {
    std::string cash = append_cashbook_entry(db_,
                                             {.club_id = club_id_,
                                              .date = e.booking_date,
                                              .description = "Gebühr für " + note,
                                              .category = categories_.charges,
                                              .amount = charges,
                                              .entry_type = "expense",
                                              .member_fee_id = std::nullopt,
                                              .member_id = std::nullopt},
                                             now_);
    links_.push_back({std::nullopt, std::nullopt, cash, charges});
  }
  return "returned";
}

}  // namespace talmora::bank_booking
