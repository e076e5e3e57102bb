import type { Page } from "@playwright/test";
import { answerDialogs } from "./support/dialogs";
import { expect, test } from "./support/fixtures";
import { clubId, importMembers } from "./support/seed";

// The fee list of a club larger than one page: the program pages, searches and sums it, and
// "Alle N auswählen" takes every open item across the pages into the bulk payment.

test.use({ clubs: ["Alpha e.V."] });
test.describe.configure({ timeout: 120_000 });

interface Fee {
  id: string;
  member_name: string;
  status: string;
  paid_amount: number | null;
}

const year = new Date().getFullYear();
const pad = (i: number) => String(i).padStart(3, "0");
const stat = (page: Page, title: string) => page.getByTestId("stat-card").filter({ hasText: title }).getByTestId("stat-value");
const rows = (page: Page) => page.getByTestId("fee-table").locator("tbody tr[data-row-id]");

test("a fee list of 60: pages, sums of every item, search, and paying all open items across pages after a question", async ({ page, server }) => {
  const club = clubId(server);
  server.call("create_fee_category", { category: { club_id: club, name: "Beitrag", amount: 1000, interval: "yearly" } });
  const members = Array.from({ length: 60 }, (_, k) => ({ Vorname: `Vorname${pad(k + 1)}`, Nachname: `Name${pad(k + 1)}`, Status: "aktiv" }));
  expect(importMembers(server, club, members).imported).toBe(60);
  server.call("generate_fee_run", { clubId: club, year });
  const fees = () => server.call<Fee[]>("list_member_fees_detailed", { clubId: club, statusFilter: null });
  expect(fees()).toHaveLength(60);
  const first = fees().find((f) => f.member_name === "Vorname001 Name001")!;
  server.call("record_payment", { feeId: first.id, amount: 1000, method: "transfer" });
  await answerDialogs(page);

  await page.goto(`${server.url}#/finances`);
  await expect(page.getByRole("heading", { name: "Beiträge (60)" })).toBeVisible({ timeout: 20_000 });
  await expect(page.getByTestId("pager-range")).toHaveText("1–50 von 60 (Seite 1 von 2)");
  // The sums are those of all 60 items, not of the 50 in view.
  await expect(stat(page, "Offene Beiträge")).toHaveText("590,00\u00a0€");
  await expect(stat(page, "Bezahlte Beiträge")).toHaveText("10,00\u00a0€");
  await page.getByRole("button", { name: "Nächste Seite" }).click();
  await expect(page.getByTestId("pager-range")).toHaveText("51–60 von 60 (Seite 2 von 2)");
  await expect(rows(page)).toHaveCount(10);

  // The search runs in the program over every page, and starts at the first.
  await page.getByLabel("Beiträge suchen").fill("name007");
  await expect(page.getByRole("heading", { name: "Beiträge (1)" })).toBeVisible();
  await expect(rows(page)).toHaveText([/Vorname007 Name007/]);
  await expect(page.getByTestId("pager")).toHaveCount(0);
  await page.getByLabel("Beiträge suchen").fill("");
  await expect(page.getByRole("heading", { name: "Beiträge (60)" })).toBeVisible();

  // Selecting every open item across the pages is offered for the open items only. By name,
  // the paid item of Name001 stands on the first page: 49 open ones there.
  await page.getByRole("columnheader", { name: "Mitglied" }).getByRole("button").click();
  await expect(rows(page).first()).toContainText("Vorname001 Name001");
  await page.getByRole("checkbox", { name: "Alle angezeigten auswählen" }).check();
  await expect(page.getByTestId("selected-count")).toHaveText("49 ausgewählt");
  await expect(page.getByTestId("select-all-offer")).toHaveCount(0);
  await page.getByRole("combobox", { name: "Status" }).selectOption({ label: "Offen" });
  await expect(page.getByRole("heading", { name: "Beiträge (59)" })).toBeVisible();
  // A new filter shows other items: the selection is gone.
  await expect(page.getByTestId("selected-count")).toHaveCount(0);
  await page.getByRole("checkbox", { name: "Alle angezeigten auswählen" }).check();
  await expect(page.getByTestId("selected-count")).toHaveText("50 ausgewählt");
  await page.getByTestId("select-all-offer").getByRole("button", { name: "Alle 59 auswählen" }).click();
  await expect(page.getByTestId("selected-count")).toHaveText("59 ausgewählt");
  await expect(page.getByTestId("select-all-offer")).toHaveText("Alle 59 offenen Beiträge der Liste sind ausgewählt.");

  // "Bezahlt" asks first with the count and the sum; declined, nothing is booked.
  const ask = page.getByRole("dialog", { name: "59 Beiträge über zusammen 590,00\u00a0€ als bezahlt (Überweisung) verbuchen?" });
  await page.getByRole("button", { name: "Bezahlt", exact: true }).first().click();
  await expect(ask).toContainText("Für jeden Beitrag wird der offene Betrag als Zahlung vom heutigen Tag vermerkt.");
  await ask.getByRole("button", { name: "Abbrechen" }).click();
  await expect(ask).toHaveCount(0);
  await expect(page.getByRole("button", { name: "Bezahlt", exact: true }).first()).toBeEnabled();
  expect(fees().filter((f) => f.status === "paid")).toHaveLength(1);
  await expect(page.getByTestId("selected-count")).toHaveText("59 ausgewählt");

  // Confirmed, every one of the 59, also those on the second page, is paid in full.
  await page.getByRole("button", { name: "Bezahlt", exact: true }).first().click();
  await ask.getByRole("button", { name: "Als bezahlt verbuchen" }).click();
  await expect.poll(() => fees().filter((f) => f.status === "paid").length, { timeout: 30_000 }).toBe(60);
  expect(fees().every((f) => f.paid_amount === 1000)).toBe(true);
  await expect(page.getByRole("heading", { name: "Beiträge (0)" })).toBeVisible();
  await page.getByRole("combobox", { name: "Status" }).selectOption({ label: "Alle Status" });
  await expect(stat(page, "Bezahlte Beiträge")).toHaveText("600,00\u00a0€");
  await expect(stat(page, "Offene Beiträge")).toHaveText("0,00\u00a0€");
});
