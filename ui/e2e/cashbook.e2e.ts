import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import type { Page } from "@playwright/test";
import { answerDialogs } from "./support/dialogs";
import { expect, test } from "./support/fixtures";
import { clubId } from "./support/seed";
import type { RunningServer } from "./support/server";

// The cash book against the program: bookings with a receipt file, the receipt opened again,
// the balance after an expense, the year list and the cash report read back with pdftotext.

test.use({ clubs: ["Alpha e.V."] });
// Each test walks many steps against a real program; a busy machine needs more than the default.
test.describe.configure({ timeout: 120_000 });

const year = new Date().getFullYear();
const stat = (page: Page, title: string) => page.getByTestId("stat-card").filter({ hasText: title }).getByTestId("stat-value");
const receiptsOf = (server: RunningServer) => {
  const folder = path.join(server.dataHome, "de.talmora.app", "receipts");
  return existsSync(folder) ? readdirSync(folder) : [];
};

async function fillBooking(page: Page, type: "Einnahme" | "Ausgabe", description: string, amount: string) {
  await page.getByRole("button", { name: "Neue Buchung" }).click();
  const dialog = page.getByRole("dialog", { name: "Neue Buchung" });
  await dialog.getByRole("button", { name: type, exact: true }).click();
  await dialog.getByLabel("Beschreibung *").fill(description);
  await dialog.getByLabel("Betrag (EUR) *").fill(amount);
  return dialog;
}

test("bookings with a receipt, the balance, the year list and the cash report", async ({ page, server }) => {
  const club = clubId(server);
  const source = path.join(server.dataHome, "Quittung Bälle.pdf");
  writeFileSync(source, "%PDF-1.4 Beleg");
  const dialogs = await answerDialogs(page);
  await page.goto(`${server.url}#/cashbook`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Kassenbuch");
  await expect(page.getByText(`Erstellen Sie Ihre erste Buchung für das Jahr ${year}.`)).toBeVisible();

  const years = page.getByRole("combobox", { name: "Jahr" });
  await expect(years.locator("option")).toHaveText([0, 1, 2, 3, 4].map((b) => String(year - b)));

  // An income of 100 with a receipt file.
  let dialog = await fillBooking(page, "Einnahme", "Spende Vereinsfest", "100");
  dialogs.open = source;
  await dialog.getByRole("button", { name: "Datei auswählen" }).click();
  await expect(dialog.getByTestId("receipt-name")).toHaveText("Quittung Bälle.pdf");
  await dialog.getByLabel("Kategorie").selectOption("Spenden");
  await dialog.getByRole("button", { name: "Buchen" }).click();
  await expect(dialog).toHaveCount(0);
  await expect(stat(page, "Einnahmen")).toHaveText("100,00\u00a0€");

  // The paperclip opens the program's own copy of the receipt.
  await page.getByRole("button", { name: "Beleg zu Nr. 1 öffnen" }).click();
  await expect.poll(() => dialogs.opened.length).toBe(1);
  const copy = dialogs.opened[0];
  expect(path.dirname(copy)).toBe(path.join(server.dataHome, "de.talmora.app", "receipts"));
  expect(path.basename(copy)).toMatch(/^[0-9a-f-]{36}_Quittung Bälle\.pdf$/);
  expect(readFileSync(copy, "utf8")).toBe("%PDF-1.4 Beleg");

  // An expense of 19,99 lowers the balance by exactly that.
  dialog = await fillBooking(page, "Ausgabe", "Bälle", "19,99");
  await dialog.getByRole("button", { name: "Buchen" }).click();
  await expect(dialog).toHaveCount(0);
  const row = page.getByTestId("cashbook-table").locator("tbody tr[data-row-id]").filter({ hasText: "Bälle" });
  await expect(row.locator("span.text-red-600")).toHaveText("19,99\u00a0€");
  await expect(stat(page, "Ausgaben")).toHaveText("19,99\u00a0€");
  await expect(stat(page, "Kassenstand")).toHaveText("80,01\u00a0€");
  const book = server.call<{ entries: Array<{ amount: number; entry_type: string; fiscal_year: number }> }>("get_cashbook", {
    clubId: club,
    year,
  });
  expect(book.entries.map((e) => [e.entry_type, e.amount, e.fiscal_year])).toEqual([
    ["income", 10000, year],
    ["expense", 1999, year],
  ]);

  // The previous year is empty and books into itself.
  await years.selectOption(String(year - 1));
  await expect(page.getByText(`Erstellen Sie Ihre erste Buchung für das Jahr ${year - 1}.`)).toBeVisible();
  await years.selectOption(String(year));
  await expect(stat(page, "Kassenstand")).toHaveText("80,01\u00a0€");

  // The cash report of the year.
  const report = path.join(server.dataHome, "kassenbericht.pdf");
  dialogs.save = report;
  await page.getByRole("button", { name: "PDF Export" }).click();
  await expect.poll(() => dialogs.messages.at(-1)).toBe("PDF-Kassenbericht wurde erstellt!");
  expect(dialogs.suggested).toEqual([`kassenbericht-${year}.pdf`]);
  const text = execFileSync("pdftotext", ["-layout", report, "-"], { encoding: "utf8" });
  expect(text).toContain(`Kassenbericht ${year}`);
  expect(text).toContain("Spende Vereinsfest");
  expect(text).toContain("19,99 EUR");
  expect(text).toMatch(/Kassenstand:\s+80,01 EUR/);

  // Deleting asks in the program's own dialog; "Abbrechen" keeps the booking.
  const ask = page.getByRole("dialog", { name: "Buchung löschen?" });
  await page.getByRole("button", { name: "Buchung Nr. 2 löschen" }).click();
  await expect(ask).toContainText("Die Buchung Nr. 2 „Bälle“ über 19,99\u00a0€ wird aus dem Kassenbuch gelöscht.");
  await expect(ask).not.toContainText("Beleg");
  await ask.getByRole("button", { name: "Abbrechen" }).click();
  await expect(ask).toHaveCount(0);
  await expect(row).toHaveCount(1);
  await page.getByRole("button", { name: "Buchung Nr. 2 löschen" }).click();
  await page.keyboard.press("Escape");
  await expect(ask).toHaveCount(0);
  expect(dialogs.commands).not.toContain("delete_cashbook_entry");
  await expect(stat(page, "Kassenstand")).toHaveText("80,01\u00a0€");

  // The booking with a receipt says that the copy stays; confirmed, the booking goes and the copy stays.
  await page.getByRole("button", { name: "Buchung Nr. 1 löschen" }).click();
  await expect(ask).toContainText("Die Buchung Nr. 1 „Spende Vereinsfest“ über 100,00\u00a0€ wird aus dem Kassenbuch gelöscht. Die Kopie des Belegs bleibt erhalten.");
  await ask.getByRole("button", { name: "Löschen" }).click();
  await expect(ask).toHaveCount(0);
  await expect(stat(page, "Einnahmen")).toHaveText("0,00\u00a0€");
  await expect(stat(page, "Kassenstand")).toHaveText("-19,99\u00a0€");
  expect(dialogs.commands.filter((c) => c === "delete_cashbook_entry")).toHaveLength(1);
  expect(readFileSync(copy, "utf8")).toBe("%PDF-1.4 Beleg");
});

test("a booking that fails after its receipt was stored leaves no receipt behind", async ({ page, server }) => {
  const club = clubId(server);
  const source = path.join(server.dataHome, "Beleg.png");
  writeFileSync(source, "png");
  const dialogs = await answerDialogs(page);
  const calls: string[] = [];
  page.on("request", (req) => {
    if (req.url().endsWith("/api/invoke")) calls.push((req.postDataJSON() as { name: string }).name);
  });
  await page.goto(`${server.url}#/cashbook`);
  await expect(page.getByText("Noch keine Buchungen")).toBeVisible();
  // The program refuses the entry itself, as a full disk would.
  await page.route("**/api/invoke", async (route) => {
    const call = route.request().postDataJSON() as { name: string };
    if (call.name !== "create_cashbook_entry") return route.fallback();
    await route.fulfill({ json: { ok: false, error: "database or disk is full" } });
  });

  const dialog = await fillBooking(page, "Ausgabe", "Druckerpatronen", "45,90");
  dialogs.open = source;
  await dialog.getByRole("button", { name: "Datei auswählen" }).click();
  await dialog.getByRole("button", { name: "Buchen" }).click();
  await expect(dialog.getByTestId("form-error")).toContainText("Auf dem Datenträger ist kein Platz mehr frei.");
  // The dialog keeps what was typed, and the copy it made is gone again.
  await expect(dialog.getByLabel("Beschreibung *")).toHaveValue("Druckerpatronen");
  expect(calls.filter((c) => c.endsWith("_receipt_file") || c === "create_cashbook_entry")).toEqual([
    "copy_receipt_file",
    "create_cashbook_entry",
    "discard_receipt_file",
  ]);
  expect(receiptsOf(server)).toEqual([]);
  expect(server.call<{ entries: unknown[] }>("get_cashbook", { clubId: club, year }).entries).toEqual([]);
});

// A booking whose amount came back damaged from a restored backup stays in the list, marked and
// out of the sums, and is corrected from its row; the year stays readable.
for (const viewport of [
  { width: 1280, height: 800 },
  { width: 900, height: 600 },
]) {
  test(`a damaged amount is a marked row that can be corrected (${viewport.width}×${viewport.height})`, async ({ page, server }) => {
    await page.setViewportSize(viewport);
    const club = clubId(server);
    const booking = (description: string, amount: number) =>
      server.call<{ id: string }>("create_cashbook_entry", {
        entry: { club_id: club, date: `${year}-03-01`, description, category: "Spenden", amount, entry_type: "income", fiscal_year: year },
      });
    booking("Spende Sommerfest", 5000);
    const damaged = booking("Spende Herbstfest", 100);
    const db = path.join(server.dataHome, "de.talmora.app", "fennick.db");
    execFileSync("sqlite3", [db, `UPDATE cashbook_entries SET amount = 'zwölf' WHERE id = '${damaged.id}'`]);

    await page.goto(`${server.url}#/cashbook`);
    await expect(page.getByRole("heading", { level: 1 })).toHaveText("Kassenbuch");
    await expect(page.getByTestId("invalid-amounts")).toHaveText(
      "Eine Buchung hat einen ungültigen Betrag. Sie ist markiert und fehlt in den Summen, bis der Betrag korrigiert ist.",
    );
    await expect(page.getByTestId("cashbook-table").locator("tbody tr[data-row-id]")).toHaveCount(2);
    await expect(stat(page, "Einnahmen")).toHaveText("50,00\u00a0€");
    await expect(page.getByTestId("invalid-amount").getByText("Betrag ungültig")).toBeVisible();

    await page.getByRole("button", { name: "Betrag von Nr. 2 korrigieren" }).click();
    const dialog = page.getByRole("dialog", { name: "Betrag korrigieren" });
    await expect(dialog).toContainText("Gespeichert ist „zwölf“");
    await dialog.getByLabel("Richtiger Betrag (EUR) *").fill("12,00");
    await dialog.getByRole("button", { name: "Speichern" }).click();
    await expect(dialog).toHaveCount(0);
    await expect(page.getByTestId("invalid-amounts")).toHaveCount(0);
    await expect(stat(page, "Einnahmen")).toHaveText("62,00\u00a0€");
    const stored = server.call<{ entries: Array<{ amount: number; amount_invalid?: boolean }> }>("get_cashbook", { clubId: club, year });
    expect(stored.entries.map((e) => [e.amount, e.amount_invalid ?? false])).toEqual([
      [5000, false],
      [1200, false],
    ]);
  });
}
