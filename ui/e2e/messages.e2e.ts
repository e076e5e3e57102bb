import type { Locator, Page } from "@playwright/test";
import { expect, test } from "./support/fixtures";
import type { RunningServer } from "./support/server";
import { holdCall } from "./support/held";

// The message list and the message page against the program, with members, groups, messages
// and polls written through the command line and every change read back the same way.

test.use({ clubs: ["Alpha e.V."] });
// Each test walks through a whole screen with several program calls on a shared machine.
test.describe.configure({ timeout: 90_000 });

interface Row {
  id: string;
}
interface StoredMessage extends Row {
  title: string;
  author_id: string;
  content: string;
  message_type: string;
  target_type: string;
  target_id: string | null;
  pinned: number;
}
interface Poll extends Row {
  options: Array<{ id: string; label: string; vote_count: number }>;
}
interface Comment {
  author_name: string;
  content: string;
}

function clubOf(server: RunningServer): string {
  return server.call<Row[]>("list_clubs", {})[0].id;
}

function member(server: RunningServer, clubId: string, first: string, last: string, extra: Record<string, unknown> = {}): string {
  return server.call<Row>("create_member", {
    member: { club_id: clubId, first_name: first, last_name: last, join_date: "2020-01-01", ...extra },
  }).id;
}

function message(server: RunningServer, clubId: string, authorId: string, fields: Record<string, unknown>): string {
  return server.call<Row>("create_message", {
    message: { club_id: clubId, author_id: authorId, content: "Text", ...fields },
  }).id;
}

const listed = (server: RunningServer, clubId: string) => server.call<StoredMessage[]>("list_messages", { clubId });

async function openList(page: Page, server: RunningServer) {
  await page.goto(`${server.url}#/messages`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Nachrichten");
}

const cards = (page: Page) => page.getByTestId("message-card");

const setBoardMember = (server: RunningServer, clubId: string, memberId: string) =>
  server.call("set_setting", { clubId, key: "board_member_id", value: memberId });

/** Picks a member through the shared member picker of the acting-member field. */
async function pickActing(scope: Page | Locator, label: string, search: string, option: RegExp) {
  const field = scope.getByTestId("acting-member");
  const change = field.getByRole("button", { name: "Ändern" });
  if (await change.isVisible()) await change.click();
  await field.getByRole("combobox", { name: `${label}: Mitglied wählen: Suche` }).fill(search);
  await field.getByRole("option", { name: option }).click();
}

const VIEWPORTS = [
  { width: 1280, height: 800 },
  { width: 900, height: 600 },
];

for (const viewport of VIEWPORTS) {
  test(`a message with a poll, composed for a group, sent as the board member or a picked member (${viewport.width}×${viewport.height})`, async ({ page, server }) => {
    await page.setViewportSize(viewport);
    const clubId = clubOf(server);
    // In list order the first member holds no office: no first-in-list preselection any more.
    member(server, clubId, "Anna", "Arndt");
    member(server, clubId, "Alt", "Bach", { role: "board", status: "inactive" });
    const board = member(server, clubId, "Klara", "Kasse", { role: "treasurer", member_number: "7" });
    const chosen = member(server, clubId, "Zoe", "Zander", { role: "board" });
    const group = server.call<Row>("create_group", { group: { club_id: clubId, name: "Jugend" } }).id;
    setBoardMember(server, clubId, board);

    await openList(page, server);
    await expect(page.getByText("Keine Nachrichten")).toBeVisible();
    await page.getByRole("button", { name: "Nachricht erstellen" }).click();
    const dialog = page.getByRole("dialog", { name: "Neue Nachricht" });
    // The board member of the settings is the sender until another member is picked.
    await expect(dialog.getByTestId("acting-member-name")).toHaveText("Klara Kasse");
    await expect(dialog.getByTestId("acting-member")).toContainText("Vorstandsmitglied aus den Einstellungen");
    await pickActing(page.getByRole("dialog"), "Absender", "zand", /Zander, Zoe/);
    await expect(dialog.getByTestId("acting-member-name")).toHaveText("Zoe Zander");
    await dialog.getByLabel("Titel *").fill("Jugendfahrt");
    await dialog.getByLabel("Typ").selectOption({ label: "Dringend" });
    await dialog.getByLabel("Empfänger").selectOption({ label: "Gruppe" });
    await dialog.getByLabel("Gruppe", { exact: true }).selectOption({ label: "Jugend" });
    await dialog.getByLabel("Nachricht *").fill("Abfahrt 8 Uhr\nam Vereinsheim\nbitte pünktlich");

    // The poll: two answers to start with, neither removable; a third added, a duplicate refused.
    await dialog.getByRole("button", { name: "Umfrage hinzufügen" }).click();
    const publish = dialog.getByRole("button", { name: "Veröffentlichen" });
    const byMail = dialog.getByRole("button", { name: "Per E-Mail senden" });
    await expect(dialog.getByTestId("form-error")).toHaveText("Bitte geben Sie die Frage der Umfrage ein.");
    await expect(publish).toBeDisabled();
    await dialog.getByLabel("Frage *").fill("Wer fährt mit?");
    await expect(dialog.getByRole("button", { name: "Antwort 1 entfernen" })).toBeDisabled();
    await dialog.getByLabel("Antwort 1", { exact: true }).fill("Ja");
    await expect(dialog.getByTestId("form-error")).toHaveText("Antwort 2 der Umfrage ist leer. Bitte füllen oder entfernen Sie sie.");
    await dialog.getByLabel("Antwort 2", { exact: true }).fill("Nein");
    await dialog.getByRole("button", { name: "Antwort hinzufügen" }).click();
    await dialog.getByLabel("Antwort 3", { exact: true }).fill(" ja");
    await expect(dialog.getByTestId("form-error")).toHaveText("Die Antwort „ja“ steht zweimal in der Umfrage.");
    await expect(publish).toBeDisabled();
    await expect(byMail).toBeDisabled();
    await dialog.getByLabel("Antwort 3", { exact: true }).fill("Vielleicht");
    await dialog.getByRole("button", { name: "Antwort hinzufügen" }).click();
    await dialog.getByRole("button", { name: "Antwort 4 entfernen" }).click();
    await expect(dialog.getByLabel("Antwort 4", { exact: true })).toHaveCount(0);
    await dialog.getByLabel("Auswahl").selectOption({ label: "Mehrere Antworten (Mehrfachauswahl)" });
    await dialog.getByLabel("Abstimmung endet am").fill("2099-06-30");
    await expect(dialog.getByTestId("form-error")).toHaveCount(0);

    // The three buttons stand inside the dialog, none cut at its edge.
    const box = (await dialog.boundingBox())!;
    for (const name of ["Abbrechen", "Per E-Mail senden", "Veröffentlichen"]) {
      const b = (await dialog.getByRole("button", { name, exact: true }).boundingBox())!;
      expect(b.x).toBeGreaterThanOrEqual(box.x);
      expect(b.x + b.width).toBeLessThanOrEqual(box.x + box.width);
    }
    await publish.click();
    await expect(dialog).toBeHidden();
    await expect(page.getByText("Nachricht mit Umfrage veröffentlicht.")).toBeVisible();

    const [stored] = listed(server, clubId);
    expect(stored).toMatchObject({
      title: "Jugendfahrt",
      author_id: chosen,
      message_type: "urgent",
      target_type: "group",
      target_id: group,
      content: "Abfahrt 8 Uhr\nam Vereinsheim\nbitte pünktlich",
    });
    const [poll] = server.call<Array<Poll & { question: string; multiple_choice: boolean; closes_at: string }>>("get_polls_for_message", {
      messageId: stored.id,
    });
    expect(poll).toMatchObject({ question: "Wer fährt mit?", multiple_choice: true, closes_at: "2099-06-30" });
    expect(poll.options.map((o) => o.label)).toEqual(["Ja", "Nein", "Vielleicht"]);
    // The badge colour follows the type, as on the page.
    await expect(cards(page).first().getByText("Dringend")).toHaveAttribute("data-variant", "destructive");
  });
}

test("without a board member nobody is preselected: the user picks the sender", async ({ page, server }) => {
  const clubId = clubOf(server);
  const anna = member(server, clubId, "Anna", "Arndt", { role: "board" });
  member(server, clubId, "Bert", "Bauer");

  await openList(page, server);
  await page.getByRole("button", { name: "Neue Nachricht" }).click();
  const dialog = page.getByRole("dialog", { name: "Neue Nachricht" });
  await expect(dialog.getByTestId("acting-member-name")).toHaveText("noch niemand gewählt");
  await expect(dialog.getByText("Bitte wählen Sie ein Mitglied aus.", { exact: false })).toBeVisible();
  await dialog.getByLabel("Titel *").fill("Test");
  await dialog.getByLabel("Nachricht *").fill("Text");
  await expect(dialog.getByRole("button", { name: "Veröffentlichen" })).toBeDisabled();
  await dialog.getByRole("option", { name: /Arndt, Anna/ }).click();
  await expect(dialog.getByTestId("acting-member-name")).toHaveText("Anna Arndt");
  await dialog.getByRole("button", { name: "Veröffentlichen" }).click();
  await expect(dialog).toBeHidden();
  expect(listed(server, clubId)[0].author_id).toBe(anna);
});

test("a club without active members: nobody can write or vote", async ({ page, server }) => {
  const clubId = clubOf(server);
  const gone = member(server, clubId, "Ina", "Inaktiv", { status: "inactive" });
  setBoardMember(server, clubId, gone);
  const id = message(server, clubId, gone, { title: "Alte Nachricht" });
  server.call("create_poll", { poll: { message_id: id, question: "Noch dabei?", options: ["Ja"] } });

  await openList(page, server);
  await page.getByRole("button", { name: "Neue Nachricht" }).click();
  const dialog = page.getByRole("dialog", { name: "Neue Nachricht" });
  await expect(dialog.getByText("Das in den Einstellungen hinterlegte Vorstandsmitglied ist nicht mehr aktiv.", { exact: false })).toBeVisible();
  await expect(dialog.getByText("Keine passenden Mitglieder.")).toBeVisible();
  await dialog.getByLabel("Titel *").fill("Test");
  await dialog.getByLabel("Nachricht *").fill("Test");
  await expect(dialog.getByRole("button", { name: "Veröffentlichen" })).toBeDisabled();
  await page.keyboard.press("Escape");

  await page.goto(`${server.url}#/messages/${id}`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Alte Nachricht");
  await expect(page.getByTestId("acting-member-name")).toHaveText("noch niemand gewählt");
  await expect(page.getByRole("button", { name: /^Ja/ })).toBeDisabled();
  await expect(page.getByPlaceholder("Kommentar schreiben...")).toBeDisabled();
  // Nobody acts, so nobody has read it.
  await expect(page.getByText("0 gelesen")).toBeVisible();
});

test("pinning and unpinning reorder the list after a reload; deleting from the list", async ({ page, server }) => {
  const clubId = clubOf(server);
  const author = member(server, clubId, "Vera", "Vorstand", { role: "board" });
  // Created one after another: the newest stands first until one is pinned.
  for (const title of ["Erste", "Zweite", "Dritte"]) message(server, clubId, author, { title });

  await openList(page, server);
  await expect(cards(page)).toHaveText([/Dritte/, /Zweite/, /Erste/]);
  await cards(page).filter({ hasText: "Erste" }).getByRole("button", { name: "Anpinnen" }).click();
  await expect(cards(page)).toHaveText([/Erste/, /Dritte/, /Zweite/]);
  await page.reload();
  await expect(cards(page)).toHaveText([/Erste/, /Dritte/, /Zweite/]);
  await expect(page).toHaveURL(/#\/messages$/);
  await cards(page).filter({ hasText: "Erste" }).getByRole("button", { name: "Lösen" }).click();
  await expect(cards(page)).toHaveText([/Dritte/, /Zweite/, /Erste/]);
  await page.reload();
  await expect(cards(page)).toHaveText([/Dritte/, /Zweite/, /Erste/]);
  expect(listed(server, clubId).map((m) => m.pinned)).toEqual([0, 0, 0]);

  // Deleting asks in the program's own dialog: "Abbrechen" keeps the message, the named button deletes it.
  const ask = page.getByRole("dialog", { name: "Nachricht wirklich löschen?" });
  await cards(page).filter({ hasText: "Zweite" }).getByRole("button", { name: "Löschen" }).click();
  await expect(ask).toContainText("„Zweite“ wird unwiderruflich gelöscht, inkl. aller Kommentare und Abstimmungen.");
  await ask.getByRole("button", { name: "Abbrechen" }).click();
  await expect(ask).toHaveCount(0);
  await expect(cards(page)).toHaveText([/Dritte/, /Zweite/, /Erste/]);
  expect(listed(server, clubId)).toHaveLength(3);
  await cards(page).filter({ hasText: "Zweite" }).getByRole("button", { name: "Löschen" }).click();
  await ask.getByRole("button", { name: "Endgültig löschen" }).click();
  await expect(cards(page)).toHaveText([/Dritte/, /Erste/]);
  expect(listed(server, clubId).map((m) => m.title)).toEqual(["Dritte", "Erste"]);
});

test("voting and commenting as a chosen member, line breaks, pinning and deleting on the page", async ({ page, server }) => {
  const clubId = clubOf(server);
  const anna = member(server, clubId, "Anna", "Arndt");
  const vera = member(server, clubId, "Vera", "Vorstand", { role: "board" });
  setBoardMember(server, clubId, vera);
  const id = message(server, clubId, vera, {
    title: "Sommerfest",
    message_type: "info",
    content: "Zeile eins\nZeile zwei\nZeile drei\nZeile vier",
  });
  const poll = server.call<Poll>("create_poll", {
    poll: { message_id: id, question: "Wer hilft?", options: ["Aufbau", "Abbau"], multiple_choice: true },
  });
  // Three votes and one: 75 % and 25 %.
  const voters = ["Bea", "Carl", "Dora"].map((n) => member(server, clubId, n, "Helfer"));
  for (const v of voters) server.call("vote_on_poll", { pollOptionId: poll.options[0].id, memberId: v });
  server.call("vote_on_poll", { pollOptionId: poll.options[1].id, memberId: voters[0] });
  server.call("mark_message_read", { messageId: id, memberId: anna });
  const other = message(server, clubId, vera, { title: "Bleibt" });
  server.call("create_comment", { messageId: other, authorId: anna, content: "Hallo" });

  await openList(page, server);
  // Two lines of the content in the list, all four on the page.
  const preview = cards(page).filter({ hasText: "Sommerfest" }).getByTestId("message-preview");
  const lineHeight = await preview.evaluate((el) => parseFloat(getComputedStyle(el).lineHeight));
  const height = (await preview.boundingBox())!.height;
  expect(Math.round(height / lineHeight)).toBe(2);
  await expect(cards(page).filter({ hasText: "Sommerfest" }).getByText("Information")).toHaveAttribute("data-variant", "outline");

  await cards(page).filter({ hasText: "Sommerfest" }).click();
  await expect(page).toHaveURL(new RegExp(`#/messages/${id}$`));
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Sommerfest");
  expect(await page.getByTestId("message-content").innerText()).toBe("Zeile eins\nZeile zwei\nZeile drei\nZeile vier");
  // Opening the message marked it read for the board member: Anna's mark and Vera's.
  await expect(page.getByText("2 gelesen")).toBeVisible();
  expect(server.call<number>("get_message_read_count", { messageId: id })).toBe(2);
  await expect(page.getByText("Info", { exact: true })).toBeVisible();
  await expect(page.getByRole("button", { name: /^Aufbau/ })).toContainText("3 Stimmen (75%)");
  await expect(page.getByRole("button", { name: /^Abbau/ })).toContainText("1 Stimme (25%)");
  await expect(page.getByText("4 Stimmen insgesamt | Mehrfachauswahl möglich")).toBeVisible();

  // Acting as Anna, not as the preselected board member; Anna had read it already.
  await expect(page.getByTestId("acting-member-name")).toHaveText("Vera Vorstand");
  await pickActing(page, "Abstimmen und kommentieren als", "arndt", /Arndt, Anna/);
  await expect(page.getByTestId("acting-member-name")).toHaveText("Anna Arndt");
  await page.getByRole("button", { name: /^Abbau/ }).click();
  await expect(page.getByRole("button", { name: /^Abbau/ })).toContainText("2 Stimmen (40%)");
  await expect(page.getByText("5 Stimmen insgesamt")).toBeVisible();

  const box = page.getByPlaceholder("Kommentar schreiben...");
  await box.fill("Ich bringe Kuchen");
  await box.press("Enter");
  await expect(box).toHaveValue("");
  await expect(page.getByText("Kommentare (1)")).toBeVisible();
  const comments = server.call<Comment[]>("list_comments", { messageId: id });
  expect(comments.map((c) => [c.author_name, c.content])).toEqual([["Anna Arndt", "Ich bringe Kuchen"]]);
  const polls = server.call<Poll[]>("get_polls_for_message", { messageId: id });
  expect(polls[0].options.map((o) => o.vote_count)).toEqual([3, 2]);

  await page.getByRole("button", { name: "Anpinnen" }).click();
  await expect(page.getByText("Angepinnt")).toBeVisible();
  await expect(page.getByRole("button", { name: "Lösen" })).toBeVisible();
  expect(server.call<StoredMessage>("get_message", { messageId: id }).pinned).toBe(1);

  await page.getByRole("button", { name: "Löschen" }).click();
  const dialog = page.getByRole("dialog", { name: "Nachricht löschen?" });
  await expect(dialog).toContainText("inkl. aller Kommentare und Abstimmungen");
  await dialog.getByRole("button", { name: "Endgültig löschen" }).click();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Nachrichten");
  await expect(cards(page)).toHaveText([/Bleibt/]);
  expect(server.call<Comment[]>("list_comments", { messageId: id })).toEqual([]);
  expect(server.call<Poll[]>("get_polls_for_message", { messageId: id })).toEqual([]);
  expect(server.call<number>("get_message_read_count", { messageId: id })).toBe(0);
  expect(server.call<Comment[]>("list_comments", { messageId: other })).toHaveLength(1);
  expect(server.call<number>("get_message_read_count", { messageId: other })).toBe(0);

  // Its address now says so instead of spinning.
  await page.goto(`${server.url}#/messages/${id}`);
  await expect(page.getByText("Nachricht nicht gefunden.")).toBeVisible();
});

for (const viewport of VIEWPORTS) {
  test(`a second vote on a single-choice poll replaces the first (${viewport.width}×${viewport.height})`, async ({ page, server }) => {
    await page.setViewportSize(viewport);
    const clubId = clubOf(server);
    const vera = member(server, clubId, "Vera", "Vorstand", { role: "board" });
    setBoardMember(server, clubId, vera);
    const id = message(server, clubId, vera, { title: "Termin" });
    // Closing today: still open. Closed yesterday: only the result, no voting.
    const day = (offset: number) => {
      const d = new Date();
      d.setDate(d.getDate() + offset);
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
    };
    const german = (iso: string) => iso.split("-").reverse().join(".");
    server.call("create_poll", { poll: { message_id: id, question: "Welcher Tag?", options: ["Samstag", "Sonntag"], closes_at: day(0) } });
    const closedId = message(server, clubId, vera, { title: "Vorbei" });
    server.call("create_poll", { poll: { message_id: closedId, question: "Welche Farbe?", options: ["Rot", "Blau"], closes_at: day(-1) } });

    await page.goto(`${server.url}#/messages/${closedId}`);
    await expect(page.getByTestId("poll-closes")).toHaveText(`Abstimmung beendet am ${german(day(-1))}`);
    await expect(page.getByRole("button", { name: /^Rot/ })).toBeDisabled();

    await page.goto(`${server.url}#/messages/${id}`);
    await expect(page.getByTestId("poll-closes")).toHaveText(`Abstimmung bis ${german(day(0))}`);
    await expect(page.getByTestId("acting-member-name")).toHaveText("Vera Vorstand");
    await page.getByRole("button", { name: /^Samstag/ }).click();
    await expect(page.getByRole("button", { name: /^Samstag/ })).toContainText("1 Stimme (100%)");
    await page.getByRole("button", { name: /^Sonntag/ }).click();
    await expect(page.getByRole("button", { name: /^Sonntag/ })).toContainText("1 Stimme (100%)");
    await expect(page.getByRole("button", { name: /^Samstag/ })).toContainText("0 Stimmen (0%)");
    await expect(page.getByText("1 Stimme insgesamt")).toBeVisible();
    const [poll] = server.call<Poll[]>("get_polls_for_message", { messageId: id });
    expect(poll.options.map((o) => o.vote_count)).toEqual([0, 1]);
  });

  test(`"Per E-Mail senden" gives drafts of at most 50 addresses in blind copy and counts members without one (${viewport.width}×${viewport.height})`, async ({
    page,
    server,
  }) => {
    await page.setViewportSize(viewport);
    const clubId = clubOf(server);
    const vera = member(server, clubId, "Vera", "Vorstand", { role: "board", email: "vera@example.org" });
    setBoardMember(server, clubId, vera);
    // 120 active members with an address, 3 without, one inactive and one of another club.
    const addresses = [...Array(120).keys()].map((i) => `mitglied${String(i).padStart(3, "0")}@example.org`);
    for (const [i, email] of addresses.entries()) member(server, clubId, "Mitglied", `M${String(i).padStart(3, "0")}`, { email });
    for (const n of ["Ohne1", "Ohne2", "Ohne3"]) member(server, clubId, "Keine", n);
    member(server, clubId, "Alt", "Inaktiv", { status: "inactive", email: "alt@example.org" });
    const other = server.call<Row>("create_club", { club: { name: "Zweiter Verein", club_type: "sportverein" } }).id;
    member(server, other, "Fremd", "Anders", { email: "fremd@example.org" });

    await openList(page, server);
    await page.getByRole("button", { name: "Nachricht erstellen" }).click();
    const dialog = page.getByRole("dialog", { name: "Neue Nachricht" });
    await dialog.getByLabel("Titel *").fill("Einladung & Info");
    await dialog.getByLabel("Nachricht *").fill("Liebe Mitglieder,\nbis bald!");
    await dialog.getByRole("button", { name: "Per E-Mail senden" }).click();

    const mail = page.getByRole("dialog", { name: "Per E-Mail senden" });
    await expect(mail.getByText("Die Nachricht wurde veröffentlicht.")).toBeVisible();
    expect(listed(server, clubId).map((m) => m.title)).toEqual(["Einladung & Info"]);
    await expect(mail.getByTestId("mail-missing")).toHaveText(
      "3 Mitglieder haben keine E-Mail-Adresse und erhalten diese Nachricht nicht per E-Mail.",
    );
    const parts = mail.getByTestId("mail-part");
    await expect(parts).toHaveText(["Teil 1 von 3 öffnen (50 Empfänger)", "Teil 2 von 3 öffnen (50 Empfänger)", "Teil 3 von 3 öffnen (21 Empfänger)"]);
    await expect(mail.getByTestId("mail-parts-hint")).toContainText("Öffnen Sie die 3 Teile nacheinander");
    const received: string[] = [];
    for (const href of await parts.evaluateAll((links) => links.map((a) => a.getAttribute("href")!))) {
      expect(href.length).toBeLessThanOrEqual(2000);
      expect(href.startsWith("mailto:?bcc=")).toBe(true);
      const params = new URLSearchParams(href.slice("mailto:?".length));
      expect(params.get("subject")).toBe("Einladung & Info");
      expect(params.get("body")).toBe("Liebe Mitglieder,\r\nbis bald!");
      received.push(...params.get("bcc")!.split(","));
    }
    expect(received.sort()).toEqual([...addresses, "vera@example.org"].sort());
    // Both sides of every part's limit on the screen: fits, and the whole club is reached once.
    await expect(mail).toBeInViewport();
    await mail.getByRole("button", { name: "Schließen" }).first().click();
    await expect(mail).toBeHidden();
  });
}

test("a group message by e-mail from the message page reaches only the group; a group without addresses says so", async ({ page, server }) => {
  const clubId = clubOf(server);
  const vera = member(server, clubId, "Vera", "Vorstand", { role: "board", email: "vera@example.org" });
  setBoardMember(server, clubId, vera);
  const jugend = server.call<Row>("create_group", { group: { club_id: clubId, name: "Jugend" } }).id;
  const leer = server.call<Row>("create_group", { group: { club_id: clubId, name: "Senioren" } }).id;
  const tim = member(server, clubId, "Tim", "Jung", { email: "tim@example.org" });
  const ohne = member(server, clubId, "Ole", "Ohne");
  server.call("add_member_to_group", { groupId: jugend, memberId: tim });
  server.call("add_member_to_group", { groupId: jugend, memberId: ohne });
  server.call("add_member_to_group", { groupId: leer, memberId: ohne });
  const id = message(server, clubId, vera, { title: "Training", target_type: "group", target_id: jugend });
  const none = message(server, clubId, vera, { title: "Kaffee", target_type: "group", target_id: leer });

  // Until the groups are in, the draft could not name the group: the button waits for them.
  const release = await holdCall(page, "list_groups");
  await page.goto(`${server.url}#/messages/${id}`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Training");
  await expect(page.getByRole("button", { name: "Per E-Mail senden" })).toBeDisabled();
  release();
  await page.getByRole("button", { name: "Per E-Mail senden" }).click();
  const mail = page.getByRole("dialog", { name: "Per E-Mail senden" });
  await expect(mail).toContainText("an Gruppe Jugend");
  await expect(mail.getByTestId("mail-missing")).toHaveText("1 Mitglied hat keine E-Mail-Adresse und erhält diese Nachricht nicht per E-Mail.");
  await expect(mail.getByTestId("mail-part")).toHaveText(["E-Mail-Programm öffnen (1 Empfänger)"]);
  await expect(mail.getByTestId("mail-part")).toHaveAttribute("href", /^mailto:\?bcc=tim@example\.org&subject=Training&body=Text$/);

  // A message for the board: the card says so, and the mail reaches the board member only.
  message(server, clubId, vera, { title: "Vorstandssitzung", target_type: "role_board" });
  await openList(page, server);
  await expect(cards(page).filter({ hasText: "Vorstandssitzung" }).getByTestId("message-recipients")).toHaveText(" · An: Vorstand");
  await cards(page).filter({ hasText: "Vorstandssitzung" }).click();
  await page.getByRole("button", { name: "Per E-Mail senden" }).click();
  await expect(page.getByTestId("mail-part")).toHaveAttribute("href", /^mailto:\?bcc=vera@example\.org&/);
  await expect(page.getByTestId("mail-missing")).toHaveText("Alle Empfänger haben eine E-Mail-Adresse.");

  await page.goto(`${server.url}#/messages/${none}`);
  await page.getByRole("button", { name: "Per E-Mail senden" }).click();
  await expect(page.getByTestId("mail-none")).toHaveText("Keiner der Empfänger hat eine gültige E-Mail-Adresse. Es gibt nichts per E-Mail zu senden.");
  await expect(page.getByTestId("mail-part")).toHaveCount(0);
});

for (const viewport of VIEWPORTS) {
  test(`the board member is chosen in the settings with the member picker and kept (${viewport.width}×${viewport.height})`, async ({ page, server }) => {
    await page.setViewportSize(viewport);
    const clubId = clubOf(server);
    for (let i = 0; i < 30; i++) member(server, clubId, "Max", `Muster${String(i).padStart(2, "0")}`);
    const klara = member(server, clubId, "Klara", "Kasse", { member_number: "7", date_of_birth: "1980-04-03" });
    member(server, clubId, "Klara", "Kasse", { member_number: "8", date_of_birth: "1990-01-01" });

    await page.goto(`${server.url}#/settings`);
    const card = page.getByTestId("board-member");
    await expect(card.getByTestId("board-member-name")).toHaveText("Noch keines festgelegt: Absender und Abstimmende werden jedes Mal gewählt.");
    await card.getByRole("button", { name: "Festlegen" }).click();
    await card.getByRole("combobox", { name: "Vorstandsmitglied wählen: Suche" }).fill("kasse");
    // Two namesakes, told apart by number and birth date.
    await expect(card.getByRole("option")).toHaveCount(2);
    await card.getByRole("option", { name: /Nr\. 7/ }).click();
    await expect(page.getByText("Vorstandsmitglied gespeichert.")).toBeVisible();
    await expect(card.getByTestId("board-member-name")).toHaveText("Klara Kasse");
    expect(server.call<string>("get_setting", { clubId, key: "board_member_id" })).toBe(klara);
    await page.reload();
    await expect(page.getByTestId("board-member").getByTestId("board-member-name")).toHaveText("Klara Kasse");

    // The message form now starts with her as sender.
    await page.goto(`${server.url}#/messages`);
    await page.getByRole("button", { name: "Nachricht erstellen" }).click();
    await expect(page.getByRole("dialog").getByTestId("acting-member-name")).toHaveText("Klara Kasse");
    await page.keyboard.press("Escape");

    await page.goto(`${server.url}#/settings`);
    await page.getByTestId("board-member").getByRole("button", { name: "Entfernen" }).click();
    await expect(page.getByText("Kein Vorstandsmitglied mehr vorausgewählt.")).toBeVisible();
    expect(server.call<string>("get_setting", { clubId, key: "board_member_id" })).toBe("");
  });
}
