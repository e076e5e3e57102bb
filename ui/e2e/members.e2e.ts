import { existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import type { Page } from "@playwright/test";
import { answerDialogs } from "./support/dialogs";
import { expect, test } from "./support/fixtures";
import { addGroup, addMember, clubId, setSetting } from "./support/seed";
import type { RunningServer } from "./support/server";

// The member list, form, detail view and member page against the program in browser mode, with
// members written through the command line first.

test.use({ clubs: ["Alpha e.V."] });

interface StoredMember {
  id: string;
  email: string | null;
  status: string;
  custom_fields: string | null;
}

const table = (page: Page) => page.getByTestId("member-table");
const rows = (page: Page) => table(page).locator("tbody tr[data-row-id]");
const count = (page: Page) => page.getByTestId("member-count");

async function openMembers(page: Page, server: RunningServer) {
  await page.goto(`${server.url}#/members`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Mitglieder");
}

function fiveMembers(server: RunningServer) {
  const club = clubId(server);
  return {
    club,
    max: addMember(server, club, { first_name: "Max", last_name: "Zeller", status: "active" }).id,
    anna: addMember(server, club, { first_name: "Anna", last_name: "Berg", email: "maxi@example.org", status: "inactive" }).id,
    olaf: addMember(server, club, { first_name: "Olaf", last_name: "Öhler", status: "exited" }).id,
    nina: addMember(server, club, { first_name: "Nina", last_name: "Adler", status: "active", member_number: "7" }).id,
    emil: addMember(server, club, { first_name: "Emil", last_name: "Müller", status: "active", gender: "W" }).id,
  };
}

test("search, status filter and sorting by stored status values", async ({ page, server }) => {
  fiveMembers(server);
  await openMembers(page, server);
  // Initial order: last name ascending, German collation (Ö beside O, ü beside u).
  await expect(rows(page).locator("td:nth-child(2) .font-medium")).toHaveText([
    "Adler, Nina",
    "Berg, Anna",
    "Müller, Emil",
    "Öhler, Olaf",
    "Zeller, Max",
  ]);
  await expect(count(page)).toHaveText("5 von 5 Mitgliedern");

  const search = page.getByPlaceholder("Mitglieder suchen...");
  await search.fill("MAX");
  await expect(rows(page).locator("td:nth-child(2) .font-medium")).toHaveText(["Berg, Anna", "Zeller, Max"]);
  await expect(count(page)).toHaveText("2 von 5 Mitgliedern");
  await search.fill("");

  await page.getByLabel("Status", { exact: true }).selectOption("pending");
  await expect(table(page).getByTestId("empty-row")).toHaveText("Keine Mitglieder gefunden.");
  await expect(count(page)).toHaveText("0 von 5 Mitgliedern");
  await page.getByLabel("Status", { exact: true }).selectOption("all");

  const statusHeading = table(page).getByRole("button", { name: "Status" });
  await statusHeading.click();
  await expect(table(page).getByRole("columnheader", { name: /Status/ })).toHaveAttribute("aria-sort", "ascending");
  await expect(rows(page).locator("td:nth-child(4)")).toHaveText(["Aktiv", "Aktiv", "Aktiv", "Ausgetreten", "Inaktiv"]);
  await statusHeading.click();
  await expect(table(page).getByRole("columnheader", { name: /Status/ })).toHaveAttribute("aria-sort", "descending");
  await expect(rows(page).locator("td:nth-child(4)")).toHaveText(["Inaktiv", "Ausgetreten", "Aktiv", "Aktiv", "Aktiv"]);
});

test("sorting by status puts pending after inactive", async ({ page, server }) => {
  const club = clubId(server);
  for (const status of ["pending", "inactive", "exited", "active"])
    addMember(server, club, { first_name: status, last_name: "Test", status });
  await openMembers(page, server);
  await table(page).getByRole("button", { name: "Status" }).click();
  await expect(rows(page).locator("td:nth-child(4)")).toHaveText(["Aktiv", "Ausgetreten", "Inaktiv", "Ausstehend"]);
});

test("the heading checkbox flips each shown row; the selection survives a search; bulk status", async ({ page, server }) => {
  const m = fiveMembers(server);
  await openMembers(page, server);
  await page.getByLabel("Max Zeller auswählen").check();
  await page.getByLabel("Anna Berg auswählen").check();
  await expect(page.getByTestId("bulk-bar")).toContainText("2 ausgewählt");
  await page.getByLabel("Alle angezeigten auswählen").click();
  await expect(page.getByLabel("Max Zeller auswählen")).not.toBeChecked();
  await expect(page.getByLabel("Anna Berg auswählen")).not.toBeChecked();
  await expect(page.getByTestId("bulk-bar")).toContainText("3 ausgewählt");

  // A search hides rows but keeps their selection.
  await page.getByPlaceholder("Mitglieder suchen...").fill("Nina");
  await expect(rows(page)).toHaveCount(1);
  await expect(page.getByTestId("bulk-bar")).toContainText("3 ausgewählt");
  await page.getByPlaceholder("Mitglieder suchen...").fill("");

  // The change waits for the question and its button.
  await page.getByRole("button", { name: "Status ändern…" }).click();
  const ask = page.getByRole("dialog", { name: "Status ändern" });
  await ask.getByLabel("Neuer Status").selectOption("inactive");
  await expect(ask.getByTestId("bulk-question")).toHaveText("3 Mitglieder auf den Status „Inaktiv“ setzen?");
  await ask.getByRole("button", { name: "3 Mitglieder ändern" }).click();
  await expect(page.getByTestId("bulk-bar")).toHaveCount(0);
  const status = (id: string) => server.call<StoredMember>("get_member", { id }).status;
  await expect.poll(() => [m.olaf, m.nina, m.emil].map(status)).toEqual(["inactive", "inactive", "inactive"]);
  expect(status(m.max)).toBe("active");
  await expect(rows(page).filter({ hasText: "Adler, Nina" })).toContainText("Inaktiv");
});

test("a new member with groups and the club's own select field; clearing an e-mail keeps it stored", async ({ page, server }) => {
  const club = clubId(server);
  const jugend = addGroup(server, club, { name: "Jugend", color: "#ef4444" }).id;
  addGroup(server, club, { name: "Senioren" });
  setSetting(server, club, "custom_fields", [
    { name: "groesse", label: "Größe", type: "select", options: ["S", "M", "L"] },
  ]);
  await openMembers(page, server);
  await page.getByRole("button", { name: "Mitglied anlegen" }).click();
  const dialog = page.getByRole("dialog", { name: "Neues Mitglied" });
  await dialog.getByRole("button", { name: "Anlegen" }).click();
  await expect(dialog.getByRole("alert")).toHaveText("Vor- und Nachname sind Pflichtfelder.");

  await dialog.getByLabel("Vorname *").fill(" Lena ");
  await dialog.getByLabel("Nachname *").fill("Kurz");
  await dialog.getByLabel("E-Mail").fill("lena@example.org");
  await dialog.getByLabel("IBAN").fill("DE00 3704 0044 0532 0130 00");
  await expect(dialog.getByText(/IBAN scheint nicht zu stimmen/)).toBeVisible();
  await dialog.getByLabel("IBAN").fill("DE89 3704 0044 0532 0130 00");
  await expect(dialog.getByText(/IBAN scheint nicht zu stimmen/)).toHaveCount(0);
  await dialog.getByLabel("Gruppe hinzufügen").selectOption({ label: "Jugend" });
  await expect(dialog.getByTestId("chosen-groups")).toHaveText("Jugend");
  const size = dialog.getByLabel("Größe");
  await expect(size.locator("option")).toHaveText(["Auswählen...", "S", "M", "L"]);
  await dialog.getByRole("button", { name: "Anlegen" }).click();
  await expect(dialog).toHaveCount(0);

  await expect(rows(page)).toHaveCount(1);
  const [stored] = server.call<StoredMember[]>("list_members", { clubId: club, filters: {} });
  expect(stored).toMatchObject({ email: "lena@example.org", custom_fields: "{}" }); // untouched field: no entry
  // The groups chosen for a new member are applied once it exists.
  expect(server.call<Array<{ id: string }>>("get_member_groups", { memberId: stored.id }).map((g) => g.id)).toEqual([jugend]);

  await rows(page).getByRole("button", { name: "Bearbeiten" }).click();
  const edit = page.getByRole("dialog", { name: "Mitglied bearbeiten" });
  await expect(edit.getByTestId("chosen-groups")).toHaveText("Jugend");
  await edit.getByLabel("E-Mail").fill("");
  await edit.getByLabel("Größe").selectOption("M");
  await edit.getByLabel("Größe").selectOption("");
  await edit.getByRole("button", { name: "Jugend entfernen" }).click();
  await edit.getByLabel("Gruppe hinzufügen").selectOption({ label: "Senioren" });
  await edit.getByRole("button", { name: "Speichern" }).click();
  await expect(edit).toHaveCount(0);
  const after = server.call<StoredMember>("get_member", { id: stored.id });
  expect(after.email).toBe("lena@example.org"); // left out of the change, so kept
  expect(after.custom_fields).toBe('{"groesse":""}');
  expect(server.call<Array<{ name: string }>>("get_member_groups", { memberId: stored.id }).map((g) => g.name)).toEqual([
    "Senioren",
  ]);
});

test("without custom field definitions the form has no own fields and keeps stored values", async ({ page, server }) => {
  const club = clubId(server);
  const id = addMember(server, club, { first_name: "Ina", last_name: "Alt", custom_fields: '{"alt":"1"}' }).id;
  await openMembers(page, server);
  await rows(page).getByRole("button", { name: "Bearbeiten" }).click();
  const edit = page.getByRole("dialog", { name: "Mitglied bearbeiten" });
  await expect(edit.getByLabel("Vorname *")).toHaveValue("Ina");
  await expect(edit.getByText("Eigene Felder")).toHaveCount(0);
  await edit.getByLabel("Telefon").fill("0123");
  await edit.getByRole("button", { name: "Speichern" }).click();
  await expect(edit).toHaveCount(0);
  expect(server.call<StoredMember>("get_member", { id }).custom_fields).toBe('{"alt":"1"}');
});

test("import reports two skipped rows with both errors on a second line", async ({ page, server }) => {
  const club = clubId(server);
  addMember(server, club, { first_name: "Erst", last_name: "Mitglied" });
  const file = path.join(server.dataHome, "liste.csv");
  writeFileSync(file, "Vorname;Nachname;Geschlecht\nJana;Weiß;W\n;Ohnevorname;\nOhnenachname;;\n", "utf8");
  const dialogs = await answerDialogs(page, { open: file });
  await openMembers(page, server);
  await page.getByRole("button", { name: "Importieren" }).click();
  await page.getByRole("dialog", { name: "Import prüfen" }).getByRole("button", { name: "Nur neue anlegen" }).click();
  await expect.poll(() => dialogs.messages.length).toBe(1);
  const [first, second, ...rest] = dialogs.messages[0].split("\n");
  expect(first).toBe("Import abgeschlossen: 1 importiert, 2 übersprungen.");
  expect(second).toMatch(/^Fehler: .+, .+$/);
  expect(rest).toEqual([]);
  expect(dialogs.asked[0].args.filters).toEqual([
    { name: "Tabellen", extensions: ["csv", "xlsx", "xls", "ods"] },
    { name: "CSV", extensions: ["csv"] },
    { name: "Excel", extensions: ["xlsx", "xls"] },
    { name: "OpenDocument", extensions: ["ods"] },
  ]);
  // The list is loaded again; the imported "W" reads as "Weiblich" in the detail view.
  await expect(count(page)).toHaveText("2 von 2 Mitgliedern");
  await rows(page).filter({ hasText: "Weiß, Jana" }).locator("td:nth-child(2)").click();
  await expect(page.getByTestId("member-detail")).toContainText("Geschlecht: Weiblich");
});

test("export and PDF write their files; a failure and a cancelled dialog", async ({ page, server }) => {
  fiveMembers(server);
  const answers: { save: string | null } = { save: path.join(server.dataHome, "mitglieder.xlsx") };
  const dialogs = await answerDialogs(page, answers);
  await openMembers(page, server);
  await page.getByRole("button", { name: "Exportieren" }).hover();
  await page.getByRole("menuitem", { name: "Excel (.xlsx)" }).click();
  await page.getByRole("button", { name: "Alle Mitglieder (5)" }).click();
  await expect.poll(() => dialogs.messages).toEqual(["Export erfolgreich!"]);
  expect(dialogs.asked[0].args).toMatchObject({ defaultPath: "mitglieder.xlsx", filters: [{ name: "Excel", extensions: ["xlsx"] }] });
  expect(existsSync(answers.save!)).toBe(true);

  // A folder that does not exist: the failure in German, the program's text below it.
  answers.save = path.join(server.dataHome, "fehlt", "liste.pdf");
  const pdf = async () => {
    await page.getByRole("button", { name: "PDF Export" }).click();
    await page.getByRole("button", { name: "Alle Mitglieder (5)" }).click();
  };
  await pdf();
  await expect.poll(() => dialogs.messages.length).toBe(2);
  expect(dialogs.messages[1]).toMatch(/^Fehler: /);
  expect(dialogs.asked[1].args).toMatchObject({ defaultPath: "mitgliederliste.pdf", filters: [{ name: "PDF", extensions: ["pdf"] }] });

  // Cancelled: no message; the next export's message is the only new one.
  answers.save = null;
  await pdf();
  await expect.poll(() => dialogs.asked.length).toBe(3);
  answers.save = path.join(server.dataHome, "liste.pdf");
  await pdf();
  await expect.poll(() => dialogs.messages.length).toBe(3);
  expect(dialogs.messages[2]).toBe("PDF-Mitgliederliste wurde erstellt!");
  expect(existsSync(answers.save)).toBe(true);
});

test("a member who wrote a message is not deleted, and the reason is given in German", async ({ page, server }) => {
  const club = clubId(server);
  const author = addMember(server, club, { first_name: "Paul", last_name: "Autor" }).id;
  server.call("create_message", { message: { club_id: club, author_id: author, title: "Hallo", content: "Text" } });
  await openMembers(page, server);
  await rows(page).getByRole("button", { name: "Paul Autor löschen" }).click();
  const confirm = page.getByRole("dialog", { name: "Mitglied löschen?" });
  // The question says beforehand what stands in the way.
  await expect(confirm.getByTestId("delete-losses")).toContainText("1 weiterer Eintrag");
  await confirm.getByLabel("Name des Mitglieds").fill("Paul Autor");
  await confirm.getByRole("button", { name: "Trotzdem löschen" }).click();
  const error = confirm.getByTestId("form-error");
  await expect(error).toContainText(
    "Das Mitglied kann nicht gelöscht werden, weil noch Einträge darauf verweisen (Gruppenleitung, Nachrichten, Termine oder Dokumente).",
  );
  await expect(error.getByTestId("error-detail")).toHaveText("Meldung des Programms: FOREIGN KEY constraint failed");
  await confirm.getByRole("button", { name: "Abbrechen" }).click();
  await expect(rows(page)).toHaveCount(1);
});

test("a row click opens the member page with groups; deleting there returns to the list", async ({ page, server }) => {
  const club = clubId(server);
  const id = addMember(server, club, { first_name: "Dora", last_name: "Diverse", gender: "diverse", notes: "Zeile 1\nZeile 2" }).id;
  const g = addGroup(server, club, { name: "Chor" }).id;
  server.call("add_member_to_group", { groupId: g, memberId: id });
  await openMembers(page, server);
  await rows(page).locator("td:nth-child(2)").click();
  await expect(page).toHaveURL(new RegExp(`#/members/${id}$`));
  const detail = page.getByTestId("member-detail");
  await expect(detail).toContainText("Geschlecht: Divers");
  await expect(detail.getByTestId("detail-Gruppen")).toContainText("Chor");
  await expect(detail.getByTestId("detail-Notizen")).toContainText("Zeile 1");
  await expect(page.getByRole("button", { name: "DSGVO-Export" })).toBeVisible();
  await detail.getByRole("button", { name: "Zurück" }).click();
  await expect(rows(page)).toHaveCount(1);

  await rows(page).locator("td:nth-child(2)").click();
  await page.getByTestId("member-detail").getByRole("button", { name: "Löschen" }).click();
  await page.getByRole("dialog", { name: "Mitglied löschen?" }).getByRole("button", { name: "Löschen" }).click();
  await expect(page.getByText("Noch keine Mitglieder")).toBeVisible();
  expect(server.call<unknown[]>("list_members", { clubId: club, filters: {} })).toEqual([]);
});

test("the member page shows the member's groups and own fee items", async ({ page, server }) => {
  const club = clubId(server);
  const id = addMember(server, club, { first_name: "Fritz", last_name: "Fee" }).id;
  addMember(server, club, { first_name: "Other", last_name: "Person" });
  const g = addGroup(server, club, { name: "Vorstand" }).id;
  server.call("add_member_to_group", { groupId: g, memberId: id });
  server.call("create_fee_category", { category: { club_id: club, name: "Erwachsene", amount: 6000 } });
  server.call("generate_fee_run", { clubId: club, year: 2025 });
  await page.goto(`${server.url}#/members/${id}`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Fritz Fee");
  await expect(page.getByRole("link", { name: "Mitglieder" })).toHaveAttribute("aria-current", "page");
  await expect(page.getByTestId("member-groups-card")).toContainText("Vorstand");
  await expect(page.getByTestId("detail-Gruppen")).toContainText("Vorstand");
  const fees = page.getByTestId("member-fees-card").locator("li");
  await expect(fees).toHaveCount(1); // the other member's item is not shown
  await expect(fees).toContainText("Erwachsene");
  await expect(fees).toContainText("01.01.2025 – 31.12.2025");
  await expect(fees).toContainText("60,00\u00a0€");
  await expect(fees).toContainText("Offen");
  await expect(page.getByTestId("detail-Mitgliedschaft")).toContainText("Beitrag: Erwachsene");

  await page.getByRole("button", { name: "Bearbeiten" }).click();
  const edit = page.getByRole("dialog", { name: "Mitglied bearbeiten" });
  await edit.getByLabel("Vorname *").fill("Fritzi");
  await edit.getByRole("button", { name: "Speichern" }).click();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Fritzi Fee");
});

test("the member page's personal-data export writes the file and shows the program's text", async ({ page, server }) => {
  const club = clubId(server);
  const id = addMember(server, club, { first_name: "Gerd", last_name: "Daten" }).id;
  const target = path.join(server.dataHome, "auskunft.json");
  const dialogs = await answerDialogs(page, { save: target });
  await page.goto(`${server.url}#/members/${id}`);
  await page.getByRole("button", { name: "DSGVO-Export" }).click();
  await expect.poll(() => dialogs.messages.length).toBe(1);
  expect(dialogs.asked[0].args.defaultPath).toBe("dsgvo-export-Daten-Gerd.json");
  expect(JSON.parse(readFileSync(target, "utf8")).personal_data.first_name).toBe("Gerd");
});

test("an unknown member page explains the failure instead of spinning", async ({ page, server }) => {
  await page.goto(`${server.url}#/members/00000000-0000-4000-8000-000000000000`);
  await expect(page.getByTestId("notice")).toContainText("Das Mitglied konnte nicht geladen werden.");
  await expect(page.getByTestId("notice")).toContainText("Query returned no rows");
});
