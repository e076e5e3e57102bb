import { existsSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import type { Page } from "@playwright/test";
import { answerDialogs } from "./support/dialogs";
import { expect, test } from "./support/fixtures";
import { addMember, clubId } from "./support/seed";
import type { RunningServer } from "./support/server";

// The SEPA export, the backup and the fee run show how far they have come, from the program, and
// "Abbrechen" leaves neither a file nor a record. The program runs slowed down (every step
// 40 ms) so that the progress can be seen and the cancel arrives while the work runs.

test.use({ clubs: ["Alpha e.V."], serverEnv: { TALMORA_SLOW_STEP_MS: "40" } });
test.describe.configure({ timeout: 120_000 });

/** `n` members with a mandate and one open fee each. */
function membersWithFees(server: RunningServer, club: string, n: number) {
  server.call("create_fee_category", { category: { club_id: club, name: "Erwachsene", amount: 6000 } });
  for (let i = 0; i < n; i += 1) {
    addMember(server, club, {
      first_name: `Vorname${i}`,
      last_name: `Name${i}`,
      date_of_birth: "1980-01-01",
      iban: "DE89370400440532013000",
      sepa_mandate_ref: `MANDAT-${i}`,
      sepa_mandate_date: "2024-01-02",
    });
  }
}

/** Waits until the panel shows `label` with a count that moves, then presses "Abbrechen". */
async function cancelWhileRunning(page: Page, label: string) {
  const panel = page.getByTestId("task-progress");
  const text = panel.getByTestId("task-progress-label");
  await expect(text).toHaveText(new RegExp(`^${label} … \\d+ von \\d+$`));
  const done = async () => Number(/… (\d+) von/.exec((await text.textContent()) ?? "")?.[1] ?? -1);
  const first = await done();
  await expect.poll(done).toBeGreaterThan(first);
  await panel.getByRole("button", { name: "Abbrechen" }).click();
  await expect(panel).toHaveCount(0);
}

/** The folder of the program's data (the one holding its database). */
function dataFolder(server: RunningServer): string {
  const walk = (dir: string): string | null => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      if (entry.isFile() && entry.name === "fennick.db") return dir;
      if (entry.isDirectory()) {
        const found = walk(path.join(dir, entry.name));
        if (found) return found;
      }
    }
    return null;
  };
  const found = walk(server.dataHome);
  if (!found) throw new Error("no data folder below " + server.dataHome);
  return found;
}

test("a SEPA export shows its progress, and Abbrechen writes no file and records nothing", async ({ page, server }) => {
  const club = clubId(server);
  membersWithFees(server, club, 40);
  server.call("generate_fee_run", { clubId: club, year: new Date().getFullYear() });
  const dialogs = await answerDialogs(page);
  const file = path.join(server.dataHome, "lastschrift.xml");
  dialogs.save = file;

  await page.goto(`${server.url}#/sepa`);
  await expect(page.getByText("Offene Beiträge (40)")).toBeVisible();
  await page.getByLabel("Gläubiger-IBAN *").fill("DE02120300000000202051");
  await page.getByLabel("Gläubiger-ID *").fill("DE98ZZZ09999999999");
  await page.getByRole("button", { name: "Alle auswählen" }).click();
  await page.getByRole("button", { name: "SEPA-XML exportieren" }).click();
  await cancelWhileRunning(page, "Lastschriftdatei wird erstellt");

  await expect(page.getByTestId("sepa-failure")).toContainText("Abgebrochen. Es wurde nichts geändert.");
  expect(existsSync(file)).toBe(false);
  expect(readdirSync(server.dataHome).filter((n) => n.includes("lastschrift"))).toEqual([]);
  expect(server.call<unknown[]>("list_sepa_files", { clubId: club })).toEqual([]);
});

test("a backup shows its progress, and Abbrechen leaves no archive", async ({ page, server }) => {
  // Many stored documents: the archive is written entry by entry.
  const documents = path.join(dataFolder(server), "documents");
  for (let i = 0; i < 60; i += 1) writeFileSync(path.join(documents, `dokument${i}.txt`), "x".repeat(4000));
  const target = path.join(server.dataHome, "sicherung.zip");
  await answerDialogs(page, { save: target });

  await page.goto(`${server.url}#/backup`);
  await page.getByRole("button", { name: "Backup erstellen" }).click();
  await cancelWhileRunning(page, "Sicherung wird erstellt");

  await expect(page.getByTestId("backup-result")).toHaveText("Die Sicherung wurde abgebrochen. Es wurde keine Datei geschrieben.");
  expect(readdirSync(server.dataHome).filter((n) => n.includes("sicherung"))).toEqual([]);
  expect(server.call<string | null>("get_setting", { clubId: clubId(server), key: "last_backup_at" })).toBeNull();
});

test("a restore shows its progress, and Abbrechen keeps the current data", async ({ page, server }) => {
  const club = clubId(server);
  const documents = path.join(dataFolder(server), "documents");
  for (let i = 0; i < 60; i += 1) writeFileSync(path.join(documents, `dokument${i}.txt`), "x".repeat(4000));
  const backup = path.join(server.dataHome, "stand.zip");
  server.call("create_backup", { path: backup });
  // Made after the backup: a finished restore would take it away.
  addMember(server, club, { first_name: "Nach", last_name: "Sicherung" });
  await answerDialogs(page, { open: backup, confirm: true });

  await page.goto(`${server.url}#/backup`);
  await page.getByRole("button", { name: "Backup-Datei auswählen" }).click();
  await cancelWhileRunning(page, "Sicherung wird wiederhergestellt");

  await expect(page.getByTestId("backup-result")).toHaveText("Die Wiederherstellung wurde abgebrochen. Ihre Daten sind unverändert.");
  const members = server.call<{ last_name: string }[]>("list_members", { clubId: club, filters: {} });
  expect(members.map((m) => m.last_name)).toEqual(["Sicherung"]);
});

test("the fee run shows its progress over its dialog, and Abbrechen bills nobody", async ({ page, server }) => {
  const club = clubId(server);
  membersWithFees(server, club, 40);

  await page.goto(`${server.url}#/finances`);
  await page.getByRole("button", { name: "Beitragslauf starten" }).click();
  const dialog = page.getByRole("dialog", { name: "Beitragslauf starten" });
  await expect(dialog.getByTestId("preview-count")).toHaveText("40");
  await dialog.getByRole("button", { name: "Beitragslauf ausführen" }).click();
  await cancelWhileRunning(page, "Beiträge werden angelegt");

  // The dialog stays open with the program's answer, and nothing was billed.
  await expect(dialog).toContainText("Abgebrochen. Es wurde nichts geändert.");
  expect(server.call<unknown[]>("list_fee_runs", { clubId: club })).toEqual([]);
});

test("collective receipts for all members show their progress, and Abbrechen takes no number", async ({ page, server }) => {
  const club = clubId(server);
  for (const [key, value] of [
    ["tax_office", "Musterstadt"],
    ["tax_number", "12/345/67890"],
    ["tax_notice_kind", "exemption_notice"],
    ["tax_notice_date", "2025-06-01"],
    ["tax_purposes", "Förderung des Sports"],
    ["tax_fees_confirmable", "false"],
  ]) {
    server.call("set_setting", { clubId: club, key, value });
  }
  const year = new Date().getFullYear() - 1;
  for (let i = 0; i < 40; i += 1) {
    const member = addMember(server, club, { first_name: `Vorname${i}`, last_name: `Name${i}`, member_number: String(100 + i) });
    server.call("create_cashbook_entry", {
      entry: { club_id: club, date: `${year}-05-01`, description: "Spende", category: "Spenden", amount: 1000 + i, entry_type: "income", fiscal_year: year, member_id: member.id },
    });
  }
  const folder = path.join(server.dataHome, "Bestaetigungen");
  mkdirSync(folder);
  const dialogs = await answerDialogs(page, { open: folder, confirm: true });

  await page.goto(`${server.url}#/donation-receipts`);
  await page.getByRole("button", { name: "Für alle Mitglieder mit Zahlungen…" }).click();
  await cancelWhileRunning(page, "Sammelbestätigungen werden erstellt");

  await expect.poll(() => dialogs.messages.at(-1)).toBe("Die Sammelbestätigungen wurden nicht erstellt (abgebrochen). Es wurde keine Nummer vergeben.");
  expect(readdirSync(folder)).toEqual([]);
  expect(server.call<unknown[]>("list_donation_receipts", { clubId: club })).toEqual([]);
});
