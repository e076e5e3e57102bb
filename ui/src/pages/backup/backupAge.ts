// When the club's data were last backed up. The program notes the time of every successful
// backup under each club as the setting "last_backup_at" (UTC); the backup screen shows it and
// the dashboard reminds the board after a month without one.
import { formatDateTime } from "../../lib/format";

export const LAST_BACKUP_KEY = "last_backup_at";

const DAY_MS = 24 * 60 * 60 * 1000;
export const REMINDER_DAYS = 30;

const STORED = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2}):(\d{2})(?:\.\d+)?(Z|[+-]\d{2}:\d{2})?$/;

/**
 * A stored timestamp as an instant. Both stored forms are UTC: "2026-03-01T10:00:00+00:00" written
 * by the program and "2026-03-01 10:00:00" left by the database's default.
 */
export function storedInstant(text: string | null | undefined): number | null {
  if (!text) return null;
  const m = STORED.exec(text.trim());
  if (!m) return null;
  const utc = Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +m[6]);
  const zone = m[7];
  if (!zone || zone === "Z") return utc;
  const sign = zone[0] === "-" ? -1 : 1;
  return utc - sign * (+zone.slice(1, 3) * 60 + +zone.slice(4, 6)) * 60_000;
}

/**
 * True when the club's data have gone 30 days or more without a backup. A club that was never
 * backed up counts from its creation, so a new club is not nagged on its first day.
 */
export function backupOverdue(lastBackupAt: string | null, clubCreatedAt: string | null, now: number): boolean {
  const since = storedInstant(lastBackupAt) ?? storedInstant(clubCreatedAt);
  if (since === null) return true;
  return now - since >= REMINDER_DAYS * DAY_MS;
}

/** The line under the backup button. */
export function lastBackupText(lastBackupAt: string | null): string {
  return storedInstant(lastBackupAt) === null
    ? "Es wurde noch kein Backup erstellt."
    : `Letztes Backup: ${formatDateTime(lastBackupAt)}`;
}

/** The dashboard's reminder. */
export function reminderText(lastBackupAt: string | null): string {
  return storedInstant(lastBackupAt) === null
    ? "Für diesen Verein wurde noch kein Backup erstellt."
    : `Das letzte Backup ist über ${REMINDER_DAYS} Tage alt (${formatDateTime(lastBackupAt)}).`;
}

/**
 * The result after a restore: done, and the data as they are now. Every screen shows the restored
 * data at once; the program needs no restart.
 */
export function restoredText(programText: string, clubCount: number, currentClub: string | null): string {
  const clubs = clubCount === 1 ? "1 Verein" : `${clubCount.toLocaleString("de-DE")} Vereine`;
  const now = currentClub ? `Sie arbeiten jetzt mit „${currentClub}“ (${clubs} in den Daten).` : "Die wiederhergestellten Daten enthalten keinen Verein.";
  return `Wiederhergestellt. ${now}\n${programText}`;
}
