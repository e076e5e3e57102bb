// The statement import's choices as pure functions: which entries start ticked, what each ticked
// entry asks the program to do, and the texts of the question before booking and of the result.
import type { BankDecision, BankEntryProposal, BankImportResult, BankOpenItem } from "../../api/bankStatements";
import type { MemberFeeDetail } from "../../api/fees";
import { formatEuro } from "../../lib/format";

/** The user's choice for one entry. */
export interface EntryChoice {
  checked: boolean;
  memberId: string | null;
  /** Items to pay (credit) or to reopen (debit), in this order. */
  feeIds: string[];
}

export type Choices = Record<string, EntryChoice>;

const KIND_LABELS: Record<BankEntryProposal["kind"], string> = {
  imported: "Bereits eingelesen",
  direct_debit: "Lastschrift eingegangen",
  settled: "Schon bezahlt",
  return: "Rücklastschrift",
  transfer: "Überweisung",
  unmatched: "Nicht zugeordnet",
};

export const kindLabel = (kind: BankEntryProposal["kind"]) => KIND_LABELS[kind] ?? kind;

/** Entries already booked, or whose item is paid already, offer nothing to book. */
export const canBook = (e: BankEntryProposal) => e.kind !== "imported" && e.kind !== "settled";

/** Certain proposals start ticked; every entry starts with the proposed member and items. */
export function initialChoices(entries: readonly BankEntryProposal[]): Choices {
  const out: Choices = {};
  for (const e of entries) out[e.key] = { checked: e.certain && canBook(e), memberId: e.member_id, feeIds: [...e.fee_ids] };
  return out;
}

/** What a ticked entry books: items paid or reopened, else a cash-book entry only; null when
 * the entry is not ticked or offers nothing. */
export function decisionFor(e: BankEntryProposal, choice: EntryChoice | undefined): BankDecision | null {
  if (!choice?.checked || !canBook(e)) return null;
  if (e.amount < 0) {
    if (choice.feeIds.length > 0) return { key: e.key, action: "return", feeIds: choice.feeIds };
    return { key: e.key, action: "cashbook", category: "Bankgebühren" };
  }
  if (choice.feeIds.length > 0) return { key: e.key, action: "pay", feeIds: choice.feeIds };
  return { key: e.key, action: "cashbook", category: "Sonstige Einnahmen" };
}

export function decisionsOf(entries: readonly BankEntryProposal[], choices: Choices): BankDecision[] {
  const out: BankDecision[] = [];
  for (const e of entries) {
    const d = decisionFor(e, choices[e.key]);
    if (d) out.push(d);
  }
  return out;
}

const count = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** The question before booking: what will be booked and what stays open. */
export function bookingQuestion(entries: readonly BankEntryProposal[], choices: Choices, cashbook: boolean): string {
  let pay = 0;
  let paySum = 0;
  let ret = 0;
  let retSum = 0;
  let cash = 0;
  for (const e of entries) {
    const d = decisionFor(e, choices[e.key]);
    if (d?.action === "pay") {
      pay++;
      paySum += e.amount;
    } else if (d?.action === "return") {
      ret++;
      retSum -= e.amount;
    } else if (d?.action === "cashbook") {
      cash++;
    }
  }
  const open = entries.filter((e) => canBook(e) && !decisionFor(e, choices[e.key])).length;
  const parts = [
    `${count(pay, "Zahlung", "Zahlungen")} (${formatEuro(paySum)})`,
    `${count(ret, "Rücklastschrift", "Rücklastschriften")} (${formatEuro(retSum)})`,
    count(cash, "Buchung nur im Kassenbuch", "Buchungen nur im Kassenbuch"),
  ];
  return (
    `Jetzt buchen: ${parts.join(", ")}. ${count(open, "Eintrag bleibt", "Einträge bleiben")} offen.` +
    (cashbook ? " Alle Buchungen werden auch ins Kassenbuch übernommen." : "") +
    " Gebuchte Einträge werden nie ein zweites Mal gebucht."
  );
}

export function resultText(r: BankImportResult): string {
  return (
    `${count(r.booked, "Eintrag", "Einträge")} gebucht, ${r.skipped} übersprungen, ${r.left_open} offen gelassen` +
    (r.already_imported > 0 ? `, ${r.already_imported} waren bereits eingelesen.` : ".")
  );
}

/** The open items of the fee list as the assignment offers them. */
export function openItemsOf(fees: readonly MemberFeeDetail[]): BankOpenItem[] {
  return fees
    .filter((f) => f.status === "open" && f.amount - (f.paid_amount ?? 0) > 0)
    .map((f) => ({
      fee_id: f.id,
      label: `${f.category_name} ${f.period_start} bis ${f.period_end}`,
      rest: f.amount - (f.paid_amount ?? 0),
      due_date: f.due_date,
    }));
}
