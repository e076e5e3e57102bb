import { describe, expect, it } from "vitest";
import { backupOverdue, lastBackupText, reminderText, restoredText, storedInstant } from "./backupAge";

const at = (iso: string) => Date.parse(iso);
const DAY = 24 * 60 * 60 * 1000;

describe("storedInstant", () => {
  it.each<[string | null, string | null]>([
    ["2026-03-01T10:00:00+00:00", "2026-03-01T10:00:00Z"],
    ["2026-03-01 10:00:00", "2026-03-01T10:00:00Z"],
    ["2026-03-01T10:00:00.250Z", "2026-03-01T10:00:00Z"],
    ["2026-03-01T12:00:00+02:00", "2026-03-01T10:00:00Z"],
    ["2026-03-01T05:30:00-04:30", "2026-03-01T10:00:00Z"],
    ["2026-03-01", null],
    ["gestern", null],
    ["", null],
    [null, null],
  ])("%j → %j", (stored, iso) => {
    expect(storedInstant(stored)).toBe(iso === null ? null : at(iso));
  });
});

describe("backupOverdue", () => {
  const now = at("2026-04-30T12:00:00Z");
  const ago = (ms: number) => new Date(now - ms).toISOString().replace("Z", "+00:00").replace(".000", "");
  const dbForm = (ms: number) => new Date(now - ms).toISOString().slice(0, 19).replace("T", " ");
  it.each<[string, string | null, string | null, boolean]>([
    ["backed up a day ago", ago(DAY), ago(400 * DAY), false],
    ["one second short of 30 days", ago(30 * DAY - 1000), null, false],
    ["exactly 30 days", ago(30 * DAY), null, true],
    ["31 days", ago(31 * DAY), null, true],
    ["never, club made yesterday", null, dbForm(DAY), false],
    ["never, club one second short of 30 days old", null, dbForm(30 * DAY - 1000), false],
    ["never, club exactly 30 days old", null, dbForm(30 * DAY), true],
    ["never, club age unknown", null, null, true],
    ["unreadable note counts as none", "kaputt", dbForm(DAY), false],
  ])("%s → %s", (_what, last, created, overdue) => {
    expect(backupOverdue(last, created, now)).toBe(overdue);
  });
});

describe("texts", () => {
  it("name the time in local time or say there was none", () => {
    // The test runs in any zone: compare with the shared date formatter's local rendering.
    const d = new Date(at("2026-03-05T17:00:00Z"));
    const local = `${String(d.getDate()).padStart(2, "0")}.${String(d.getMonth() + 1).padStart(2, "0")}.${d.getFullYear()}, ${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
    expect(lastBackupText("2026-03-05T17:00:00+00:00")).toBe(`Letztes Backup: ${local}`);
    expect(lastBackupText(null)).toBe("Es wurde noch kein Backup erstellt.");
    expect(reminderText("2026-03-05T17:00:00+00:00")).toBe(`Das letzte Backup ist über 30 Tage alt (${local}).`);
    expect(reminderText(null)).toBe("Für diesen Verein wurde noch kein Backup erstellt.");
  });
});

describe("restoredText", () => {
  it.each([
    [1, "Alpha e.V.", "Wiederhergestellt. Sie arbeiten jetzt mit „Alpha e.V.“ (1 Verein in den Daten)."],
    [2, "Alpha e.V.", "Wiederhergestellt. Sie arbeiten jetzt mit „Alpha e.V.“ (2 Vereine in den Daten)."],
    [0, null, "Wiederhergestellt. Die wiederhergestellten Daten enthalten keinen Verein."],
  ])("%i clubs, current %s", (count, club, first) => {
    const text = restoredText("Backup wiederhergestellt.", count, club);
    expect(text.split("\n")).toEqual([first, "Backup wiederhergestellt."]);
    expect(text).not.toContain("Bitte starten");
  });
});
