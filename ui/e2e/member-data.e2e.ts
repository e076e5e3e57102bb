import { writeFileSync } from "node:fs";
import path from "node:path";
import type { Page } from "@playwright/test";
import { answerDialogs } from "./support/dialogs";
import { expect, test } from "./support/fixtures";
import { addMember, clubId } from "./support/seed";
import type { RunningServer } from "./support/server";

// A former member's personal data erased from the member page and, for all members due, from
// the member list; a member list imported again after its preview, without doubling anyone.

test.use({ clubs: ["Alpha e.V."] });

interface StoredMember {
  id: string;
  first_name: string;
  last_name: string;
  email: string | null;
  iban: string | null;
  status: string;
}

const rows = (page: Page) => page.getByTestId("member-table").locator("tbody tr[data-row-id]");
const count = (page: Page) => page.getByTestId("member-count");

function exitedMember(server: RunningServer, club: string, fields: Record<string, unknown>, exitDate: string): string {
  const { id } = addMember(server, club, { status: "exited", ...fields });
  server.call("update_member", { id, data: { exit_date: exitDate } });
  return id;
}

/** The local date `days` ago as YYYY-MM-DD. */
function daysAgo(days: number): string {
  const d = new Date();
  d.setDate(d.getDate() - days);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
}

test("an exited member's personal data are erased from the member page after a confirmation that says what stays", async ({
  page,
  server,
}) => {
  const club = clubId(server);
  const active = addMember(server, club, { first_name: "Aktiv", last_name: "Bleibt", status: "active" }).id;
  const id = exitedMember(
    server,
    club,
    { first_name: "Olga", last_name: "Ohm", member_number: "17", email: "olga@example.org", iban: "DE02120300000000202051" },
    "2024-06-30",
  );
  const dialogs = await answerDialogs(page);

  // Not offered for a member who has not left.
  await page.goto(`${server.url}#/members/${active}`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Aktiv Bleibt");
  await expect(page.getByRole("button", { name: "Personenbezogene Daten löschen" })).toHaveCount(0);

  await page.goto(`${server.url}#/members/${id}`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Olga Ohm");
  await page.getByRole("button", { name: "Personenbezogene Daten löschen" }).click();
  const confirm = page.getByRole("dialog", { name: "Personenbezogene Daten löschen?" });
  await expect(confirm).toContainText("Die personenbezogenen Daten von Olga Ohm werden gelöscht.");
  const explanation = confirm.getByTestId("erasure-explanation");
  await expect(explanation).toContainText("Erhalten bleiben: Beiträge, Zahlungen, Kassenbuch, Anwesenheiten und Abstimmungen.");
  await expect(explanation).toContainText("§ 147 AO");
  await expect(explanation).toContainText("E-Mail, Telefon, Geburtsdatum");

  // "Abbrechen" keeps everything.
  await confirm.getByRole("button", { name: "Abbrechen" }).click();
  await expect(confirm).toHaveCount(0);
  expect(server.call<StoredMember>("get_member", { id }).email).toBe("olga@example.org");

  await page.getByRole("button", { name: "Personenbezogene Daten löschen" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Daten löschen" }).click();
  await expect.poll(() => dialogs.messages.length).toBe(1);
  // The member number stays in its own column; the last name says "Gelöscht".
  expect(dialogs.messages[0]).toMatch(
    /^Personenbezogene Daten gelöscht\. Das Mitglied wird jetzt als „Ehemaliges Mitglied Gelöscht \(Nr\. 17\)“ geführt/,
  );
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Ehemaliges Mitglied Gelöscht");
  await expect(page.getByRole("button", { name: "Personenbezogene Daten löschen" })).toHaveCount(0);
  const stored = server.call<StoredMember>("get_member", { id });
  expect([stored.first_name, stored.last_name, stored.email, stored.iban, stored.status]).toEqual([
    "Ehemaliges Mitglied",
    "Gelöscht",
    null,
    null,
    "exited",
  ]);
});

test("the member list names the members due for erasure and erases them all after a confirmation", async ({ page, server }) => {
  const club = clubId(server);
  const due = [
    exitedMember(server, club, { first_name: "Lang", last_name: "Her", email: "lang@example.org" }, "2019-03-31"),
    exitedMember(server, club, { first_name: "Noch", last_name: "Länger", member_number: "3" }, "2015-01-01"),
  ];
  const recent = exitedMember(server, club, { first_name: "Gerade", last_name: "Gegangen" }, daysAgo(30));
  addMember(server, club, { first_name: "Aktiv", last_name: "Bleibt" });
  const dialogs = await answerDialogs(page);

  await page.goto(`${server.url}#/members`);
  const notice = page.getByTestId("erasure-due");
  await expect(notice).toContainText(
    "2 ausgetretene Mitglieder sind länger als die Löschfrist ausgetreten. Ihre personenbezogenen Daten sollten gelöscht werden.",
  );
  await notice.getByRole("button", { name: "Daten löschen…" }).click();
  const confirm = page.getByRole("dialog", { name: "Personenbezogene Daten ausgetretener Mitglieder löschen?" });
  // Longest gone first.
  await expect(confirm).toContainText("Die personenbezogenen Daten der 2 ausgetretenen Mitglieder werden gelöscht: Noch Länger, Lang Her.");
  await expect(confirm.getByTestId("erasure-explanation")).toContainText("§ 147 AO");
  await confirm.getByRole("button", { name: "Daten löschen" }).click();

  await expect.poll(() => dialogs.messages).toEqual(["Personenbezogene Daten von 2 Mitgliedern gelöscht."]);
  await expect(notice).toHaveCount(0);
  // Both erased members are now named alike: compare the names, not their order.
  await expect
    .poll(async () => (await rows(page).locator("td:nth-child(2) .font-medium").allTextContents()).sort())
    .toEqual(
      [
        "Gelöscht, Ehemaliges Mitglied",
        "Gelöscht, Ehemaliges Mitglied",
        "Bleibt, Aktiv",
        "Gegangen, Gerade",
      ].sort(),
    );
  expect(server.call<StoredMember>("get_member", { id: due[0] }).email).toBeNull();
  expect(server.call<StoredMember>("get_member", { id: recent }).first_name).toBe("Gerade");
});

test("an import shows its preview first; cancel stores nothing, the update choice updates and adds", async ({ page, server }) => {
  const club = clubId(server);
  const anna = addMember(server, club, { first_name: "Anna", last_name: "Alt", member_number: "1", email: "alt@example.org" }).id;
  addMember(server, club, { first_name: "Bernd", last_name: "Bach", member_number: "2", email: "bernd@example.org" });
  const file = path.join(server.dataHome, "liste.csv");
  writeFileSync(
    file,
    "Mitgliedsnr.;Vorname;Nachname;E-Mail\n1;Anna;Alt;neu@example.org\n2;Bernd;Bach;\n;Clara;Czerny;clara@example.org\n;;Ohnevorname;\n",
    "utf8",
  );
  const dialogs = await answerDialogs(page, { open: file });
  await page.goto(`${server.url}#/members`);
  await expect(count(page)).toHaveText("2 von 2 Mitgliedern");

  await page.getByRole("button", { name: "Importieren" }).click();
  const preview = page.getByRole("dialog", { name: "Import prüfen" });
  await expect(preview).toContainText("liste.csv");
  const counted = (id: string) => preview.getByTestId(`import-count-${id}`).locator("dd");
  await expect(counted("new")).toHaveText("1");
  await expect(counted("matching")).toHaveText("2");
  await expect(counted("changed")).toHaveText("1");
  await expect(counted("failing")).toHaveText("1");
  await expect(preview.getByTestId("import-section-new")).toContainText("Zeile 4 · Clara Czerny · neu");
  await expect(preview.getByTestId("import-section-changed")).toContainText("passt zu Mitglied Anna Alt (Nr. 1)");
  await expect(preview.getByTestId("import-section-changed")).toContainText("E-Mail: alt@example.org → neu@example.org");
  await expect(preview.getByTestId("import-section-unchanged")).toContainText("Bernd Bach");
  await expect(preview.getByTestId("import-section-error")).toContainText("Zeile 5: Vorname fehlt");

  await preview.getByRole("button", { name: "Abbrechen" }).click();
  await expect(preview).toHaveCount(0);
  expect(server.call<StoredMember[]>("list_members", { clubId: club, filters: {} })).toHaveLength(2);
  expect(dialogs.messages).toEqual([]);
  expect(dialogs.commands).not.toContain("import_members_file");

  await page.getByRole("button", { name: "Importieren" }).click();
  await preview.getByRole("button", { name: "Neue anlegen und bestehende aktualisieren" }).click();
  await expect.poll(() => dialogs.messages).toEqual([
    "Import abgeschlossen: 1 importiert, 1 aktualisiert, 1 unverändert, 1 übersprungen.\nFehler: Zeile 5: Vorname fehlt",
  ]);
  await expect(count(page)).toHaveText("3 von 3 Mitgliedern");
  expect(server.call<StoredMember>("get_member", { id: anna }).email).toBe("neu@example.org");

  // The same file again with "Nur neue anlegen": nobody is doubled, nothing changes.
  await page.getByRole("button", { name: "Importieren" }).click();
  await expect(counted("new")).toHaveText("0");
  await expect(counted("changed")).toHaveText("0");
  await preview.getByRole("button", { name: "Nur neue anlegen" }).click();
  await expect.poll(() => dialogs.messages.length).toBe(2);
  expect(dialogs.messages[1]).toBe(
    "Import abgeschlossen: 0 importiert, 3 unverändert, 1 übersprungen.\nFehler: Zeile 5: Vorname fehlt",
  );
  await expect(count(page)).toHaveText("3 von 3 Mitgliedern");
});
