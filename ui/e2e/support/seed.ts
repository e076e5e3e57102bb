import { writeFileSync } from "node:fs";
import path from "node:path";
import type { RunningServer } from "./server";

// Records written through `talmora call` on the test's own data folder: the page sees them as a
// user's data. Every helper returns what the command returned.

export interface Stored {
  id: string;
}

/** The first club by name (the one the interface works on). */
export function clubId(server: RunningServer): string {
  const clubs = server.call<Stored[]>("list_clubs", {});
  if (clubs.length === 0) throw new Error("no club: use test.use({ clubs: [...] })");
  return clubs[0].id;
}

export function addMember(server: RunningServer, club: string, fields: Record<string, unknown>): Stored & Record<string, unknown> {
  return server.call("create_member", {
    member: { club_id: club, join_date: "2020-01-01", ...fields },
  });
}

export function addGroup(server: RunningServer, club: string, fields: Record<string, unknown>): Stored & Record<string, unknown> {
  return server.call("create_group", { group: { club_id: club, ...fields } });
}

export function setSetting(server: RunningServer, club: string, key: string, value: unknown): void {
  server.call("set_setting", { clubId: club, key, value: typeof value === "string" ? value : JSON.stringify(value) });
}

/**
 * Many members at once through the program's own CSV import (one process instead of one per
 * member). `rows` are objects keyed by the import's header names (Vorname, Nachname, E-Mail …).
 */
export function importMembers(server: RunningServer, club: string, rows: Array<Record<string, string>>): { imported: number } {
  const headers = [...new Set(rows.flatMap((r) => Object.keys(r)))];
  const quote = (v: string) => (/[";\n]/.test(v) ? `"${v.replace(/"/g, '""')}"` : v);
  const text = [headers.join(";"), ...rows.map((r) => headers.map((h) => quote(r[h] ?? "")).join(";"))].join("\n");
  const file = path.join(server.dataHome, `import-${Date.now()}.csv`);
  writeFileSync(file, text + "\n", "utf8");
  return server.call("import_members_file", { clubId: club, path: file });
}
