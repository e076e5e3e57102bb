import { describe, expect, it } from "vitest";
import { errorBoxText, explainError, type ActionKind } from "./errors";

describe("explainError", () => {
  it.each<[string, ActionKind, RegExp]>([
    ["FOREIGN KEY constraint failed", "deleteMember", /^Das Mitglied kann nicht gelöscht werden, weil noch Einträge darauf verweisen \(Gruppenleitung, Nachrichten, Termine oder Dokumente\)\.$/],
    ["FOREIGN KEY constraint failed", "deleteGroup", /^Die Gruppe kann nicht gelöscht werden/],
    ["FOREIGN KEY constraint failed", "deleteFeeCategory", /^Die Beitragsart kann nicht gelöscht werden/],
    ["FOREIGN KEY constraint failed", "save", /verweist auf einen anderen Eintrag, den es nicht \(mehr\) gibt/],
    ["Query returned no rows", "load", /nicht gefunden/],
    ["database is locked", "save", /Datenbank ist gerade durch einen anderen Vorgang belegt/],
    ["No such file or directory (os error 2)", "import", /^Die Datei wurde nicht gefunden/],
    ["Datei konnte nicht geschrieben werden: No such file or directory", "export", /^Der gewählte Ordner wurde nicht gefunden/],
    ["Permission denied", "backup", /Keine Berechtigung/],
    ["Datei konnte nicht geöffnet werden: Datei oder Ordner nicht gefunden", "import", /^Die Datei wurde nicht gefunden/],
    ["Datei konnte nicht geschrieben werden: Datei oder Ordner nicht gefunden", "export", /^Der gewählte Ordner wurde nicht gefunden/],
    ["Backup fehlgeschlagen: Schreibfehler: Auf dem Datenträger ist kein Platz mehr frei", "backup", /^Auf dem Datenträger ist kein Platz mehr frei/],
    ["Datei konnte nicht geschrieben werden: Der Datenträger ist schreibgeschützt", "export", /Keine Berechtigung/],
    ["UNIQUE constraint failed: settings.club_id, settings.key", "save", /bereits vorhanden/],
    ["NOT NULL constraint failed: club_members.first_name", "save", /Pflichtangabe fehlt/],
    ["CHECK constraint failed: entry_type", "save", /nicht zulässig/],
    ["invalid args `id` for command `get_member`: missing field", "load", /unvollständige Angaben/],
  ])("%j while %s", (raw, action, explained) => {
    const e = explainError(raw, action);
    expect(e.message).toMatch(explained);
    expect(e.detail).toBe(raw);
  });

  it.each([
    "Keine gültigen Transaktionen gefunden. Mitglieder benötigen eine IBAN.",
    "Keine Verbindung zum Programm.",
    "Die Datei enthält keine Kopfzeile.",
  ])("keeps the program's own German text %j unchanged and without detail", (raw) => {
    expect(explainError(raw, "save")).toEqual({ message: raw, detail: null });
  });

  it("reads the text of an Error object", () => {
    expect(explainError(new Error("database is locked"), "load").detail).toBe("database is locked");
  });
});

describe("errorBoxText", () => {
  it("puts the program's own text on its own line below the explanation", () => {
    const text = errorBoxText("Fehler: ", explainError("FOREIGN KEY constraint failed", "deleteGroup"));
    expect(text.split("\n")[0]).toMatch(/^Fehler: Die Gruppe kann nicht gelöscht werden/);
    expect(text).toMatch(/\n\(Meldung des Programms: FOREIGN KEY constraint failed\)$/);
  });
  it("is the prefix and the message alone when there is nothing to explain", () => {
    expect(errorBoxText("Import fehlgeschlagen: ", { message: "Leere Datei.", detail: null })).toBe(
      "Import fehlgeschlagen: Leere Datei.",
    );
  });
});
