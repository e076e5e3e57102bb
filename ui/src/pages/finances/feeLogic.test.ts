import { describe, expect, it } from "vitest";
import {
  ageRangeText,
  allOpenSelected,
  canReset,
  feeRunQuestion,
  feeRunYear,
  isPartPaid,
  openAmount,
  paymentMethodLabel,
  centsToEuroInput,
  emptyFeesText,
  feeRunMessage,
  feeStatusBadge,
  intervalLabel,
  paymentAmount,
  reminderMessage,
  reminderText,
  selectAllOpen,
  sumByStatus,
} from "./feeLogic";

const items = [
  { id: "a", amount: 12000, status: "open" },
  { id: "b", amount: 6050, status: "open" },
  { id: "c", amount: 9999, status: "paid" },
  { id: "d", amount: 500, status: "waived" },
  { id: "e", amount: 100, status: "reminded" },
];

describe("labels", () => {
  it.each([
    ["yearly", "Jährlich"],
    ["half-yearly", "Halbjährlich"],
    ["quarterly", "Quartalsweise"],
    ["monthly", "Monatlich"],
    ["weekly", "weekly"],
    ["", ""],
  ])("interval %j is shown as %j", (value, label) => {
    expect(intervalLabel(value)).toBe(label);
  });

  it.each([
    ["open", "Offen", "warning"],
    ["paid", "Bezahlt", "success"],
    ["overdue", "Überfällig", "destructive"],
    ["waived", "Erlassen", "outline"],
    ["reminded", "reminded", "outline"],
    ["Paid", "Paid", "outline"],
  ])("status %j shows %j as %s", (status, label, variant) => {
    expect(feeStatusBadge(status)).toEqual({ label, variant });
  });
});

describe("sums over the loaded items", () => {
  it.each([
    ["open", 18050],
    ["paid", 9999],
    ["waived", 500],
    ["overdue", 0],
  ])("status %s sums to %i cents", (status, sum) => {
    expect(sumByStatus(items, status)).toBe(sum);
  });

  it("a filtered list sums the other status to zero", () => {
    const paidOnly = items.filter((i) => i.status === "paid");
    expect(sumByStatus(paidOnly, "open")).toBe(0);
    expect(sumByStatus([], "paid")).toBe(0);
  });
});

describe("selection", () => {
  it("the heading checkbox selects every open item and nothing else", () => {
    expect(selectAllOpen(items)).toEqual(new Set(["a", "b"]));
  });

  it("with only paid items loaded the heading checkbox selects nothing and never shows ticked", () => {
    const paid = items.filter((i) => i.status === "paid");
    expect(selectAllOpen(paid).size).toBe(0);
    expect(allOpenSelected(paid, new Set())).toBe(false);
  });

  it.each([
    [[], false],
    [["a"], false],
    [["a", "b"], true],
    [["a", "b", "c"], true],
  ])("selection %j ticks the heading checkbox: %s", (ids, ticked) => {
    expect(allOpenSelected(items, new Set(ids as string[]))).toBe(ticked);
  });

  it("a selected item that is no longer loaded is paid with 0", () => {
    expect(paymentAmount(items, "b")).toBe(6050);
    expect(paymentAmount(items, "gone")).toBe(0);
  });
});

describe("texts", () => {
  it("fee run and reminder messages", () => {
    expect(feeRunMessage({ count: 6, total_amount: 54000 })).toBe(
      "Beitragslauf erstellt: 6 offene Posten, Gesamtsumme: 540,00\u00a0€",
    );
    expect(feeRunMessage({ count: 0, total_amount: 0 })).toBe("Beitragslauf erstellt: 0 offene Posten, Gesamtsumme: 0,00\u00a0€");
    expect(reminderMessage(3)).toBe("3 Mahnung(en) vermerkt.");
  });

  it.each([
    [0, ""],
    [1, "1x"],
    [12, "12x"],
  ])("reminder count %i shows %j", (count, text) => {
    expect(reminderText(count)).toBe(text);
  });

  it("empty list text depends on the filter", () => {
    expect(emptyFeesText("paid")).toBe("Keine Beiträge mit diesem Status.");
    expect(emptyFeesText("")).toBe("Noch keine Beiträge vorhanden. Starten Sie einen Beitragslauf.");
  });

  it.each([
    [12000, "120.00"],
    [12050, "120.50"],
    [1999, "19.99"],
    [5, "0.05"],
    [0, "0.00"],
    [-250, "-2.50"],
  ])("%i cents edit as %j", (cents, text) => {
    expect(centsToEuroInput(cents)).toBe(text);
  });
});

describe("fee run year and payments", () => {
  it.each([
    [new Date(2026, 0, 1), 2026],
    [new Date(2026, 8, 30, 23, 59), 2026],
    [new Date(2026, 9, 1, 0, 0), 2027],
    [new Date(2026, 11, 31), 2027],
  ])("on %s the run bills %i", (now, year) => {
    expect(feeRunYear(now)).toBe(year);
  });

  it.each([
    [{ amount: 12000, paid_amount: null, status: "open" }, 12000, false, false],
    [{ amount: 12000, paid_amount: 5000, status: "open" }, 7000, true, true],
    [{ amount: 12000, paid_amount: 12000, status: "paid" }, 0, false, true],
    [{ amount: 12000, paid_amount: null, status: "waived" }, 0, false, true],
    [{ amount: 12000, paid_amount: 15000, status: "open" }, 0, true, true],
  ])("%j owes %i, part paid %s, can reset %s", (item, open, part, reset) => {
    expect(openAmount(item)).toBe(open);
    expect(isPartPaid(item)).toBe(part);
    expect(canReset(item)).toBe(reset);
  });

  it.each([
    ["transfer", "Überweisung"],
    ["bank", "Überweisung"],
    ["direct_debit", "Lastschrift"],
    ["cash", "Bar"],
    ["scheck", "scheck"],
  ])("method %s reads %s", (value, label) => {
    expect(paymentMethodLabel(value)).toBe(label);
  });

  it("asks with the preview's figures", () => {
    expect(feeRunQuestion({ year: 2027, count: 3, total_amount: 36000 })).toBe("3 Beiträge über 360,00\u00a0€ für 2027 erstellen?");
  });
});

it.each([
  [18, null, ", 18 Jahre und älter"],
  [null, 17, ", bis 17 Jahre"],
  [6, 17, ", 6–17 Jahre"],
  [null, null, ""],
])("age range %j–%j reads %j", (from, to, text) => {
  expect(ageRangeText(from, to)).toBe(text);
});
