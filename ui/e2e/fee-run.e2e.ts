import { answerDialogs } from "./support/dialogs";
import { expect, test } from "./support/fixtures";
import { addMember, clubId } from "./support/seed";

// The fee run from its preview to its undo, and a part payment with its cash-book booking and
// reset, against the program.

test.use({ clubs: ["Alpha e.V."] });
test.describe.configure({ timeout: 120_000 });

interface Fee {
  id: string;
  member_name: string;
  status: string;
  amount: number;
  paid_amount: number | null;
  period_start: string;
  notes: string | null;
}

const year = new Date().getFullYear();

test("preview, run, part payment, undo of the untouched items and reset", async ({ page, server }) => {
  const club = clubId(server);
  server.call("create_fee_category", { category: { club_id: club, name: "Erwachsene", amount: 12000, age_from: 18 } });
  server.call("create_fee_category", {
    category: { club_id: club, name: "Jugend", amount: 3000, interval: "half-yearly", age_to: 17 },
  });
  addMember(server, club, { first_name: "Anna", last_name: "Adler", date_of_birth: "1980-04-01" });
  addMember(server, club, { first_name: "Jana", last_name: "Jung", date_of_birth: `${year - 12}-03-03` });
  addMember(server, club, { first_name: "Olaf", last_name: "Ohnedatum" });
  const dialogs = await answerDialogs(page);
  await page.goto(`${server.url}#/finances`);

  // The preview: one adult item, two half-year youth items; the member without birth date is listed.
  await page.getByRole("button", { name: "Beitragslauf starten" }).click();
  const runDialog = page.getByRole("dialog", { name: "Beitragslauf starten" });
  await runDialog.getByLabel("Jahr").fill(String(year));
  const preview = runDialog.getByTestId("fee-run-preview");
  await expect(runDialog.getByTestId("preview-count")).toHaveText("3");
  await expect(runDialog.getByTestId("preview-total")).toHaveText("180,00\u00a0€");
  await expect(runDialog.getByTestId("preview-unclear")).toContainText("Olaf Ohnedatum");
  await expect(preview).toContainText("ohne eindeutige Beitragskategorie");
  expect(server.call<Fee[]>("list_member_fees_detailed", { clubId: club })).toHaveLength(0);

  await runDialog.getByRole("button", { name: "Beitragslauf ausführen" }).click();
  await expect.poll(() => dialogs.messages.at(-1)).toBe("Beitragslauf erstellt: 3 offene Posten, Gesamtsumme: 180,00\u00a0€");
  const stored = server.call<Fee[]>("list_member_fees_detailed", { clubId: club });
  expect(stored.map((f) => `${f.member_name} ${f.period_start} ${f.amount}`).sort()).toEqual([
    `Anna Adler ${year}-01-01 12000`,
    `Jana Jung ${year}-01-01 3000`,
    `Jana Jung ${year}-07-01 3000`,
  ]);

  // A part payment of 50 € on Anna's 120 €, in cash, booked in the cash book.
  const rows = page.getByTestId("fee-table").locator("tbody tr[data-row-id]");
  const anna = rows.filter({ hasText: "Anna Adler" });
  await anna.getByRole("button", { name: "Bezahlt" }).click();
  const pay = page.getByRole("dialog", { name: "Zahlung erfassen" });
  await expect(pay.getByLabel("Betrag (EUR)")).toHaveValue("120.00");
  await pay.getByLabel("Betrag (EUR)").fill("50");
  await expect(pay).toContainText("Teilzahlung: 70,00\u00a0€ bleiben offen.");
  await pay.getByLabel("Zahlungsart").selectOption({ label: "Bar" });
  await pay.getByLabel("im Kassenbuch buchen").check();
  await pay.getByRole("button", { name: "Zahlung buchen" }).click();
  await expect(pay).toHaveCount(0);
  await expect(anna.getByTestId("part-paid")).toContainText("offen 70,00\u00a0€");
  await expect(anna.getByTestId("fee-status")).toHaveText("Offen");
  const annaFee = server.call<Fee[]>("list_member_fees_detailed", { clubId: club }).find((f) => f.member_name === "Anna Adler")!;
  expect(annaFee).toMatchObject({ status: "open", paid_amount: 5000 });
  const book = server.call<{ entries: Array<{ amount: number; entry_type: string }> }>("get_cashbook", {
    clubId: club,
    year: new Date().getFullYear(),
  });
  expect(book.entries).toMatchObject([{ amount: 5000, entry_type: "income" }]);

  // Undo removes Jana's two untouched items and keeps Anna's, saying why.
  // It asks first, naming the run and what stays; "Abbrechen" removes nothing.
  await page.getByTestId("fee-runs").getByRole("button", { name: "Rückgängig" }).click();
  const undo = page.getByRole("dialog", { name: /^Beitragslauf \d{4} vom .* rückgängig machen\?$/ });
  await expect(undo).toContainText("Von seinen 3 Beiträgen werden die unbearbeiteten gelöscht; bezahlte, gemahnte oder erlassene bleiben erhalten.");
  await undo.getByRole("button", { name: "Abbrechen" }).click();
  await expect(undo).toHaveCount(0);
  expect(server.call<Fee[]>("list_member_fees_detailed", { clubId: club })).toHaveLength(3);
  await page.getByTestId("fee-runs").getByRole("button", { name: "Rückgängig" }).click();
  await undo.getByRole("button", { name: "Rückgängig machen" }).click();
  await expect
    .poll(() => dialogs.messages.at(-1))
    .toBe("2 Beitrag/Beiträge des Laufs gelöscht. 1 behalten, weil schon bearbeitet: 1 mit Zahlung.");
  await expect(rows).toHaveCount(1);
  expect(server.call<Fee[]>("list_member_fees_detailed", { clubId: club }).map((f) => f.member_name)).toEqual(["Anna Adler"]);

  // "Zurücksetzen" asks, reopens the item and keeps a note; the booking stays.
  await anna.getByRole("button", { name: "Zurücksetzen" }).click();
  const reset = page.getByRole("dialog", { name: "Beitrag zurücksetzen?" });
  await reset.getByLabel("Grund (optional)").fill("Falsch zugeordnet");
  await reset.getByRole("button", { name: "Zurücksetzen" }).click();
  await expect
    .poll(() => dialogs.messages.at(-1))
    .toBe("Beitrag ist wieder offen. Die Buchung im Kassenbuch bleibt stehen; bitte dort eine Gegenbuchung erfassen.");
  await expect(anna.getByTestId("part-paid")).toHaveCount(0);
  const reopened = server.call<Fee[]>("list_member_fees_detailed", { clubId: club })[0];
  expect(reopened.paid_amount).toBeNull();
  expect(reopened.notes).toContain("Grund: Falsch zugeordnet");
});
