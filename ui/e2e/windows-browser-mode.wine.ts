import { expect, test } from "./support/fixtures";
import { clubId } from "./support/seed";

// The Windows program in browser mode under Wine, used from a Linux browser as a club board would
// from their own: the sample club's dashboard, a member added through the form, and the list
// showing them (with umlauts, which cross the Windows side as UTF-16).

interface StoredMember {
  id: string;
  first_name: string;
  last_name: string;
}

test("the sample club's dashboard, a member added through the page, the list shows them", async ({ page, server }) => {
  server.call("seed_test_data", {});
  const club = clubId(server);
  const seeded = server.call<StoredMember[]>("list_members", { clubId: club, filters: {} });
  expect(seeded.length).toBeGreaterThan(0);
  expect(seeded.some((m) => m.last_name === "Groß")).toBe(false);

  await page.goto(server.url);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – TSV Musterstadt 1920 e.V.");
  const active = page.getByTestId("stat-card").filter({ hasText: "Aktive Mitglieder" });
  await expect(active.getByTestId("stat-value")).not.toHaveText("0");

  await page.goto(`${server.url}#/members`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Mitglieder");
  const rows = page.getByTestId("member-table").locator("tbody tr[data-row-id]");
  await expect(rows.first()).toBeVisible();
  await page.getByRole("button", { name: "Neues Mitglied" }).click();
  const dialog = page.getByRole("dialog", { name: "Neues Mitglied" });
  await dialog.getByLabel("Vorname *").fill("Zoë");
  await dialog.getByLabel("Nachname *").fill("Groß");
  await dialog.getByLabel("E-Mail").fill("zoe.gross@example.org");
  await dialog.getByRole("button", { name: "Anlegen" }).click();
  await expect(dialog).toHaveCount(0);

  await page.getByPlaceholder("Mitglieder suchen...").fill("Groß");
  await expect(rows).toHaveCount(1);
  await expect(rows.locator("td:nth-child(2) .font-medium")).toHaveText("Groß, Zoë");
  await expect(page.getByTestId("member-count")).toHaveText(`1 von ${seeded.length + 1} Mitgliedern`);

  // Stored as typed: read back through the Windows program's command line.
  const stored = server.call<StoredMember[]>("list_members", { clubId: club, filters: {} });
  expect(stored).toHaveLength(seeded.length + 1);
  expect(stored.filter((m) => m.last_name === "Groß")).toMatchObject([{ first_name: "Zoë" }]);
});
