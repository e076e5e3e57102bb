// The program answers a failure with one text: a German message of its own, or the database's
// or operating system's technical English. The interface explains the technical ones in German
// for the action that caused them and keeps the original text as a detail line.

/** What the user was doing; decides how a technical failure is explained. */
export type ActionKind =
  | "load"
  | "save"
  | "deleteMember"
  | "deleteGroup"
  | "deleteFeeCategory"
  | "deleteFee"
  | "deleteEvent"
  | "deleteMessage"
  | "deleteDocument"
  | "deleteCashbookEntry"
  | "delete"
  | "groupMembership"
  | "import"
  | "export"
  | "backup"
  | "restore"
  | "openFile";

export interface ExplainedError {
  /** German text for the user. */
  message: string;
  /** The program's own text when `message` explains it, else null (then it is the message). */
  detail: string | null;
}

const REFERENCED: Partial<Record<ActionKind, string>> = {
  deleteMember:
    "Das Mitglied kann nicht gelöscht werden, weil noch Einträge darauf verweisen (Gruppenleitung, Nachrichten, Termine oder Dokumente).",
  deleteGroup: "Die Gruppe kann nicht gelöscht werden, weil noch Einträge darauf verweisen (zum Beispiel Termine).",
  deleteFeeCategory:
    "Die Beitragsart kann nicht gelöscht werden, weil noch Beiträge darauf verweisen. Setzen Sie sie stattdessen auf inaktiv.",
  deleteFee: "Der Beitrag kann nicht gelöscht werden, weil noch Einträge darauf verweisen (zum Beispiel Kassenbuchungen).",
  deleteEvent: "Der Termin kann nicht gelöscht werden, weil noch Einträge darauf verweisen.",
  deleteMessage: "Die Nachricht kann nicht gelöscht werden, weil noch Einträge darauf verweisen.",
  deleteDocument: "Das Dokument kann nicht gelöscht werden, weil noch Einträge darauf verweisen.",
  deleteCashbookEntry: "Die Buchung kann nicht gelöscht werden, weil noch Einträge darauf verweisen.",
  delete: "Der Eintrag kann nicht gelöscht werden, weil noch andere Einträge darauf verweisen.",
  groupMembership: "Die Gruppe oder das Mitglied gibt es nicht mehr. Bitte laden Sie die Seite neu.",
};

const NOT_FOUND: Partial<Record<ActionKind, string>> = {
  load: "Der Eintrag wurde nicht gefunden. Vielleicht wurde er inzwischen gelöscht.",
  save: "Der Eintrag wurde nicht gefunden. Vielleicht wurde er inzwischen gelöscht.",
};

interface Rule {
  test: RegExp;
  explain: (action: ActionKind, raw: string) => string;
}

const RULES: Rule[] = [
  {
    test: /FOREIGN KEY constraint failed/i,
    explain: (action) =>
      REFERENCED[action] ??
      "Der Eintrag verweist auf einen anderen Eintrag, den es nicht (mehr) gibt, zum Beispiel ein gelöschtes Mitglied oder eine gelöschte Gruppe.",
  },
  {
    test: /Query returned no rows/i,
    explain: (action) => NOT_FOUND[action] ?? "Der Eintrag wurde nicht gefunden. Vielleicht wurde er inzwischen gelöscht.",
  },
  {
    test: /database is locked|database table is locked|SQLITE_BUSY/i,
    explain: () =>
      "Die Datenbank ist gerade durch einen anderen Vorgang belegt. Bitte versuchen Sie es in einem Moment noch einmal.",
  },
  {
    test: /UNIQUE constraint failed/i,
    explain: () => "Ein solcher Eintrag ist bereits vorhanden.",
  },
  {
    test: /NOT NULL constraint failed/i,
    explain: () => "Eine Pflichtangabe fehlt.",
  },
  {
    test: /CHECK constraint failed/i,
    explain: () => "Ein eingegebener Wert ist nicht zulässig.",
  },
  {
    test: /database or disk is full|No space left on device|Datenbank oder Datenträger ist voll|kein Platz mehr frei/i,
    explain: () => "Auf dem Datenträger ist kein Platz mehr frei.",
  },
  {
    test: /No such file or directory|cannot find the (file|path)|Datei oder Ordner nicht gefunden/i,
    explain: (action) =>
      action === "export" || action === "backup"
        ? "Der gewählte Ordner wurde nicht gefunden. Bitte wählen Sie einen anderen Speicherort."
        : "Die Datei wurde nicht gefunden. Vielleicht wurde sie verschoben oder gelöscht.",
  },
  {
    test: /Permission denied|Access is denied|Read-only file system|Keine Berechtigung|Der Datenträger ist schreibgeschützt/i,
    explain: () => "Keine Berechtigung für diese Datei oder diesen Ordner. Bitte wählen Sie einen anderen Ort.",
  },
  {
    test: /file is not a database|database disk image is malformed/i,
    explain: () => "Die Datei ist keine gültige Talmora-Datenbank oder sie ist beschädigt.",
  },
  {
    test: /^invalid args /i,
    explain: () => "Das Programm hat unvollständige Angaben erhalten. Bitte laden Sie die Seite neu und versuchen Sie es erneut.",
  },
  {
    test: /poisoned lock/i,
    explain: () => "Ein früherer Vorgang ist abgebrochen. Bitte starten Sie das Programm neu.",
  },
];

/** The text of whatever a command call failed with. */
export function rawErrorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return String(error);
}

/** A failure in German for the action that caused it; the program's own text kept as detail. */
export function explainError(error: unknown, action: ActionKind = "save"): ExplainedError {
  const raw = rawErrorText(error);
  const rule = RULES.find((r) => r.test.test(raw));
  if (!rule) return { message: raw, detail: null };
  return { message: rule.explain(action, raw), detail: raw };
}

/** One text for a message box: the German text, and the program's own text below it. */
export function errorBoxText(prefix: string, error: ExplainedError): string {
  return error.detail ? `${prefix}${error.message}\n\n(Meldung des Programms: ${error.detail})` : `${prefix}${error.message}`;
}

/** True when a failed read found no record: the record does not exist (or no longer). */
export function isNotFound(error: ExplainedError | null | undefined): boolean {
  return !!error && /Query returned no rows/i.test(error.detail ?? error.message);
}
