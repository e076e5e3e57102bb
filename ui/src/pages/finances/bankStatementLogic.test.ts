import { describe, expect, it } from "vitest";
import type { BankEntryProposal } from "../../api/bankStatements";
import { bookingQuestion, decisionFor, decisionsOf, initialChoices, openItemsOf, resultText } from "./bankStatementLogic";

const entry = (over: Partial<BankEntryProposal>): BankEntryProposal => ({
  key: "k",
  statement: 0,
  booking_date: "2026-04-01",
  value_date: "2026-04-01",
  amount: 6000,
  counterparty_name: "Anna Adler",
  counterparty_iban: "",
  purpose: "",
  end_to_end_id: "",
  mandate_id: "",
  bank_reference: "",
  return_code: "",
  return_reason: "",
  kind: "unmatched",
  certain: false,
  reason: "",
  member_id: null,
  member_name: "",
  fee_ids: [],
  principal: 0,
  charges: 0,
  open_items: [],
  ...over,
});

describe("bank statement choices", () => {
  const entries = [
    entry({ key: "dd", kind: "direct_debit", certain: true, member_id: "m1", fee_ids: ["f1"] }),
    entry({ key: "ret", kind: "return", certain: true, amount: -2750, member_id: "m2", fee_ids: ["f2"] }),
    entry({ key: "trf", kind: "transfer", amount: 5000, member_id: "m3", fee_ids: ["f3", "f4"] }),
    entry({ key: "old", kind: "imported", certain: false }),
    entry({ key: "paid", kind: "settled", member_id: "m1", fee_ids: ["f1"] }),
    entry({ key: "fee", kind: "unmatched", amount: -790 }),
  ];

  it("ticks exactly the certain proposals and keeps every proposed member and item", () => {
    const c = initialChoices(entries);
    expect(Object.entries(c).filter(([, v]) => v.checked).map(([k]) => k)).toEqual(["dd", "ret"]);
    expect(c.trf).toEqual({ checked: false, memberId: "m3", feeIds: ["f3", "f4"] });
  });

  it("turns each ticked entry into what it books", () => {
    const cases: Array<[BankEntryProposal, string[], unknown]> = [
      [entries[0], ["f1"], { key: "dd", action: "pay", feeIds: ["f1"] }],
      [entries[1], ["f2"], { key: "ret", action: "return", feeIds: ["f2"] }],
      [entries[2], [], { key: "trf", action: "cashbook", category: "Sonstige Einnahmen" }],
      [entries[5], [], { key: "fee", action: "cashbook", category: "Bankgebühren" }],
      [entries[3], [], null], // imported before: nothing, even when ticked
      [entries[4], ["f1"], null], // item paid already
    ];
    for (const [e, feeIds, expected] of cases) {
      expect(decisionFor(e, { checked: true, memberId: e.member_id, feeIds })).toEqual(expected);
    }
    expect(decisionFor(entries[0], { checked: false, memberId: "m1", feeIds: ["f1"] })).toBeNull();
    expect(decisionFor(entries[0], undefined)).toBeNull();
  });

  it("asks with counts and sums, and reports the result", () => {
    const c = initialChoices(entries);
    expect(decisionsOf(entries, c).map((d) => d.key)).toEqual(["dd", "ret"]);
    expect(bookingQuestion(entries, c, true)).toBe(
      "Jetzt buchen: 1 Zahlung (60,00\u00a0€), 1 Rücklastschrift (27,50\u00a0€), 0 Buchungen nur im Kassenbuch. " +
        "2 Einträge bleiben offen. Alle Buchungen werden auch ins Kassenbuch übernommen. " +
        "Gebuchte Einträge werden nie ein zweites Mal gebucht.",
    );
    expect(resultText({ booked: 2, skipped: 0, left_open: 2, already_imported: 0 })).toBe("2 Einträge gebucht, 0 übersprungen, 2 offen gelassen.");
    expect(resultText({ booked: 1, skipped: 1, left_open: 0, already_imported: 7 })).toBe(
      "1 Eintrag gebucht, 1 übersprungen, 0 offen gelassen, 7 waren bereits eingelesen.",
    );
  });

  it("offers only items with something left to pay", () => {
    const base = { member_id: "m", member_name: "", fee_category_id: "c", category_name: "Voll", period_start: "2026-01-01", period_end: "2026-12-31", due_date: "2026-01-15", paid_date: null, reminder_count: 0, last_reminder_date: null, member_number: null, payment_method: null, notes: null, fee_run_id: null };
    const items = openItemsOf([
      { ...base, id: "a", amount: 3000, status: "open", paid_amount: 1000 },
      { ...base, id: "b", amount: 3000, status: "open", paid_amount: 3000 },
      { ...base, id: "c", amount: 3000, status: "paid", paid_amount: 3000 },
      { ...base, id: "d", amount: 2000, status: "open", paid_amount: null },
    ]);
    expect(items.map((i) => [i.fee_id, i.rest])).toEqual([
      ["a", 2000],
      ["d", 2000],
    ]);
  });
});
