import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { answerDialogs } from "./support/dialogs";
import { expect, test } from "./support/fixtures";
import { clubId, setSetting } from "./support/seed";
import { TALMORA_BIN, type RunningServer } from "./support/server";

// Backup and restore through the screen, and the reminder the dashboard shows when the last
// backup is a month old.

test.use({ clubs: ["Alpha e.V."] });

const result = (page: import("@playwright/test").Page) => page.getByTestId("backup-result");

/** A folder of the test's own for backup files. */
function backupDir(server: RunningServer): string {
  const dir = path.join(server.dataHome, "Sicherungen");
  mkdirSync(dir, { recursive: true });
  return dir;
}

/** Runs a command on another installation's data folder, as a second computer would. */
function callElsewhere<T>(dataHome: string, name: string, args: Record<string, unknown>): T {
  const env: NodeJS.ProcessEnv = { ...process.env, XDG_DATA_HOME: dataHome };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return JSON.parse(execFileSync(TALMORA_BIN, ["call", name, JSON.stringify(args)], { env, encoding: "utf8" })) as T;
}

test("a backup is written, noted, and restores the data it holds", async ({ page, server }) => {
  // Several page loads on a machine that may be busy.
  test.setTimeout(120_000);
  const club = clubId(server);
  const target = path.join(backupDir(server), "stand.zip");
  const log = await answerDialogs(page, { save: target });
  await page.goto(`${server.url}#/backup`);
  // The first screen of a fresh start on a busy machine.
  await expect(page.getByTestId("last-backup")).toHaveText("Es wurde noch kein Backup erstellt.", { timeout: 30_000 });

  await page.getByRole("button", { name: "Backup erstellen" }).click();
  await expect(result(page)).toHaveText(`Backup erstellt: ${target}`);
  await expect(page.getByTestId("last-backup")).toHaveText(/^Letztes Backup: \d{2}\.\d{2}\.\d{4}, \d{2}:\d{2}$/);
  expect(readFileSync(target).subarray(0, 2).toString()).toBe("PK");
  const save = log.calls.find((c) => c.name === "dialog|save")!;
  expect(save.args.filters).toEqual([
    { name: "ZIP Backup (DB + Dokumente)", extensions: ["zip"] },
    { name: "SQLite Datenbank", extensions: ["db"] },
  ]);
  expect(save.args.defaultPath).toMatch(/^talmora-backup-\d{4}-\d{2}-\d{2}\.zip$/);
  expect(server.call<string | null>("get_setting", { clubId: club, key: "last_backup_at" })).toMatch(/\+00:00$/);

  // Made after the backup: gone once it is restored.
  const late = path.join(backupDir(server), "Nachtrag.pdf");
  writeFileSync(late, "%PDF");
  log.answers.open = late;
  await page.getByRole("link", { name: "Dokumente" }).click();
  await page.getByRole("button", { name: "Dokument hochladen" }).click();
  await page.getByRole("dialog", { name: "Dokument hochladen" }).getByRole("button", { name: "Hochladen" }).click();
  await expect(page.getByTestId("document-card")).toHaveCount(1);

  await page.getByRole("link", { name: "Backup" }).click();
  log.answers.open = target;
  await page.getByRole("button", { name: "Backup-Datei auswählen" }).click();
  const ask = page.getByRole("dialog", { name: "Backup wiederherstellen?" });
  await expect(ask).toContainText(`Achtung: Alle aktuellen Daten werden durch das Backup ${target} ersetzt.`);
  await ask.getByRole("button", { name: "Wiederherstellen" }).click();
  // Done, the data as they are now, and no call for a restart: every screen has the restored data.
  await expect(result(page)).toHaveText(
    /^Wiederhergestellt\. Sie arbeiten jetzt mit „Alpha e\.V\.“ \(1 Verein in den Daten\)\.\s*Backup erfolgreich wiederhergestellt\.$/,
  );
  await expect(result(page)).not.toContainText("Bitte starten");
  // The restored data were saved by the backup they came from: the card says when, not "no backup yet".
  await expect(page.getByTestId("last-backup")).toHaveText(/^Letztes Backup: \d{2}\.\d{2}\.\d{4}, \d{2}:\d{2}$/);
  expect(log.calls.filter((c) => c.name === "dialog|open").at(-1)?.args.filters).toEqual([
    { name: "Backup-Dateien", extensions: ["zip", "db"] },
  ]);
  await page.getByRole("link", { name: "Dokumente" }).click();
  await expect(page.getByRole("heading", { name: "Keine Dokumente" })).toBeVisible();
});

test("after restoring another installation's backup the screens show its club", async ({ page, server }) => {
  // Several page loads on a machine that may be busy.
  test.setTimeout(120_000);
  const elsewhere = path.join(server.dataHome, "zweiter Rechner");
  mkdirSync(elsewhere, { recursive: true });
  const beta = callElsewhere<{ id: string }>(elsewhere, "create_club", { club: { name: "Beta e.V.", club_type: "sportverein" } });
  const source = path.join(elsewhere, "Einladung.txt");
  writeFileSync(source, "Einladung");
  callElsewhere(elsewhere, "create_document", {
    doc: { club_id: beta.id, title: "Einladung", file_name: "Einladung.txt", file_size: 0 },
    sourcePath: source,
  });
  const target = path.join(backupDir(server), "beta.zip");
  callElsewhere(elsewhere, "create_backup", { path: target });

  await answerDialogs(page, { open: target });
  await page.goto(`${server.url}#/backup`);
  await expect(page.getByRole("complementary")).toContainText("Alpha e.V.");
  await page.getByRole("button", { name: "Backup-Datei auswählen" }).click();
  await page.getByRole("dialog", { name: "Backup wiederherstellen?" }).getByRole("button", { name: "Wiederherstellen" }).click();
  await expect(result(page)).toHaveText(/^Wiederhergestellt\. Sie arbeiten jetzt mit „Beta e\.V\.“ \(1 Verein in den Daten\)\./);
  // Without a restart: the club of the backup is the one worked on.
  await expect(page.getByRole("complementary")).toContainText("Beta e.V.");
  await page.getByRole("link", { name: "Dokumente" }).click();
  await expect(page.getByTestId("document-card")).toHaveText(/Einladung/);
  await page.getByRole("link", { name: "Dashboard" }).click();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Beta e.V.");
});

test("a restore cancelled at the dialog or the question calls nothing", async ({ page, server }) => {
  const club = clubId(server);
  const target = path.join(backupDir(server), "stand.db");
  server.call("create_backup", { path: target });
  const log = await answerDialogs(page, { open: null });
  await page.goto(`${server.url}#/backup`);

  // No file chosen: no question.
  const ask = page.getByRole("dialog", { name: "Backup wiederherstellen?" });
  await page.getByRole("button", { name: "Backup-Datei auswählen" }).click();
  await expect.poll(() => log.calls.length).toBe(1);
  await expect(ask).toHaveCount(0);
  // A file chosen, the question declined by its button and by Escape.
  log.answers.open = target;
  for (const decline of ["button", "Escape"]) {
    await page.getByRole("button", { name: "Backup-Datei auswählen" }).click();
    await expect(ask).toContainText(`Achtung: Alle aktuellen Daten werden durch das Backup ${target} ersetzt.`);
    if (decline === "button") await ask.getByRole("button", { name: "Abbrechen" }).click();
    else await page.keyboard.press("Escape");
    await expect(ask).toHaveCount(0);
  }
  await expect(page.getByRole("button", { name: "Backup-Datei auswählen" })).toBeEnabled();
  expect(log.calls.map((c) => c.name)).toEqual(["dialog|open", "dialog|open", "dialog|open"]);
  expect(log.commands).not.toContain("restore_backup");
  await expect(result(page)).toHaveCount(0);
  expect(existsSync(target)).toBe(true);
  expect(server.call<Array<{ id: string }>>("list_clubs", {}).map((c) => c.id)).toEqual([club]);
});

test("a file that is no backup is refused with the program's text and changes nothing", async ({ page, server }) => {
  const foreign = path.join(backupDir(server), "notizen.db");
  writeFileSync(foreign, "Das ist keine Datenbank, nur ein paar Notizen.\n");
  const log = await answerDialogs(page, { open: foreign });
  await page.goto(`${server.url}#/backup`);
  const restoreChosen = async () => {
    await page.getByRole("button", { name: "Backup-Datei auswählen" }).click();
    await page.getByRole("dialog", { name: "Backup wiederherstellen?" }).getByRole("button", { name: "Wiederherstellen" }).click();
  };
  await restoreChosen();
  await expect(result(page)).toHaveText("Fehler: Ungültige Backup-Datei (kein SQLite-Format)");
  await expect(result(page)).toHaveAttribute("role", "alert");
  expect(log.commands).toContain("restore_backup");
  expect(server.call<Array<{ name: string }>>("list_clubs", {}).map((c) => c.name)).toEqual(["Alpha e.V."]);

  // A damaged archive: the reason in German, the program's own words only as the detail.
  const damaged = path.join(backupDir(server), "kaputt.zip");
  writeFileSync(damaged, "PK nur der Anfang eines Archivs");
  log.answers.open = damaged;
  await restoreChosen();
  await expect(result(page)).toContainText("Fehler: Die gewählte Datei ist kein lesbares Talmora-Backup");
  await expect(result(page)).not.toHaveText(/^Fehler: Not a zip archive/);
  expect(server.call<Array<{ name: string }>>("list_clubs", {}).map((c) => c.name)).toEqual(["Alpha e.V."]);

  // A failing backup shows its error the same way.
  log.answers.save = path.join(backupDir(server), "fehlt", "stand.zip");
  await page.getByRole("button", { name: "Backup erstellen" }).click();
  await expect(result(page)).toContainText("Fehler: Der gewählte Ordner wurde nicht gefunden.");
});

/** Opens the dashboard (again) and waits until it has read the note of the last backup. */
async function openDashboard(page: import("@playwright/test").Page, url: string) {
  const noteRead = page.waitForResponse(
    (r) => r.url().endsWith("/api/invoke") && r.request().postDataJSON()?.args?.key === "last_backup_at",
  );
  // Loaded anew each time, so the screen reads the note as it is now.
  if (page.url() === "about:blank") await page.goto(url);
  else await page.reload();
  await noteRead;
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Dashboard – Alpha e.V.");
  // One frame for the screen to show what it read.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done(null))));
}

test("the dashboard reminds when the last backup is 30 days old or more", async ({ page, server }) => {
  // Several page loads on a machine that may be busy.
  test.setTimeout(120_000);
  const club = clubId(server);
  const daysAgo = (days: number, extraMs = 0) =>
    new Date(Date.now() - days * 86_400_000 - extraMs).toISOString().replace(/\.\d{3}Z$/, "+00:00");
  const reminder = page.getByTestId("backup-reminder");

  // A club made today that was never backed up is not reminded yet.
  await openDashboard(page, server.url);
  await expect(reminder).toHaveCount(0);

  const cases: Array<[string, boolean]> = [
    [daysAgo(29), false],
    [daysAgo(30, 60_000), true],
    [daysAgo(120), true],
    [daysAgo(0), false],
  ];
  for (const [when, shown] of cases) {
    setSetting(server, club, "last_backup_at", when);
    await openDashboard(page, server.url);
    await expect(reminder, when).toHaveCount(shown ? 1 : 0);
  }

  setSetting(server, club, "last_backup_at", daysAgo(45));
  await openDashboard(page, server.url);
  await expect(reminder).toContainText("Das letzte Backup ist über 30 Tage alt");
  await reminder.getByRole("link", { name: "Backup erstellen" }).click();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Backup & Wiederherstellung");
});
