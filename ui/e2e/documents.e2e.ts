import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { answerDialogs } from "./support/dialogs";
import { expect, test } from "./support/fixtures";
import { clubId } from "./support/seed";
import type { RunningServer } from "./support/server";

// The document store: upload through the file dialog, search, category filter, open, delete.

test.use({ clubs: ["Alpha e.V."] });

interface StoredDocument {
  id: string;
  title: string;
  file_name: string;
  file_size: number;
  file_path: string;
  category: string | null;
}

/** A file the user might pick, in the test's own folder. */
function sourceFile(server: RunningServer, name: string, bytes: number): string {
  const dir = path.join(server.dataHome, "eigene Dateien");
  mkdirSync(dir, { recursive: true });
  const file = path.join(dir, name);
  writeFileSync(file, Buffer.alloc(bytes, 0x41));
  return file;
}

/** A document stored through the command line, with a category the upload cannot set. */
function storeDocument(server: RunningServer, club: string, title: string, category: string, bytes: number) {
  const file = sourceFile(server, `${title}.pdf`, bytes);
  server.call("create_document", {
    doc: { club_id: club, title, file_name: `${title}.pdf`, file_size: 0, category },
    sourcePath: file,
  });
}

const cards = (page: import("@playwright/test").Page) => page.getByTestId("document-card");

const uploadDialog = (page: import("@playwright/test").Page) => page.getByRole("dialog", { name: "Dokument hochladen" });

test("an upload asks for title and category, stores the file and shows its measured size", async ({ page, server }) => {
  const club = clubId(server);
  const log = await answerDialogs(page, { open: sourceFile(server, "Protokoll März.pdf", 1536) });
  await page.goto(`${server.url}#/documents`);
  // The first screen of a fresh start on a busy machine.
  await expect(page.getByRole("heading", { name: "Keine Dokumente" })).toBeVisible({ timeout: 30_000 });

  await page.getByRole("button", { name: "Dokument hochladen" }).click();
  const dialog = uploadDialog(page);
  // Defaults: the file name and "Sonstiges".
  await expect(dialog.getByLabel("Titel")).toHaveValue("Protokoll März.pdf");
  await expect(dialog.getByLabel("Kategorie")).toHaveValue("Sonstiges");
  await dialog.getByLabel("Titel").fill("Protokoll der Vorstandssitzung März");
  await dialog.getByLabel("Kategorie").selectOption("Protokolle");
  await dialog.getByRole("button", { name: "Hochladen" }).click();
  await expect(dialog).toBeHidden();
  await expect(cards(page)).toHaveCount(1);
  await expect(cards(page)).toContainText("Protokoll der Vorstandssitzung März");
  await expect(cards(page)).toContainText("Protokoll März.pdf");
  await expect(cards(page).getByTestId("document-size")).toHaveText(" · 1.5 KB");
  expect(log.calls[0]).toEqual({
    name: "dialog|open",
    args: { filters: [{ name: "Alle Dateien", extensions: ["*"] }], multiple: false, directory: false },
  });

  const [stored] = server.call<StoredDocument[]>("list_documents", { clubId: club });
  expect(stored).toMatchObject({ title: "Protokoll der Vorstandssitzung März", file_name: "Protokoll März.pdf", file_size: 1536, category: "Protokolle" });
  // The category filter finds it.
  await page.getByRole("combobox", { name: "Kategorie" }).selectOption("Protokolle");
  await expect(cards(page)).toHaveCount(1);
  await page.getByRole("combobox", { name: "Kategorie" }).selectOption("");

  // A second upload from the page header with the defaults; a cancelled dialog calls nothing.
  log.answers.open = sourceFile(server, "leer.txt", 0);
  await page.getByRole("button", { name: "Hochladen", exact: true }).click();
  await uploadDialog(page).getByRole("button", { name: "Hochladen" }).click();
  await expect(cards(page)).toHaveCount(2);
  expect(server.call<StoredDocument[]>("list_documents", { clubId: club })[0]).toMatchObject({ title: "leer.txt", category: "Sonstiges" });
  // An empty file has no size to show.
  await expect(cards(page).filter({ hasText: "leer.txt" }).getByTestId("document-size")).toHaveCount(0);
  log.answers.open = null;
  const before = log.commands.length;
  await page.getByRole("button", { name: "Hochladen", exact: true }).click();
  await expect.poll(() => log.calls.filter((c) => c.name === "dialog|open").length).toBe(3);
  expect(log.commands.slice(before)).not.toContain("create_document");
});

test("the same file a second time is named before a second copy is stored", async ({ page, server }) => {
  const club = clubId(server);
  const original = sourceFile(server, "Satzung.pdf", 700);
  server.call("create_document", { doc: { club_id: club, title: "Satzung 2026", file_name: "Satzung.pdf", file_size: 0 }, sourcePath: original });
  // The same bytes under another name, and a file of the same size with other bytes.
  const copy = path.join(server.dataHome, "Kopie der Satzung.pdf");
  writeFileSync(copy, readFileSync(original));
  const other = path.join(server.dataHome, "Andere.pdf");
  writeFileSync(other, Buffer.alloc(700, 7));
  const log = await answerDialogs(page, { open: copy });
  await page.goto(`${server.url}#/documents`);
  await expect(cards(page)).toHaveCount(1);

  await page.getByRole("button", { name: "Hochladen", exact: true }).click();
  const dialog = uploadDialog(page);
  await expect(dialog.getByTestId("duplicate-warning")).toContainText("Diese Datei ist bereits als „Satzung 2026“ abgelegt");
  await dialog.getByRole("button", { name: "Abbrechen" }).click();
  expect(server.call<StoredDocument[]>("list_documents", { clubId: club })).toHaveLength(1);

  log.answers.open = other;
  await page.getByRole("button", { name: "Hochladen", exact: true }).click();
  await expect(uploadDialog(page).getByTestId("duplicate-warning")).toHaveCount(0);
  await uploadDialog(page).getByRole("button", { name: "Hochladen" }).click();
  await expect(cards(page)).toHaveCount(2);

  // Asked and confirmed: a second copy on purpose.
  log.answers.open = copy;
  await page.getByRole("button", { name: "Hochladen", exact: true }).click();
  await uploadDialog(page).getByRole("button", { name: "Trotzdem hochladen" }).click();
  await expect(cards(page)).toHaveCount(3);
});

for (const viewport of [
  { width: 1280, height: 800 },
  { width: 900, height: 600 },
]) {
  test(`the buttons never cover a long title (${viewport.width}×${viewport.height})`, async ({ page, server }) => {
    await page.setViewportSize(viewport);
    const club = clubId(server);
    storeDocument(server, club, "Protokoll der außerordentlichen Mitgliederversammlung vom 12. März", "Protokolle", 10);
    await page.goto(`${server.url}#/documents`);
    const card = cards(page).first();
    await card.hover();
    const title = await card.locator("p").first().boundingBox();
    const button = await card.getByRole("button", { name: "öffnen" }).boundingBox();
    expect(title && button).toBeTruthy();
    expect(title!.x + title!.width).toBeLessThanOrEqual(button!.x);
  });
}

test("a file that cannot be copied is reported in German and nothing is stored", async ({ page, server }) => {
  const club = clubId(server);
  await answerDialogs(page, { open: path.join(server.dataHome, "gibt es nicht.pdf") });
  await page.goto(`${server.url}#/documents`);
  await page.getByRole("button", { name: "Dokument hochladen" }).click();
  await uploadDialog(page).getByRole("button", { name: "Hochladen" }).click();
  const error = uploadDialog(page).getByTestId("form-error");
  await expect(error).toContainText("Die Datei wurde nicht gefunden.");
  await expect(error).toContainText("Meldung des Programms: Datei konnte nicht kopiert werden: Datei oder Ordner nicht gefunden");
  expect(server.call<StoredDocument[]>("list_documents", { clubId: club })).toEqual([]);
});

test("documents are found by title or file name and by category, and deleted after asking", async ({ page, server }) => {
  const club = clubId(server);
  storeDocument(server, club, "Mietvertrag Halle", "Verträge", 2048);
  storeDocument(server, club, "Satzung 2026", "Satzung", 1048576);
  storeDocument(server, club, "Protokoll Januar", "Protokolle", 10);
  const log = await answerDialogs(page);
  await page.goto(`${server.url}#/documents`);
  await expect(cards(page)).toHaveCount(3);
  await expect(cards(page).filter({ hasText: "Satzung 2026" }).getByTestId("document-size")).toHaveText(" · 1.0 MB");
  await expect(cards(page).filter({ hasText: "Protokoll Januar" }).getByTestId("document-size")).toHaveText(" · 10 B");

  const category = page.getByRole("combobox", { name: "Kategorie" });
  // The fixed six, then the other categories of the loaded documents.
  await expect(category.locator("option")).toHaveText([
    "Alle Kategorien",
    "Protokolle",
    "Verträge",
    "Formulare",
    "Fotos",
    "Rechnungen",
    "Sonstiges",
    "Satzung",
  ]);

  const search = page.getByRole("searchbox", { name: "Dokumente suchen" });
  const cases: Array<[string, string, string[]]> = [
    ["PROTOKOLL", "", ["Protokoll Januar"]],
    ["halle", "", ["Mietvertrag Halle"]],
    [".pdf", "Satzung", ["Satzung 2026"]],
    ["", "Verträge", ["Mietvertrag Halle"]],
    ["protokoll", "Verträge", []],
    ["", "Fotos", []],
  ];
  for (const [text, cat, titles] of cases) {
    await search.fill(text);
    await category.selectOption(cat);
    if (titles.length === 0) {
      await expect(page.getByText("Keine Dokumente gefunden.")).toBeVisible();
      await expect(cards(page)).toHaveCount(0);
    } else {
      await expect(cards(page).locator("p.font-medium")).toHaveText(titles);
    }
  }
  await search.fill("");
  await category.selectOption("");
  await expect(cards(page)).toHaveCount(3);

  // Opening hands the stored copy to the desktop.
  const docs = server.call<StoredDocument[]>("list_documents", { clubId: club });
  const lease = docs.find((d) => d.title === "Mietvertrag Halle")!;
  const card = cards(page).filter({ hasText: "Mietvertrag Halle" });
  await card.hover();
  await card.getByRole("button", { name: "Öffnen" }).click();
  await expect.poll(() => log.calls.filter((c) => c.name === "shell|open")).toEqual([
    { name: "shell|open", args: { path: lease.file_path } },
  ]);

  // Declining the question deletes nothing; confirming deletes the record and the copy.
  await card.getByRole("button", { name: "Löschen" }).click();
  const dialog = page.getByRole("dialog");
  await expect(dialog).toContainText(
    'Möchten Sie "Mietvertrag Halle" wirklich löschen? Diese Aktion kann nicht rückgängig gemacht werden.',
  );
  await dialog.getByRole("button", { name: "Abbrechen" }).click();
  await expect(cards(page)).toHaveCount(3);
  expect(log.commands).not.toContain("delete_document");

  await card.hover();
  await card.getByRole("button", { name: "Löschen" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Löschen" }).click();
  await expect(cards(page)).toHaveCount(2);
  await expect(cards(page).filter({ hasText: "Mietvertrag Halle" })).toHaveCount(0);
  expect(server.call<StoredDocument[]>("list_documents", { clubId: club }).map((d) => d.title).sort()).toEqual([
    "Protokoll Januar",
    "Satzung 2026",
  ]);
  expect(existsSync(lease.file_path)).toBe(false);
});

test("a document deleted meanwhile reports why it cannot be opened", async ({ page, server }) => {
  const club = clubId(server);
  storeDocument(server, club, "Kassenprüfung", "Protokolle", 5);
  const [doc] = server.call<StoredDocument[]>("list_documents", { clubId: club });
  const log = await answerDialogs(page);
  await page.goto(`${server.url}#/documents`);
  const card = cards(page).filter({ hasText: "Kassenprüfung" });
  await expect(card).toBeVisible();
  server.call("delete_document", { documentId: doc.id });
  await card.hover();
  await card.getByRole("button", { name: "Öffnen" }).click();
  await expect.poll(() => log.messages).toHaveLength(1);
  expect(log.messages[0]).toMatch(/^Datei konnte nicht geöffnet werden: /);
  expect(log.messages[0]).toContain("Dokument nicht gefunden: Query returned no rows");
  expect(log.calls.filter((c) => c.name === "shell|open")).toEqual([]);
});
