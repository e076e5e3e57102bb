import type { Page } from "@playwright/test";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { expect, test } from "./support/fixtures";
import { clubId } from "./support/seed";

// The cash book of a year longer than one page: the program pages, searches and sorts it, the
// sums are the whole year's, and a damaged amount on a later page is still announced.

test.use({ clubs: ["Alpha e.V."] });
test.describe.configure({ timeout: 120_000 });

const year = new Date().getFullYear();
const pad = (i: number) => String(i).padStart(2, "0");
const stat = (page: Page, title: string) => page.getByTestId("stat-card").filter({ hasText: title }).getByTestId("stat-value");
const table = (page: Page) => page.getByTestId("cashbook-table");
const numbers = (page: Page) => table(page).locator("tbody tr[data-row-id] td:first-child");

test("a year of 60 entries: pages, whole-year sums, search, type filter, order and a damaged amount on page 2", async ({ page, server }) => {
  const club = clubId(server);
  // Nr. 1–40 income of 10 €, Nr. 41–60 expense of 5 €; the last one's amount gets damaged.
  let last = "";
  for (let i = 1; i <= 60; i++) {
    const income = i <= 40;
    last = server.call<{ id: string }>("create_cashbook_entry", {
      entry: {
        club_id: club,
        date: `${year}-01-${pad(1 + (i % 28))}`,
        description: income ? `Spende ${pad(i)}` : `Material ${pad(i)}`,
        category: income ? "Spenden" : "Material",
        amount: income ? 1000 : 500,
        entry_type: income ? "income" : "expense",
        fiscal_year: year,
      },
    }).id;
  }
  const db = path.join(server.dataHome, "de.talmora.app", "fennick.db");
  execFileSync("sqlite3", [db, `UPDATE cashbook_entries SET amount = 'kaputt' WHERE id = '${last}'`]);

  await page.goto(`${server.url}#/cashbook`);
  await expect(page.getByTestId("pager-range")).toHaveText("1–50 von 60 (Seite 1 von 2)", { timeout: 20_000 });
  // Sums and the notice are the year's: 40 × 10 € in, 19 × 5 € out, one damaged on page 2.
  await expect(stat(page, "Einnahmen")).toHaveText("400,00\u00a0€");
  await expect(stat(page, "Ausgaben")).toHaveText("95,00\u00a0€");
  await expect(stat(page, "Kassenstand")).toHaveText("305,00\u00a0€");
  await expect(page.getByTestId("invalid-amounts")).toContainText("Eine Buchung hat einen ungültigen Betrag.");
  await expect(numbers(page).first()).toHaveText("1");
  await page.getByRole("button", { name: "Nächste Seite" }).click();
  await expect(page.getByTestId("pager-range")).toHaveText("51–60 von 60 (Seite 2 von 2)");
  await expect(numbers(page)).toHaveCount(10);
  await expect(page.getByRole("button", { name: "Betrag von Nr. 60 korrigieren" })).toBeVisible();

  // The number order turned round starts at the first page with the last entry.
  await table(page).locator("thead").getByRole("button", { name: /^Nr\./ }).click();
  await expect(page.getByTestId("pager-range")).toHaveText("1–50 von 60 (Seite 1 von 2)");
  await expect(numbers(page).first()).toHaveText("60");

  // Search and type run in the program over the whole year; the sums stay the year's.
  await page.getByLabel("Buchungen suchen").fill("material 4");
  // Every word somewhere in the text: "4" also in "Material 54".
  await expect(numbers(page)).toHaveText(["54", "49", "48", "47", "46", "45", "44", "43", "42", "41"]);
  await expect(page.getByTestId("pager")).toHaveCount(0);
  await expect(stat(page, "Einnahmen")).toHaveText("400,00\u00a0€");
  await page.getByLabel("Buchungen suchen").fill("");
  await page.getByRole("combobox", { name: "Art" }).selectOption({ label: "Ausgaben" });
  await expect(numbers(page)).toHaveCount(20);
  await expect(numbers(page).last()).toHaveText("41");
  await page.getByLabel("Buchungen suchen").fill("spende");
  await expect(table(page)).toContainText("Keine Buchungen gefunden.");
  // A filter that finds nothing is no empty year.
  await expect(page.getByText(`Erstellen Sie Ihre erste Buchung für das Jahr ${year}.`)).toHaveCount(0);
});
