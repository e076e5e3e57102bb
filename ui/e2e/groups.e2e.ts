import type { Page } from "@playwright/test";
import { answerDialogs } from "./support/dialogs";
import { expect, test } from "./support/fixtures";
import { addGroup, addMember, clubId } from "./support/seed";

// The group list and the group page against the program in browser mode.

test.use({ clubs: ["Alpha e.V."] });

interface StoredGroup {
  id: string;
  name: string;
  description: string | null;
  color: string | null;
}

const heading = (page: Page) => page.getByRole("heading", { level: 1 });

test("a new group from the empty list; a group without colour is drawn blue and has no dot", async ({ page, server }) => {
  const club = clubId(server);
  await page.goto(`${server.url}#/groups`);
  await expect(page.getByText("Keine Gruppen", { exact: true })).toBeVisible();
  await page.getByRole("button", { name: "Gruppe erstellen" }).click();
  const dialog = page.getByRole("dialog", { name: "Neue Gruppe" });
  await expect(dialog.getByTestId("color-text")).toHaveText("#3b82f6");
  await expect(dialog.getByRole("button", { name: "Erstellen" })).toBeDisabled();
  await dialog.getByLabel("Name *").fill("   ");
  await expect(dialog.getByRole("button", { name: "Erstellen" })).toBeDisabled();
  await dialog.getByLabel("Name *").fill(" Jugend ");
  await dialog.getByRole("button", { name: "Erstellen" }).click();
  await expect(dialog).toHaveCount(0);
  // The card names the group and its member count.
  await expect(page.getByTestId("group-card")).toHaveText("Jugend0 Mitglieder");
  const [created] = server.call<StoredGroup[]>("list_groups", { clubId: club });
  expect(created).toMatchObject({ name: "Jugend", description: null, color: "#3b82f6" });

  const plain = addGroup(server, club, { name: "Ohne Farbe" });
  await page.reload();
  const card = page.getByTestId("group-card").filter({ hasText: "Ohne Farbe" });
  await expect(card.getByTestId("group-circle")).toHaveCSS("background-color", "rgb(59, 130, 246)");
  await card.click();
  await expect(heading(page)).toHaveText("Ohne Farbe");
  expect(new URL(page.url()).hash).toBe(`#/groups/${plain.id}`);
  await expect(page.getByTestId("group-description")).toContainText("Keine Beschreibung");
  await expect(page.getByTestId("group-dot")).toHaveCount(0);
});

test("adding members keeps the dialog open; inactive members are listed but not offered; removing", async ({
  page,
  server,
}) => {
  const club = clubId(server);
  const group = addGroup(server, club, { name: "Chor", color: "#16a34a", description: "Dienstags" }).id;
  addMember(server, club, { first_name: "Max", last_name: "Mustermann" });
  addMember(server, club, { first_name: "Erika", last_name: "Musterfrau" });
  addMember(server, club, { first_name: "Paul", last_name: "Berg" });
  const inactive = addMember(server, club, { first_name: "Ina", last_name: "Muster", status: "inactive" }).id;
  server.call("add_member_to_group", { groupId: group, memberId: inactive });

  await page.goto(`${server.url}#/groups/${group}`);
  await expect(heading(page)).toHaveText("Chor");
  await expect(page.getByTestId("group-dot")).toHaveCSS("background-color", "rgb(22, 163, 74)");
  const members = page.getByTestId("group-members");
  await expect(members.locator("tbody tr[data-row-id]")).toHaveCount(1);
  const inaRow = members.locator("tbody tr", { hasText: "Ina Muster" });
  // An inactive member looks as in the member list, not like a filled button.
  await expect(inaRow.getByText("Inaktiv")).toHaveAttribute("data-variant", "secondary");

  await page.getByRole("button", { name: "Hinzufügen" }).click();
  const dialog = page.getByRole("dialog", { name: "Mitglied hinzufügen" });
  const candidates = dialog.getByRole("listbox").getByRole("option");
  // Active members not yet in the group, by last name.
  await expect(candidates).toHaveText(["Berg, Paul", "Musterfrau, Erika", "Mustermann, Max"]);
  await dialog.getByRole("combobox", { name: /Suche/ }).fill("MUSTER");
  await expect(candidates).toHaveText(["Musterfrau, Erika", "Mustermann, Max"]);
  await candidates.filter({ hasText: "Mustermann, Max" }).click();
  await dialog.getByRole("button", { name: "1 Mitglied hinzufügen" }).click();
  await expect(candidates).toHaveText(["Musterfrau, Erika"]);
  await expect(dialog).toBeVisible();
  await expect(page.getByText("Mitglieder (2)")).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);

  const stat = (title: string) => page.getByTestId("stat-card").filter({ hasText: title }).getByTestId("stat-value");
  await expect(stat("Mitglieder")).toHaveText("2");
  await expect(stat("Aktiv")).toHaveText("1");

  await members.getByRole("button", { name: "Max Mustermann aus der Gruppe entfernen" }).click();
  await page.getByRole("dialog", { name: "Aus der Gruppe entfernen?" }).getByRole("button", { name: "Entfernen" }).click();
  await expect(page.getByText("Mitglieder (1)")).toBeVisible();
  expect(server.call<Array<{ id: string }>>("get_group_members", { groupId: group }).map((m) => m.id)).toEqual([inactive]);
});

test("editing clears the description for good; deleting the group keeps its members", async ({ page, server }) => {
  const club = clubId(server);
  const group = addGroup(server, club, { name: "Senioren", description: "Ab 60" }).id;
  const member = addMember(server, club, { first_name: "Olga", last_name: "Alt" }).id;
  server.call("add_member_to_group", { groupId: group, memberId: member });

  await page.goto(`${server.url}#/groups/${group}`);
  await page.getByRole("button", { name: "Bearbeiten" }).click();
  const edit = page.getByRole("dialog", { name: "Gruppe bearbeiten" });
  await expect(edit.getByLabel("Beschreibung")).toHaveValue("Ab 60");
  await edit.getByLabel("Name *").fill("Senioren 60+");
  await edit.getByLabel("Beschreibung").fill("");
  await edit.getByRole("button", { name: "Speichern" }).click();
  await expect(edit).toHaveCount(0);
  await expect(heading(page)).toHaveText("Senioren 60+");
  await expect(page.getByTestId("group-description")).toContainText("Keine Beschreibung");
  // Sent as empty text: a null would leave "Ab 60" stored and bring it back on the next visit.
  expect(server.call<StoredGroup>("get_group", { groupId: group })).toMatchObject({ name: "Senioren 60+", description: "" });
  await page.reload();
  await expect(page.getByTestId("group-description")).toContainText("Keine Beschreibung");

  await page.getByRole("button", { name: "Löschen" }).click();
  const confirm = page.getByRole("dialog", { name: "Gruppe löschen" });
  await expect(confirm).toContainText("Mitglieder bleiben erhalten.");
  await confirm.getByRole("button", { name: "Löschen" }).click();
  await expect(heading(page)).toHaveText("Gruppen & Abteilungen");
  expect(server.call<unknown[]>("list_groups", { clubId: club })).toEqual([]);
  expect(server.call<Array<{ id: string }>>("list_members", { clubId: club, filters: {} }).map((m) => m.id)).toEqual([member]);
});

test("a group still named by an event is not deleted, and the message box says why in German", async ({ page, server }) => {
  const club = clubId(server);
  const group = addGroup(server, club, { name: "Fußball" }).id;
  server.call("create_event", { event: { club_id: club, title: "Training", start_date: "2030-01-01T18:00:00", group_id: group } });
  const dialogs = await answerDialogs(page, {});
  await page.goto(`${server.url}#/groups/${group}`);
  await page.getByRole("button", { name: "Löschen" }).click();
  await page.getByRole("dialog", { name: "Gruppe löschen" }).getByRole("button", { name: "Löschen" }).click();
  await expect.poll(() => dialogs.messages.length).toBe(1);
  expect(dialogs.messages[0]).toMatch(/^Fehler: Die Gruppe kann nicht gelöscht werden, weil noch Einträge darauf verweisen/);
  expect(dialogs.messages[0]).toContain("(Meldung des Programms: FOREIGN KEY constraint failed)");
  await expect(heading(page)).toHaveText("Fußball");
});
