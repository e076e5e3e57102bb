import type { Page } from "@playwright/test";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { answerDialogs } from "./support/dialogs";
import { expect, test } from "./support/fixtures";
import { addMember, clubId } from "./support/seed";
import type { RunningServer } from "./support/server";

// The fee screen against the program: categories and members written through the command line,
// the fee run, reminders, payments and waivers made in the page and read back from the program.

test.use({ clubs: ["Alpha e.V."] });
// Each test walks many steps against a real program; a busy machine needs more than the default.
test.describe.configure({ timeout: 120_000 });

interface Fee {
  id: string;
  member_name: string;
  category_name: string;
  status: string;
  reminder_count: number;
  paid_amount: number | null;
}

const year = new Date().getFullYear();

function seed(server: RunningServer) {
  const club = clubId(server);
  server.call("create_fee_category", { category: { club_id: club, name: "Erwachsene", amount: 12000, interval: "yearly", age_from: 18 } });
  server.call("create_fee_category", { category: { club_id: club, name: "Jugend", amount: 6000, interval: "yearly", age_to: 17 } });
  addMember(server, club, { first_name: "Anna", last_name: "Adler", date_of_birth: "1980-04-01" });
  addMember(server, club, { first_name: "Bert", last_name: "Brandt", date_of_birth: `${year - 10}-06-01` });
  addMember(server, club, { first_name: "Carla", last_name: "Conrad", date_of_birth: "1975-09-09" });
  addMember(server, club, { first_name: "Ina", last_name: "Inaktiv", status: "inactive" });
  return club;
}

const fees = (server: RunningServer, club: string) =>
  server.call<Fee[]>("list_member_fees_detailed", { clubId: club, statusFilter: null });

const stat = (page: Page, title: string) => page.getByTestId("stat-card").filter({ hasText: title }).getByTestId("stat-value");
const rows = (page: Page) => page.getByTestId("fee-table").locator("tbody tr[data-row-id]");

test("fee run, repeated run, reminders, payment, waiver and the paid filter", async ({ page, server }) => {
  const club = seed(server);
  const letters = path.join(server.dataHome, "mahnungen.pdf");
  const dialogs = await answerDialogs(page, { save: letters });
  await page.goto(`${server.url}#/finances`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Beitragsverwaltung");
  await expect(page.getByText("Noch keine Beiträge vorhanden. Starten Sie einen Beitragslauf.")).toBeVisible();
  await expect(stat(page, "Beitragskategorien")).toHaveText("2");

  // Three active members, each in the category of their age; the inactive member is not billed.
  await page.getByRole("button", { name: "Beitragslauf starten" }).click();
  const runDialog = page.getByRole("dialog", { name: "Beitragslauf starten" });
  await runDialog.getByLabel("Jahr").fill(String(year));
  await expect(runDialog.getByTestId("preview-count")).toHaveText("3");
  await runDialog.getByRole("button", { name: "Beitragslauf ausführen" }).click();
  await expect.poll(() => dialogs.messages).toEqual(["Beitragslauf erstellt: 3 offene Posten, Gesamtsumme: 300,00\u00a0€"]);
  await expect(page.getByRole("heading", { name: "Beiträge (3)" })).toBeVisible();
  await expect(stat(page, "Offene Beiträge")).toHaveText("300,00\u00a0€");
  expect(fees(server, club).every((f) => f.status === "open")).toBe(true);

  // The same year again would create nothing: the preview says so and the run cannot start.
  await page.getByRole("button", { name: "Beitragslauf starten" }).click();
  await runDialog.getByLabel("Jahr").fill(String(year));
  await expect(runDialog.getByTestId("fee-run-preview")).toContainText("3 Posten bestehen schon und werden übersprungen.");
  await expect(runDialog.getByRole("button", { name: "Beitragslauf ausführen" })).toBeDisabled();
  await runDialog.getByRole("button", { name: "Abbrechen" }).click();
  await expect(page.getByRole("heading", { name: "Beiträge (3)" })).toBeVisible();

  // Three reminders.
  for (const who of ["Anna Adler Erwachsene", "Bert Brandt Jugend", "Carla Conrad Erwachsene"]) {
    await page.getByRole("checkbox", { name: `${who} auswählen` }).check();
  }
  await expect(page.getByTestId("selected-count")).toHaveText("3 ausgewählt");
  await page.getByRole("button", { name: "Mahnen" }).click();
  await expect.poll(() => dialogs.messages.at(-1)).toBe("3 Mahnung(en) vermerkt.");
  // The letters: one page per member, read back as a reader shows them.
  const text = execFileSync("pdftotext", ["-layout", letters, "-"]).toString();
  expect(text.split("\f").filter((p) => p.includes("Zahlungserinnerung"))).toHaveLength(3);
  expect(text).toContain("Bert Brandt");
  await expect(page.getByTestId("selected-count")).toHaveCount(0);
  await expect(rows(page).filter({ hasText: "1x" })).toHaveCount(3);
  const reminded = fees(server, club).filter((f) => f.reminder_count === 1);
  expect(reminded.map((f) => `${f.member_name} ${f.category_name}`).sort()).toEqual([
    "Anna Adler Erwachsene",
    "Bert Brandt Jugend",
    "Carla Conrad Erwachsene",
  ]);

  // Paying one item with its full amount, waiving another.
  const annaAdult = rows(page).filter({ hasText: "Anna Adler" }).filter({ hasText: "Erwachsene" });
  await annaAdult.getByRole("button", { name: "Bezahlt" }).click();
  await page.getByRole("dialog", { name: "Zahlung erfassen" }).getByRole("button", { name: "Zahlung buchen" }).click();
  await expect(annaAdult.getByTestId("fee-status")).toHaveText("Bezahlt");
  const bertYouth = rows(page).filter({ hasText: "Bert Brandt" }).filter({ hasText: "Jugend" });
  await bertYouth.getByRole("button", { name: "Erlassen" }).click();
  await expect(bertYouth.getByTestId("fee-status")).toHaveText("Erlassen");
  const after = fees(server, club);
  const find = (name: string, cat: string) => after.find((f) => f.member_name === name && f.category_name === cat)!;
  expect(find("Anna Adler", "Erwachsene")).toMatchObject({ status: "paid", paid_amount: 12000 });
  expect(find("Bert Brandt", "Jugend").status).toBe("waived");
  await expect(stat(page, "Bezahlte Beiträge")).toHaveText("120,00\u00a0€");
  await expect(stat(page, "Offene Beiträge")).toHaveText("120,00\u00a0€");

  // Only paid items: no open sum, and the heading checkbox has nothing to select.
  await page.getByRole("combobox", { name: "Status" }).selectOption({ label: "Bezahlt" });
  await expect(page.getByRole("heading", { name: "Beiträge (1)" })).toBeVisible();
  await expect(rows(page)).toHaveCount(1);
  await expect(stat(page, "Offene Beiträge")).toHaveText("0,00\u00a0€");
  const heading = page.getByRole("checkbox", { name: "Alle angezeigten auswählen" });
  await expect(heading).toBeDisabled();
  await heading.click({ force: true });
  await expect(page.getByTestId("selected-count")).toHaveCount(0);
  await expect(rows(page).getByRole("checkbox")).toHaveCount(0);

  // Back to all: the heading checkbox selects exactly the open items.
  await page.getByRole("combobox", { name: "Status" }).selectOption({ label: "Alle Status" });
  await expect(page.getByRole("heading", { name: "Beiträge (3)" })).toBeVisible();
  await page.getByRole("checkbox", { name: "Alle angezeigten auswählen" }).check();
  await expect(page.getByTestId("selected-count")).toHaveText("1 ausgewählt");

  // Every column sorts (in the program, over all pages, so the new order arrives a moment
  // later): the amount as a number, the status by its German word.
  const order = () => rows(page).evaluateAll((trs) => trs.map((tr) => tr.textContent ?? ""));
  const names = async () => (await order()).map((t) => ["Anna", "Bert", "Carla"].find((n) => t.includes(n)));
  await page.getByRole("columnheader", { name: "Betrag" }).getByRole("button").click();
  await expect.poll(async () => (await names())[0]).toBe("Bert");
  await page.getByRole("columnheader", { name: "Betrag" }).getByRole("button").click();
  await expect.poll(async () => (await names())[2]).toBe("Bert");
  await page.getByRole("columnheader", { name: "Status" }).getByRole("button").click();
  await expect.poll(names).toEqual(["Anna", "Bert", "Carla"]); // Bezahlt, Erlassen, Offen
  await page.getByRole("columnheader", { name: "Status" }).getByRole("button").click();
  await expect.poll(names).toEqual(["Carla", "Bert", "Anna"]);
});

test("a failed payment is shown, not swallowed", async ({ page, server }) => {
  const club = seed(server);
  server.call("generate_fee_run", { clubId: club, year });
  await answerDialogs(page);
  await page.goto(`${server.url}#/finances`);
  // The first load of the screen can take long on a busy machine.
  await expect(page.getByRole("heading", { name: "Beiträge (3)" })).toBeVisible({ timeout: 20_000 });
  // The program refuses the payment as a busy database would.
  await page.route("**/api/invoke", async (route) => {
    const call = route.request().postDataJSON() as { name: string };
    if (call.name !== "record_payment") return route.fallback();
    await route.fulfill({ json: { ok: false, error: "database is locked" } });
  });
  await rows(page).first().getByRole("button", { name: "Bezahlt" }).click();
  const payDialog = page.getByRole("dialog", { name: "Zahlung erfassen" });
  await payDialog.getByRole("button", { name: "Zahlung buchen" }).click();
  await expect(payDialog.getByTestId("form-error")).toContainText("Die Datenbank ist gerade durch einen anderen Vorgang belegt.");
  expect(fees(server, club).every((f) => f.status === "open")).toBe(true);
});

test("a category of 120,5 is stored as 12050 cents and edited as 120.50", async ({ page, server }) => {
  const club = clubId(server);
  await answerDialogs(page);
  await page.goto(`${server.url}#/finances`);
  await page.getByRole("button", { name: "Neue Kategorie" }).click();
  const dialog = page.getByRole("dialog", { name: "Neue Beitragskategorie" });
  await dialog.getByLabel("Name *").fill("Familie");
  await dialog.getByLabel("Betrag (EUR) *").fill("120,5");
  await dialog.getByLabel("Intervall").selectOption({ label: "Halbjährlich" });
  await dialog.getByRole("button", { name: "Erstellen" }).click();
  await expect(dialog).toHaveCount(0);

  const [stored] = server.call<Array<{ name: string; amount: number; interval: string }>>("list_fee_categories", { clubId: club });
  expect(stored).toMatchObject({ name: "Familie", amount: 12050, interval: "half-yearly" });
  const card = page.getByTestId("fee-category").filter({ hasText: "Familie" });
  await expect(card).toContainText("120,50\u00a0€");
  await expect(card).toContainText("Halbjährlich");

  await card.getByRole("button", { name: "Familie bearbeiten" }).click();
  const edit = page.getByRole("dialog", { name: "Kategorie bearbeiten" });
  await expect(edit.getByLabel("Betrag (EUR) *")).toHaveValue("120.50");
  await edit.getByLabel("Betrag (EUR) *").fill("19.99");
  await edit.getByRole("button", { name: "Speichern" }).click();
  await expect(edit).toHaveCount(0);
  expect(server.call<Array<{ amount: number }>>("list_fee_categories", { clubId: club })[0].amount).toBe(1999);

  // A text that is no amount keeps the dialog open with the reason.
  await page.getByRole("button", { name: "Neue Kategorie" }).click();
  await dialog.getByLabel("Name *").fill("Falsch");
  await dialog.getByLabel("Betrag (EUR) *").fill("12x");
  await dialog.getByRole("button", { name: "Erstellen" }).click();
  await expect(dialog.getByTestId("form-error")).toHaveText("Bitte einen Betrag wie 120,50 eingeben.");
  expect(server.call<unknown[]>("list_fee_categories", { clubId: club })).toHaveLength(1);
  await dialog.getByRole("button", { name: "Abbrechen" }).click();
  await expect(dialog).toHaveCount(0);

  // Retiring a category asks first and says that its items stay; "Abbrechen" keeps it.
  const retire = page.getByRole("dialog", { name: "Kategorie deaktivieren?" });
  await card.getByRole("button", { name: "Familie löschen" }).click();
  await expect(retire).toContainText(
    "Die Kategorie „Familie“ wird deaktiviert und für neue Beiträge nicht mehr angeboten. Bestehende Beiträge bleiben erhalten.",
  );
  await retire.getByRole("button", { name: "Abbrechen" }).click();
  await expect(retire).toHaveCount(0);
  await expect(card).toHaveCount(1);
  expect(server.call<unknown[]>("list_fee_categories", { clubId: club })).toHaveLength(1);
  await card.getByRole("button", { name: "Familie löschen" }).click();
  await retire.getByRole("button", { name: "Deaktivieren" }).click();
  await expect(card).toHaveCount(0);
  expect(server.call<unknown[]>("list_fee_categories", { clubId: club })).toEqual([]);
});

test("deleting an item asks first, and names the payments that go with it", async ({ page, server }) => {
  const club = seed(server);
  server.call("generate_fee_run", { clubId: club, year });
  const adler = fees(server, club).find((f) => f.member_name === "Anna Adler")!;
  server.call("record_payment", { feeId: adler.id, amount: 5000, method: "bank", date: `${year}-02-01` });
  await answerDialogs(page);
  await page.goto(`${server.url}#/finances`);
  const ask = page.getByRole("dialog", { name: "Beitrag löschen?" });

  // A part-paid item: the question names the sum; "Abbrechen" keeps item and payment.
  await page.getByRole("button", { name: "Beitrag von Anna Adler löschen" }).click();
  await expect(ask).toContainText(
    "Für den Beitrag von Anna Adler sind Zahlungen über 50,00\u00a0€ vermerkt. Sie werden mit dem Beitrag gelöscht und fehlen danach in den Summen.",
  );
  await ask.getByRole("button", { name: "Abbrechen" }).click();
  await expect(ask).toHaveCount(0);
  expect(fees(server, club)).toHaveLength(3);

  // An item without payments names the item only; confirmed, it goes.
  await page.getByRole("button", { name: "Beitrag von Carla Conrad löschen" }).click();
  await expect(ask).toContainText(/^Beitrag löschen\?Der Beitrag von Carla Conrad über [\d.,]+\u00a0€ wird gelöscht\./);
  await expect(ask).not.toContainText("Zahlungen");
  await ask.getByRole("button", { name: "Löschen" }).click();
  await expect.poll(() => fees(server, club).map((f) => f.member_name).sort()).toEqual(["Anna Adler", "Bert Brandt"]);
});
