import type { Page } from "@playwright/test";
import { expect, test } from "./support/fixtures";
import type { RunningServer } from "./support/server";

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

/** Confirmation boxes are answered at the bridge, as the program's window would after a click. */
async function answerConfirmations(page: Page, answer: boolean): Promise<string[]> {
  const asked: string[] = [];
  await page.route("**/api/invoke", async (route) => {
    const call = route.request().postDataJSON();
    if (call.name !== "plugin:dialog|confirm") return route.continue();
    asked.push(call.args.message);
    await route.fulfill({ json: { ok: true, value: answer } });
  });
  return asked;
}

async function openList(page: Page, server: RunningServer) {
  await page.goto(`${server.url}#/messages`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Nachrichten");
}

const cards = (page: Page) => page.getByTestId("message-card");

test("a message composed for a group with a chosen sender", async ({ page, server }) => {
  const clubId = clubOf(server);
  // In list order (by last name) the first member holds no office, the first office holder is
  // the treasurer; an inactive board member is no choice at all.
  member(server, clubId, "Anna", "Arndt");
  member(server, clubId, "Alt", "Bach", { role: "board", status: "inactive" });
  const treasurer = member(server, clubId, "Klara", "Kasse", { role: "treasurer" });
  const chosen = member(server, clubId, "Zoe", "Zander", { role: "board" });
  const group = server.call<Row>("create_group", { group: { club_id: clubId, name: "Jugend" } }).id;

  await openList(page, server);
  await expect(page.getByText("Keine Nachrichten")).toBeVisible();
  await page.getByRole("button", { name: "Nachricht erstellen" }).click();
  const dialog = page.getByRole("dialog", { name: "Neue Nachricht" });
  const sender = dialog.getByLabel("Absender");
  await expect(sender).toHaveValue(treasurer);
  await expect(sender.getByRole("option")).toHaveText(["Anna Arndt", "Klara Kasse", "Zoe Zander"]);
  await sender.selectOption(chosen);
  await dialog.getByLabel("Titel *").fill("Jugendfahrt");
  await dialog.getByLabel("Typ").selectOption({ label: "Dringend" });
  await dialog.getByLabel("Empfänger").selectOption({ label: "Gruppe" });
  await dialog.getByLabel("Gruppe", { exact: true }).selectOption({ label: "Jugend" });
  await dialog.getByLabel("Nachricht *").fill("Abfahrt 8 Uhr\nam Vereinsheim\nbitte pünktlich");
  await dialog.getByRole("button", { name: "Veröffentlichen" }).click();
  await expect(dialog).toBeHidden();

  const [stored] = listed(server, clubId);
  expect(stored).toMatchObject({
    title: "Jugendfahrt",
    author_id: chosen,
    message_type: "urgent",
    target_type: "group",
    target_id: group,
    content: "Abfahrt 8 Uhr\nam Vereinsheim\nbitte pünktlich",
  });
  // The badge colour follows the type, as on the page.
  await expect(cards(page).first().getByText("Dringend")).toHaveAttribute("data-variant", "destructive");
});

test("a club without active members explains why nobody can write or vote", async ({ page, server }) => {
  const clubId = clubOf(server);
  const gone = member(server, clubId, "Ina", "Inaktiv", { status: "inactive" });
  const id = message(server, clubId, gone, { title: "Alte Nachricht" });
  server.call("create_poll", { poll: { message_id: id, question: "Noch dabei?", options: ["Ja"] } });

  await openList(page, server);
  await page.getByRole("button", { name: "Neue Nachricht" }).click();
  const dialog = page.getByRole("dialog", { name: "Neue Nachricht" });
  await expect(dialog.getByText("Der Verein hat keine aktiven Mitglieder", { exact: false })).toBeVisible();
  await dialog.getByLabel("Titel *").fill("Test");
  await dialog.getByLabel("Nachricht *").fill("Test");
  await expect(dialog.getByRole("button", { name: "Veröffentlichen" })).toBeDisabled();
  await page.keyboard.press("Escape");

  await page.goto(`${server.url}#/messages/${id}`);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Alte Nachricht");
  await expect(page.getByText("Der Verein hat keine aktiven Mitglieder", { exact: false })).toBeVisible();
  await expect(page.getByRole("button", { name: /^Ja/ })).toBeDisabled();
  await expect(page.getByPlaceholder("Kommentar schreiben...")).toBeDisabled();
});

test("pinning and unpinning reorder the list after a reload; deleting from the list", async ({ page, server }) => {
  const clubId = clubOf(server);
  const author = member(server, clubId, "Vera", "Vorstand", { role: "board" });
  // Created one after another: the newest stands first until one is pinned.
  for (const title of ["Erste", "Zweite", "Dritte"]) message(server, clubId, author, { title });
  const asked = await answerConfirmations(page, true);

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

  await cards(page).filter({ hasText: "Zweite" }).getByRole("button", { name: "Löschen" }).click();
  await expect(cards(page)).toHaveText([/Dritte/, /Erste/]);
  expect(asked).toEqual(["Nachricht wirklich löschen?"]);
  expect(listed(server, clubId).map((m) => m.title)).toEqual(["Dritte", "Erste"]);
});

test("voting and commenting as a chosen member, line breaks, pinning and deleting on the page", async ({ page, server }) => {
  const clubId = clubOf(server);
  const anna = member(server, clubId, "Anna", "Arndt");
  const vera = member(server, clubId, "Vera", "Vorstand", { role: "board" });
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
  await expect(page.getByText("1 gelesen")).toBeVisible();
  await expect(page.getByText("Info", { exact: true })).toBeVisible();
  await expect(page.getByRole("button", { name: /^Aufbau/ })).toContainText("3 Stimmen (75%)");
  await expect(page.getByRole("button", { name: /^Abbau/ })).toContainText("1 Stimme (25%)");
  await expect(page.getByText("4 Stimmen insgesamt | Mehrfachauswahl möglich")).toBeVisible();

  // Acting as Anna, not as the preselected board member.
  const actor = page.getByLabel("als");
  await expect(actor).toHaveValue(vera);
  await actor.selectOption(anna);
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

  // Its address now says so instead of spinning.
  await page.goto(`${server.url}#/messages/${id}`);
  await expect(page.getByText("Nachricht nicht gefunden.")).toBeVisible();
});
