import { describe, expect, it } from "vitest";
import { CommandFailure, errorBoxText, errorKindOf, explainError, isNotFound, type ActionKind, type ErrorKind } from "./errors";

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

describe("explainError by the program's kind", () => {
  // The kind decides, whatever the text says; the text stays the detail.
  it.each<[ErrorKind, string, ActionKind, RegExp]>([
    ["in_use", "FOREIGN KEY constraint failed", "deleteMember", /^Das Mitglied kann nicht gelöscht werden/],
    ["in_use", "FOREIGN KEY constraint failed", "deleteFeeCategory", /^Die Beitragsart kann nicht gelöscht werden/],
    ["in_use", "FOREIGN KEY constraint failed", "save", /verweist auf einen anderen Eintrag, den es nicht \(mehr\) gibt/],
    ["in_use", "a reference in other words", "deleteGroup", /^Die Gruppe kann nicht gelöscht werden/],
    ["not_found", "Query returned no rows", "load", /^Der Eintrag wurde nicht gefunden/],
    ["not_found", "a lookup in other words", "save", /^Der Eintrag wurde nicht gefunden/],
    ["invalid_args", "invalid args `id` for command `get_member`: missing field", "load", /unvollständige Angaben/],
    ["invalid_args", "Ungültige Anfrage: der Befehlsname (name) fehlt", "save", /unvollständige Angaben/],
  ])("%s %j while %s", (kind, raw, action, explained) => {
    const e = explainError(new CommandFailure(raw, kind), action);
    expect(e.message).toMatch(explained);
    expect(e.detail).toBe(raw);
    expect(e.kind).toBe(kind);
  });

  // These kinds come with texts already in German, or with many different technical texts: the
  // text decides, exactly as without a kind.
  it.each<[ErrorKind, string, ActionKind]>([
    ["busy", "Eine andere Aktion läuft noch und hält die Daten belegt. Bitte in einigen Sekunden erneut versuchen.", "save"],
    ["read_only", "Der Datenordner /x ist schreibgeschützt: Talmora kann die Daten anzeigen, aber keine Änderungen speichern.", "save"],
    ["io", "Datei konnte nicht geöffnet werden: Datei oder Ordner nicht gefunden", "import"],
    ["io", "Backup fehlgeschlagen: Schreibfehler: Auf dem Datenträger ist kein Platz mehr frei", "backup"],
    ["general", "Keine gültigen Transaktionen gefunden. Mitglieder benötigen eine IBAN.", "save"],
    ["general", "UNIQUE constraint failed: settings.club_id, settings.key", "save"],
  ])("%s %j while %s goes by the text", (kind, raw, action) => {
    const byText = explainError(raw, action);
    expect(explainError(new CommandFailure(raw, kind), action)).toEqual({ ...byText, kind });
  });

  it("reads as its text wherever a failure is turned into text", () => {
    const failure = new CommandFailure("Backup-Datei nicht gefunden", "general");
    expect(String(failure)).toBe("Backup-Datei nicht gefunden");
    expect(`${failure}`).toBe("Backup-Datei nicht gefunden");
    expect(failure.message).toBe("Backup-Datei nicht gefunden");
  });

  it("takes only the kinds the program knows", () => {
    expect(errorKindOf("not_found")).toBe("not_found");
    expect(errorKindOf("io")).toBe("io");
    expect(errorKindOf("NOT_FOUND")).toBeUndefined();
    expect(errorKindOf("")).toBeUndefined();
    expect(errorKindOf(5)).toBeUndefined();
    expect(errorKindOf(undefined)).toBeUndefined();
  });

  it.each<[string, unknown, boolean]>([
    ["the kind not_found", new CommandFailure("Mitglied fehlt", "not_found"), true],
    ["another kind, even with the lookup's text", new CommandFailure("Query returned no rows", "general"), false],
    ["no kind, the lookup's text", "Query returned no rows", true],
    ["no kind, another text", "database is locked", false],
  ])("isNotFound: %s", (_what, error, expected) => {
    expect(isNotFound(explainError(error, "load"))).toBe(expected);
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
