import { existsSync, mkdirSync, writeFileSync } from "node:fs";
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

test("an upload stores the chosen file under its name and shows its measured size", async ({ page, server }) => {
  const club = clubId(server);
  const log = await answerDialogs(page, { open: sourceFile(server, "Protokoll März.pdf", 1536), confirm: false });
  await page.goto(`${server.url}#/documents`);
  await expect(page.getByRole("heading", { name: "Keine Dokumente" })).toBeVisible();

  await page.getByRole("button", { name: "Dokument hochladen" }).click();
  await expect(cards(page)).toHaveCount(1);
  await expect(cards(page)).toContainText("Protokoll März.pdf");
  await expect(cards(page).getByTestId("document-size")).toHaveText(" · 1.5 KB");
  expect(log.calls[0]).toEqual({
    name: "dialog|open",
    args: { filters: [{ name: "Alle Dateien", extensions: ["*"] }], multiple: false, directory: false },
  });

  const [stored] = server.call<StoredDocument[]>("list_documents", { clubId: club });
  expect(stored).toMatchObject({ title: "Protokoll März.pdf", file_name: "Protokoll März.pdf", file_size: 1536, category: null });

  // A second upload from the page header; a cancelled dialog calls nothing.
  log.answers.open = sourceFile(server, "leer.txt", 0);
  await page.getByRole("button", { name: "Hochladen", exact: true }).click();
  await expect(cards(page)).toHaveCount(2);
  // An empty file has no size to show.
  await expect(cards(page).filter({ hasText: "leer.txt" }).getByTestId("document-size")).toHaveCount(0);
  log.answers.open = null;
  const before = log.commands.length;
  await page.getByRole("button", { name: "Hochladen", exact: true }).click();
  await expect.poll(() => log.calls.filter((c) => c.name === "dialog|open").length).toBe(3);
  expect(log.commands.slice(before)).not.toContain("create_document");
});

test("a file that cannot be copied is reported and nothing is stored", async ({ page, server }) => {
  const club = clubId(server);
  const log = await answerDialogs(page, { open: path.join(server.dataHome, "gibt es nicht.pdf"), confirm: false });
  await page.goto(`${server.url}#/documents`);
  await page.getByRole("button", { name: "Dokument hochladen" }).click();
  await expect.poll(() => log.messages).toHaveLength(1);
  expect(log.messages[0]).toMatch(/^Upload fehlgeschlagen: /);
  expect(log.messages[0]).toContain("Datei konnte nicht kopiert werden: Datei oder Ordner nicht gefunden");
  expect(server.call<StoredDocument[]>("list_documents", { clubId: club })).toEqual([]);
  await expect(page.getByRole("heading", { name: "Keine Dokumente" })).toBeVisible();
});

test("documents are found by title or file name and by category, and deleted after asking", async ({ page, server }) => {
  const club = clubId(server);
  storeDocument(server, club, "Mietvertrag Halle", "Verträge", 2048);
  storeDocument(server, club, "Satzung 2026", "Satzung", 1048576);
  storeDocument(server, club, "Protokoll Januar", "Protokolle", 10);
  const log = await answerDialogs(page, { confirm: false });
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
  const log = await answerDialogs(page, { confirm: false });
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
