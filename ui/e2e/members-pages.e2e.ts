import type { Page } from "@playwright/test";
import { expect, test } from "./support/fixtures";
import { clubId, importMembers } from "./support/seed";
import { holdCall } from "./support/held";

// The member list of a club larger than one page: the program sorts, searches and pages it, and
// "Alle N auswählen" takes every matching member across the pages into a bulk change.

test.use({ clubs: ["Alpha e.V."] });

const table = (page: Page) => page.getByTestId("member-table");
const rows = (page: Page) => table(page).locator("tbody tr[data-row-id]");
const names = (page: Page) => rows(page).locator("td:nth-child(2) .font-medium");
const nameHeading = (page: Page) => table(page).locator("thead").getByRole("button", { name: /^Name/ });
const pad = (i: number) => String(i).padStart(3, "0");

interface Stored {
  id: string;
  last_name: string;
  status: string;
}

test("while the first answer is on its way, the count says nothing rather than 0 of 0", async ({ page, server }) => {
  const club = clubId(server);
  expect(importMembers(server, club, [{ Vorname: "Anna", Nachname: "Alt" }]).imported).toBe(1);
  const release = await holdCall(page, "list_members_page");
  await page.goto(`${server.url}#/members`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Mitglieder");
  await expect(page.getByTestId("member-count")).toHaveText("");
  release();
  await expect(page.getByTestId("member-count")).toHaveText("1 von 1 Mitgliedern");
});

test("a club of 130: pages, sort, search, select all across pages and a bulk change on exactly those", async ({ page, server }) => {
  const club = clubId(server);
  // Odd numbers active (65), the others by turns inactive and pending.
  const seeded = Array.from({ length: 130 }, (_, k) => ({
    Vorname: `Vorname${pad(k + 1)}`,
    Nachname: `Name${pad(k + 1)}`,
    Status: (k + 1) % 2 === 1 ? "aktiv" : (k + 1) % 4 === 0 ? "inaktiv" : "ausstehend",
  }));
  expect(importMembers(server, club, seeded).imported).toBe(130);

  await page.goto(`${server.url}#/members`);
  await expect(page.getByTestId("member-count")).toHaveText("130 von 130 Mitgliedern");
  await expect(names(page).first()).toHaveText("Name001, Vorname001");
  await expect(page.getByTestId("pager-range")).toHaveText("1–50 von 130 (Seite 1 von 3)");
  // The table renders the rows in view; at the bottom of the first page stands the 50th.
  await table(page).evaluate((el) => el.scrollTo(0, el.scrollHeight));
  await expect(names(page).last()).toHaveText("Name050, Vorname050");

  // Pages on and back; the last page holds the rest.
  await page.getByRole("button", { name: "Nächste Seite" }).click();
  await expect(names(page).first()).toHaveText("Name051, Vorname051");
  await page.getByRole("button", { name: "Nächste Seite" }).click();
  await expect(page.getByTestId("pager-range")).toHaveText("101–130 von 130 (Seite 3 von 3)");
  await table(page).evaluate((el) => el.scrollTo(0, el.scrollHeight));
  await expect(names(page).last()).toHaveText("Name130, Vorname130");
  await expect(page.getByRole("button", { name: "Nächste Seite" })).toBeDisabled();
  await page.getByRole("button", { name: "Vorherige Seite" }).click();
  await expect(names(page).first()).toHaveText("Name051, Vorname051");

  // A new order starts at the first page.
  await nameHeading(page).click();
  await expect(table(page).locator("thead th").nth(1)).toHaveAttribute("aria-sort", "descending");
  await expect(names(page).first()).toHaveText("Name130, Vorname130");
  await expect(page.getByTestId("pager-range")).toHaveText("1–50 von 130 (Seite 1 von 3)");
  await nameHeading(page).click();
  await expect(names(page).first()).toHaveText("Name001, Vorname001");

  // The search runs in the program, over every page.
  const search = page.getByPlaceholder("Mitglieder suchen...");
  await search.fill("vorname12 NAME");
  await expect(page.getByTestId("member-count")).toHaveText("10 von 130 Mitgliedern");
  await expect(names(page)).toHaveText(Array.from({ length: 10 }, (_, i) => `Name${120 + i}, Vorname${120 + i}`));
  await expect(page.getByTestId("pager")).toHaveCount(0);
  await search.fill("");

  // Active only: 65 members on two pages. Select this page, then all 65.
  await page.getByLabel("Status", { exact: true }).selectOption("active");
  await expect(page.getByTestId("member-count")).toHaveText("65 von 130 Mitgliedern");
  await page.getByLabel("Alle angezeigten auswählen").check();
  await expect(page.getByTestId("bulk-bar")).toContainText("50 ausgewählt");
  const offer = page.getByTestId("select-all-offer");
  await expect(offer).toContainText("Alle 50 Mitglieder dieser Seite sind ausgewählt.");
  await offer.getByRole("button", { name: "Alle 65 auswählen" }).click();
  await expect(page.getByTestId("bulk-bar")).toContainText("65 ausgewählt");
  await expect(offer).toHaveText("Alle 65 Mitglieder der Liste sind ausgewählt.");

  // The change asks first, naming all 65, and changes exactly them.
  await page.getByRole("button", { name: "Status ändern…" }).click();
  const ask = page.getByRole("dialog", { name: "Status ändern" });
  await ask.getByLabel("Neuer Status").selectOption("inactive");
  await expect(ask.getByTestId("bulk-question")).toHaveText("65 Mitglieder auf den Status „Inaktiv“ setzen?");
  await ask.getByRole("button", { name: "65 Mitglieder ändern" }).click();
  await expect(page.getByTestId("bulk-bar")).toHaveCount(0);
  const all = server.call<Stored[]>("list_members", { clubId: club, filters: {} });
  // The 65 active ones are inactive now; the pending ones, never shown, stay as they were.
  const expected = (m: Stored) => (Number(m.last_name.slice(4)) % 4 === 2 ? "pending" : "inactive");
  expect(all).toHaveLength(130);
  expect(all.filter((m) => m.status !== expected(m))).toEqual([]);
  await expect(page.getByTestId("member-count")).toHaveText("0 von 130 Mitgliedern");
});
