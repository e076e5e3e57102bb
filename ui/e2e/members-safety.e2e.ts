import { readFileSync } from "node:fs";
import path from "node:path";
import type { Page } from "@playwright/test";
import { answerDialogs } from "./support/dialogs";
import { expect, test } from "./support/fixtures";
import { addGroup, addMember, clubId } from "./support/seed";
import type { RunningServer } from "./support/server";

// The member and group screens as a club secretary meets them, at the two window sizes the
// program is used in: nothing changes many records without a question, every bulk change can be
// undone, deleting explains what would be lost, and the lists of people tell namesakes apart.

test.use({ clubs: ["Alpha e.V."] });

interface StoredMember {
  id: string;
  first_name: string;
  last_name: string;
  status: string;
  exit_date: string | null;
}

const rows = (page: Page) => page.getByTestId("member-table").locator("tbody tr[data-row-id]");
const stored = (server: RunningServer) =>
  server.call<StoredMember[]>("list_members", { clubId: clubId(server), filters: {} });
const statusOf = (server: RunningServer) => Object.fromEntries(stored(server).map((m) => [m.last_name, m.status]));
// "Today" as the page sees it: the browser runs in the club's time zone, which
// differs from the test runner's around midnight.
const localToday = (page: Page) =>
  page.evaluate(() => {
    const d = new Date();
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
  });

async function openMembers(page: Page, server: RunningServer) {
  await page.goto(`${server.url}#/members`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Mitglieder", { timeout: 30_000 });
}

/** A member with one paid and one open fee item. */
function memberWithFees(server: RunningServer, club: string, first: string, last: string, status = "active") {
  const m = addMember(server, club, { first_name: first, last_name: last });
  const category = server.call<{ id: string }>("create_fee_category", {
    category: { club_id: club, name: "Grundbeitrag", amount: 6000 },
  });
  server.call("generate_fee_run", { clubId: club, year: 2025 });
  server.call("generate_fee_run", { clubId: club, year: 2026 });
  const fees = server
    .call<Array<{ id: string; member_id: string; fee_category_id: string }>>("list_member_fees", { clubId: club })
    .filter((f) => f.member_id === m.id && f.fee_category_id === category.id);
  server.call("record_payment", { feeId: fees[0].id, amount: 6000, method: "bank" });
  if (status !== "active") server.call("update_member", { id: m.id, data: { status } });
  return m;
}

for (const viewport of [
  { width: 1280, height: 800 },
  { width: 900, height: 600 },
]) {
  test.describe(`${viewport.width}×${viewport.height}`, () => {
    test.use({ viewport });
    // Each test starts the program on a fresh folder; on the shared build machine under load
    // that alone can take most of the default 30 s.
    test.setTimeout(120_000);

    test("bulk status by keyboard only: arrows change nothing, the question names count and change, Rückgängig restores", async ({
      page,
      server,
    }) => {
      const club = clubId(server);
      for (const last of ["Adler", "Berg", "Conrad", "Dietz"]) addMember(server, club, { first_name: "Eva", last_name: last });
      await openMembers(page, server);
      await expect(rows(page)).toHaveCount(4);

      // Tick three rows with the space bar.
      for (const last of ["Adler", "Berg", "Conrad"]) {
        const box = page.getByRole("checkbox", { name: `Eva ${last} auswählen` });
        await box.focus();
        await page.keyboard.press("Space");
        await expect(box).toBeChecked();
      }
      await expect(page.getByTestId("bulk-bar")).toContainText("3 ausgewählt");
      // Arrow keys on the list and in the bar change no record.
      await page.keyboard.press("ArrowDown");
      await page.keyboard.press("ArrowDown");
      const statusButton = page.getByRole("button", { name: "Status ändern…" });
      await statusButton.focus();
      await page.keyboard.press("ArrowDown");
      expect(Object.values(statusOf(server))).toEqual(["active", "active", "active", "active"]);

      await page.keyboard.press("Enter");
      const dialog = page.getByRole("dialog", { name: "Status ändern" });
      await expect(dialog).toBeVisible();
      const select = dialog.getByLabel("Neuer Status");
      await select.focus();
      // Picking with the arrow keys only fills in the question.
      await select.selectOption("exited");
      await page.keyboard.press("ArrowUp");
      await select.selectOption("exited");
      await expect(dialog.getByLabel("Austrittsdatum")).toHaveValue(await localToday(page));
      await dialog.getByLabel("Austrittsdatum").fill("2026-03-31");
      await expect(dialog.getByTestId("bulk-question")).toHaveText(
        "3 Mitglieder auf den Status „Ausgetreten“ setzen, Austrittsdatum 31.03.2026?",
      );
      expect(Object.values(statusOf(server))).toEqual(["active", "active", "active", "active"]);

      const confirm = dialog.getByRole("button", { name: "3 Mitglieder ändern" });
      await confirm.focus();
      await page.keyboard.press("Enter");
      await expect(dialog).toBeHidden();
      await expect.poll(() => statusOf(server)).toEqual({ Adler: "exited", Berg: "exited", Conrad: "exited", Dietz: "active" });
      expect(stored(server).filter((m) => m.status === "exited").map((m) => m.exit_date)).toEqual([
        "2026-03-31",
        "2026-03-31",
        "2026-03-31",
      ]);

      const notice = page.getByTestId("info-notice").filter({ hasText: "auf „Ausgetreten“ gesetzt" });
      await expect(notice).toContainText("3 Mitglieder auf „Ausgetreten“ gesetzt, Austrittsdatum 31.03.2026.");
      await notice.getByRole("button", { name: "Rückgängig" }).focus();
      await page.keyboard.press("Enter");
      await expect.poll(() => statusOf(server)).toEqual({ Adler: "active", Berg: "active", Conrad: "active", Dietz: "active" });
      expect(stored(server).map((m) => m.exit_date)).toEqual([null, null, null, null]);
      await expect(page.getByTestId("info-notice")).toContainText("Rückgängig gemacht: 3 Mitglieder wie vorher.");
    });

    test("bulk group assignment asks first and is undone; a record changed since is not undone", async ({ page, server }) => {
      const club = clubId(server);
      const group = addGroup(server, club, { name: "Jugend" });
      const ids = ["Adler", "Berg"].map((last) => addMember(server, club, { first_name: "Eva", last_name: last }).id);
      await openMembers(page, server);
      await page.getByRole("checkbox", { name: "Alle angezeigten auswählen" }).check();
      await page.getByRole("button", { name: "Zur Gruppe hinzufügen…" }).click();
      const dialog = page.getByRole("dialog", { name: "Zur Gruppe hinzufügen" });
      await dialog.getByLabel("Gruppe").selectOption({ label: "Jugend" });
      await expect(dialog.getByTestId("bulk-question")).toHaveText("2 Mitglieder der Gruppe „Jugend“ hinzufügen?");
      expect(server.call<unknown[]>("get_group_members", { groupId: group.id })).toHaveLength(0);
      await dialog.getByRole("button", { name: "Hinzufügen" }).click();
      await expect.poll(() => server.call<unknown[]>("get_group_members", { groupId: group.id }).length).toBe(2);
      await page.getByTestId("info-notice").getByRole("button", { name: "Rückgängig" }).click();
      await expect.poll(() => server.call<unknown[]>("get_group_members", { groupId: group.id }).length).toBe(0);

      // Status change, then someone edits one of the members: the undo refuses and changes nothing.
      await page.getByRole("checkbox", { name: "Alle angezeigten auswählen" }).check();
      await page.getByRole("button", { name: "Status ändern…" }).click();
      const status = page.getByRole("dialog", { name: "Status ändern" });
      await status.getByLabel("Neuer Status").selectOption("inactive");
      await status.getByRole("button", { name: "2 Mitglieder ändern" }).click();
      await expect.poll(() => statusOf(server)).toEqual({ Adler: "inactive", Berg: "inactive" });
      server.call("update_member", { id: ids[0], data: { notes: "angerufen" } });
      await page.getByTestId("info-notice").getByRole("button", { name: "Rückgängig" }).click();
      await expect(page.getByTestId("notice")).toContainText("Die Änderung wurde nicht rückgängig gemacht.");
      expect(statusOf(server)).toEqual({ Adler: "inactive", Berg: "inactive" });
    });

    test("deleting a member with paid fees explains the loss, offers the exit date and needs the typed name", async ({
      page,
      server,
    }) => {
      const club = clubId(server);
      const m = memberWithFees(server, club, "Paula", "Bezahlt");
      const feesBefore = server.call<unknown[]>("list_member_fees", { clubId: club }).length;
      await openMembers(page, server);
      await page.getByRole("button", { name: "Paula Bezahlt löschen" }).click();
      const dialog = page.getByRole("dialog", { name: "Mitglied löschen?" });
      await expect(dialog.getByTestId("delete-losses")).toContainText("2 Beiträge des Mitglieds würden gelöscht, davon 1 bereits bezahlt");
      const anyway = dialog.getByRole("button", { name: "Trotzdem löschen" });
      await expect(anyway).toBeDisabled();
      await dialog.getByLabel("Name des Mitglieds").fill("Paula");
      await expect(anyway).toBeDisabled();

      // The sound way out: the exit date.
      await expect(dialog.getByLabel("Austrittsdatum")).toHaveValue(await localToday(page));
      await dialog.getByLabel("Austrittsdatum").fill("2026-06-30");
      await dialog.getByRole("button", { name: "Austritt eintragen" }).click();
      await expect(dialog).toBeHidden();
      const after = server.call<StoredMember>("get_member", { id: m.id });
      expect([after.status, after.exit_date]).toEqual(["exited", "2026-06-30"]);
      expect(server.call<unknown[]>("list_member_fees", { clubId: club })).toHaveLength(feesBefore);

      // Deleting anyway, with the name typed.
      await page.getByRole("button", { name: "Paula Bezahlt löschen" }).click();
      await dialog.getByLabel("Name des Mitglieds").fill("Paula Bezahlt");
      await dialog.getByRole("button", { name: "Trotzdem löschen" }).click();
      await expect(dialog).toBeHidden();
      await expect.poll(() => stored(server).length).toBe(0);
    });

    test("the form has Austrittsdatum; status Ausgetreten asks for it with today", async ({ page, server }) => {
      const club = clubId(server);
      const m = addMember(server, club, { first_name: "Otto", last_name: "Austritt" });
      await openMembers(page, server);
      await page.getByRole("button", { name: "Bearbeiten" }).click();
      const form = page.getByRole("dialog", { name: "Mitglied bearbeiten" });
      await expect(form.getByLabel("Austrittsdatum")).toHaveValue("");
      await form.getByLabel("Status").selectOption("exited");
      await expect(form.getByLabel("Austrittsdatum")).toHaveValue(await localToday(page));
      await form.getByLabel("Austrittsdatum").fill("");
      await form.getByRole("button", { name: "Speichern" }).click();
      await expect(form.getByTestId("form-error")).toHaveText("Für den Status „Ausgetreten“ bitte das Austrittsdatum angeben.");
      await form.getByLabel("Austrittsdatum").fill("2026-01-31");
      await form.getByRole("button", { name: "Speichern" }).click();
      await expect(form).toBeHidden();
      const saved = server.call<StoredMember>("get_member", { id: m.id });
      expect([saved.status, saved.exit_date]).toEqual(["exited", "2026-01-31"]);
    });

    test("a row click opens the member page with the privacy tools; erasing with open fees offers to waive them", async ({
      page,
      server,
    }) => {
      const club = clubId(server);
      const m = memberWithFees(server, club, "Erna", "Erlass", "exited");
      await answerDialogs(page);
      await openMembers(page, server);
      await rows(page).first().locator("td:nth-child(2)").click(); // the name: shown at every width
      await expect(page).toHaveURL(new RegExp(`#/members/${m.id}$`));
      await expect(page.getByRole("button", { name: "DSGVO-Export" })).toBeVisible();
      await page.getByRole("button", { name: "Personenbezogene Daten löschen" }).click();
      const dialog = page.getByRole("dialog", { name: "Personenbezogene Daten löschen?" });
      await expect(dialog.getByTestId("erasure-open-fees")).toContainText("1 Beitrag ist noch offen");
      await dialog.getByRole("button", { name: "Offene Beiträge erlassen" }).click();
      await expect(dialog.getByTestId("erasure-open-fees")).toBeHidden();
      const statuses = server
        .call<Array<{ member_id: string; status: string }>>("list_member_fees", { clubId: club })
        .filter((f) => f.member_id === m.id)
        .map((f) => f.status)
        .sort();
      expect(statuses).toEqual(["paid", "waived"]);
    });

    test("search matches every word in any order, umlauts and case folded", async ({ page, server }) => {
      const club = clubId(server);
      addMember(server, club, { first_name: "Felix", last_name: "Vogel", member_number: "17" });
      addMember(server, club, { first_name: "Felix", last_name: "Weber" });
      addMember(server, club, { first_name: "Jürgen", last_name: "Müller", email: "jm@example.org" });
      await openMembers(page, server);
      const search = page.getByPlaceholder("Mitglieder suchen...");
      const names = rows(page).locator("td:nth-child(2) .font-medium");
      for (const [query, expected] of [
        ["Vogel, Felix", ["Vogel, Felix"]],
        ["Felix Vogel", ["Vogel, Felix"]],
        ["vogel f", ["Vogel, Felix"]],
        ["Weber, ", ["Weber, Felix"]],
        ["felix", ["Vogel, Felix", "Weber, Felix"]],
        ["MUELLER jürgen", ["Müller, Jürgen"]],
        ["müller example", ["Müller, Jürgen"]],
      ] as const) {
        await search.fill(query);
        await expect(names, query).toHaveText([...expected]);
      }
      // The program's own search follows the same rule.
      expect(
        server.call<StoredMember[]>("list_members", { clubId: club, filters: { search: "Vogel, Felix" } }).map((m) => m.last_name),
      ).toEqual(["Vogel"]);
    });

    test("export and print take the shown list or all; German headings, words and dates; the import reads them back", async ({
      page,
      server,
    }) => {
      const club = clubId(server);
      addMember(server, club, { first_name: "Ina", last_name: "Aktiv", gender: "female", date_of_birth: "1997-05-30" });
      addMember(server, club, { first_name: "Udo", last_name: "Ruhig", status: "inactive", role: "board" });
      addMember(server, club, { first_name: "Eva", last_name: "Still", status: "inactive" });
      const target = path.join(server.dataHome, "angezeigt.csv");
      const dialogs = await answerDialogs(page, { save: target });
      await openMembers(page, server);
      await page.getByLabel("Status", { exact: true }).selectOption("inactive");
      await page.getByRole("columnheader", { name: "Name" }).getByRole("button").click(); // descending: Still, Ruhig
      await page.getByRole("button", { name: "Exportieren" }).hover();
      await page.getByRole("menuitem", { name: "CSV (.csv)" }).click();
      await page.getByRole("button", { name: "Angezeigte Mitglieder (2 von 3)" }).click();
      await expect.poll(() => dialogs.messages).toEqual(["Export erfolgreich!"]);
      const lines = readFileSync(target, "utf8").trim().split("\n");
      expect(lines[0]).toContain("Vorname;Nachname;E-Mail");
      expect(lines.slice(1).map((l) => l.split(";")[2])).toEqual(["Still", "Ruhig"]);
      expect(lines[2]).toContain(";01.01.2020;;inaktiv;Vorstand;");

      // All members, then back in through the import: the same words become the same codes.
      dialogs.save = path.join(server.dataHome, "alle.csv");
      await page.getByRole("button", { name: "Exportieren" }).hover();
      await page.getByRole("menuitem", { name: "CSV (.csv)" }).click();
      await page.getByRole("button", { name: "Alle Mitglieder (3)" }).click();
      await expect.poll(() => dialogs.messages.length).toBe(2);
      const all = readFileSync(dialogs.save, "utf8");
      expect(all).toContain("Ina;Aktiv;;;30.05.1997;weiblich;");
      expect(all).toContain(";aktiv;Mitglied;");
      const copy = server.call<{ id: string }>("create_club", { club: { name: "Kopie e.V.", club_type: "sportverein" } });
      expect(server.call<{ imported: number }>("import_members_file", { clubId: copy.id, path: dialogs.save }).imported).toBe(3);
      const back = server.call<Array<Record<string, string | null>>>("list_members", { clubId: copy.id, filters: {} });
      expect(back.map((m) => [m.last_name, m.status, m.role, m.gender, m.date_of_birth, m.join_date])).toEqual([
        ["Aktiv", "active", "member", "female", "1997-05-30", "2020-01-01"],
        ["Ruhig", "inactive", "board", null, null, "2020-01-01"],
        ["Still", "inactive", "member", null, null, "2020-01-01"],
      ]);

      // The printed list, of the shown members.
      dialogs.save = path.join(server.dataHome, "liste.pdf");
      await page.getByRole("button", { name: "PDF Export" }).click();
      await page.getByRole("button", { name: "Angezeigte Mitglieder (2 von 3)" }).click();
      await expect.poll(() => dialogs.messages.length).toBe(3);
      expect(dialogs.messages[2]).toBe("PDF-Mitgliederliste wurde erstellt!");
    });

    test("columns keep their width while scrolling, cut text has a tooltip, the actions stay in view", async ({ page, server }) => {
      const club = clubId(server);
      const rowsToAdd = Array.from({ length: 60 }, (_, i) => ({
        first_name: `Vorname${i}`,
        last_name: i === 30 ? "Sehr-Lange-Doppelnamen-Trägerin-von-Hohenstein" : `Name${String(i).padStart(2, "0")}`,
        email: i === 30 ? "eine.sehr.lange.adresse.die.nicht.passt@beispiel-verein-mit-langem-namen.de" : `n${i}@x.de`,
      }));
      for (const r of rowsToAdd) addMember(server, club, r);
      await openMembers(page, server);
      const heading = page.getByRole("columnheader", { name: "Aktionen" });
      const before = await heading.boundingBox();
      const table = page.getByTestId("member-table");
      for (const scroll of [0, 600, 1400, 100000]) {
        await table.evaluate((el, y) => el.scrollTo(0, y), scroll);
        await page.waitForTimeout(100);
        const box = await heading.boundingBox();
        expect(box, `scrolled to ${scroll}`).toEqual(before);
        const last = rows(page).last().getByRole("button", { name: /löschen$/ });
        const del = await last.boundingBox();
        expect(del!.x + del!.width, `delete button in view at ${scroll}`).toBeLessThanOrEqual(viewport.width);
      }
      await page.getByPlaceholder("Mitglieder suchen...").fill("Hohenstein");
      const name = rows(page).first().locator("td:nth-child(2) .font-medium");
      await expect(name).toHaveAttribute("title", "Sehr-Lange-Doppelnamen-Trägerin-von-Hohenstein, Vorname30");
      if (viewport.width >= 1024) {
        await expect(rows(page).first().locator("[title^='eine.sehr.lange']")).toHaveCount(1);
      }
    });

    test("group members are picked with number and birth date; removing asks first", async ({ page, server }) => {
      const club = clubId(server);
      const group = addGroup(server, club, { name: "Chor" });
      addMember(server, club, { first_name: "Anna", last_name: "Neumann", member_number: "12", date_of_birth: "1990-04-03" });
      const second = addMember(server, club, { first_name: "Anna", last_name: "Neumann", member_number: "7", date_of_birth: "1975-11-30" });
      addMember(server, club, { first_name: "Bernd", last_name: "Other" });
      await page.goto(`${server.url}#/groups/${group.id}`);
      await page.getByRole("button", { name: "Hinzufügen" }).click();
      const dialog = page.getByRole("dialog", { name: "Mitglied hinzufügen" });
      await dialog.getByRole("combobox", { name: /Suche/ }).fill("neumann anna");
      const options = dialog.getByRole("listbox").getByRole("option");
      await expect(options).toHaveText(["Neumann, AnnaNr. 7 · geb. 30.11.1975", "Neumann, AnnaNr. 12 · geb. 03.04.1990"]);
      // Keyboard: the first row is active, Enter picks it.
      await dialog.getByRole("combobox", { name: /Suche/ }).press("Enter");
      await expect(dialog.getByTestId("picker-count")).toHaveText("1 ausgewählt");
      await dialog.getByRole("button", { name: "1 Mitglied hinzufügen" }).click();
      await expect.poll(() => server.call<Array<{ id: string }>>("get_group_members", { groupId: group.id }).map((m) => m.id)).toEqual([
        second.id,
      ]);
      await expect(options).toHaveCount(1); // the added one is no longer offered
      await page.keyboard.press("Escape");

      await page.getByRole("button", { name: "Anna Neumann aus der Gruppe entfernen" }).click();
      const ask = page.getByRole("dialog", { name: "Aus der Gruppe entfernen?" });
      await expect(ask).toContainText("Anna Neumann aus der Gruppe „Chor“ entfernen?");
      await ask.getByRole("button", { name: "Abbrechen" }).click();
      expect(server.call<unknown[]>("get_group_members", { groupId: group.id })).toHaveLength(1);
      await page.getByRole("button", { name: "Anna Neumann aus der Gruppe entfernen" }).click();
      await ask.getByRole("button", { name: "Entfernen" }).click();
      await expect.poll(() => server.call<unknown[]>("get_group_members", { groupId: group.id }).length).toBe(0);
    });

    test("group cards show the member count and a new group gets an unused colour", async ({ page, server }) => {
      const club = clubId(server);
      const g = addGroup(server, club, { name: "Jugend", color: "#3b82f6" });
      for (const last of ["A", "B", "C"]) {
        const m = addMember(server, club, { first_name: "X", last_name: last });
        server.call("add_member_to_group", { groupId: g.id, memberId: m.id });
      }
      await page.goto(`${server.url}#/groups`);
      await expect(page.getByTestId("group-card").filter({ hasText: "Jugend" }).getByTestId("group-count")).toHaveText("3 Mitglieder");
      await page.getByRole("button", { name: "Neue Gruppe" }).click();
      const dialog = page.getByRole("dialog", { name: "Neue Gruppe" });
      await dialog.getByLabel("Name *").fill("Senioren");
      await dialog.getByRole("button", { name: "Erstellen" }).click();
      await expect(page.getByTestId("group-card")).toHaveCount(2);
      await expect(page.getByTestId("group-card").filter({ hasText: "Senioren" }).getByTestId("group-count")).toHaveText("0 Mitglieder");
      const colours = server.call<Array<{ name: string; color: string | null }>>("list_groups", { clubId: club }).map((x) => x.color);
      expect(new Set(colours).size).toBe(2);
    });
  });
}
