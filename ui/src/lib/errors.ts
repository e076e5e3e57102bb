// The program answers a failure with a text and a kind. The text is a German message of its own,
// or the database's or operating system's technical English; the kind says what went wrong
// without reading the text. The interface explains a failure in German for the action that caused
// it: by its kind where the kind alone decides, else by the technical text, and keeps the
// original text as a detail line.

/** What went wrong, as the program says beside the text of a failed call. */
export type ErrorKind = "general" | "not_found" | "in_use" | "busy" | "read_only" | "invalid_args" | "io";

const ERROR_KINDS: ReadonlySet<string> = new Set<ErrorKind>([
  "general",
  "not_found",
  "in_use",
  "busy",
  "read_only",
  "invalid_args",
  "io",
]);

/** A kind the program sent, or undefined for anything else. */
export function errorKindOf(value: unknown): ErrorKind | undefined {
  return typeof value === "string" && ERROR_KINDS.has(value) ? (value as ErrorKind) : undefined;
}

/** A failed call: the program's text as the message, and its kind. Reads as its text. */
export class CommandFailure extends Error {
  readonly kind: ErrorKind | undefined;

  constructor(text: string, kind?: ErrorKind) {
    super(text);
    this.name = "CommandFailure";
    this.kind = kind;
  }

  override toString(): string {
    return this.message;
  }
}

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
  /** What went wrong, when the program said so. */
  kind?: ErrorKind;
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

type Explain = (action: ActionKind, raw: string) => string;

const referenced: Explain = (action) =>
  REFERENCED[action] ??
  "Der Eintrag verweist auf einen anderen Eintrag, den es nicht (mehr) gibt, zum Beispiel ein gelöschtes Mitglied oder eine gelöschte Gruppe.";
const notFound: Explain = (action) =>
  NOT_FOUND[action] ?? "Der Eintrag wurde nicht gefunden. Vielleicht wurde er inzwischen gelöscht.";
const incompleteCall: Explain = () =>
  "Das Programm hat unvollständige Angaben erhalten. Bitte laden Sie die Seite neu und versuchen Sie es erneut.";

// The kinds that decide the explanation by themselves. The others (busy, read_only: the program
// words these in German already; io and general: many different texts) go by the text below.
const BY_KIND: Partial<Record<ErrorKind, Explain>> = {
  in_use: referenced,
  not_found: notFound,
  invalid_args: incompleteCall,
};

interface Rule {
  test: RegExp;
  explain: Explain;
}

// Every technical text the program can give (`talmora error-texts` lists them; a browser test
// checks that each has its explanation here). Order matters: the first rule that matches wins.
const RULES: Rule[] = [
  { test: /FOREIGN KEY constraint failed/, explain: referenced },
  { test: /Query returned no rows/, explain: notFound },
  {
    test: /database is locked|database table is locked|SQLITE_BUSY|locking protocol/,
    explain: () =>
      "Die Datenbank ist gerade durch einen anderen Vorgang belegt. Bitte versuchen Sie es in einem Moment noch einmal.",
  },
  {
    test: /UNIQUE constraint failed/,
    explain: () => "Ein solcher Eintrag ist bereits vorhanden.",
  },
  {
    test: /NOT NULL constraint failed/,
    explain: () => "Eine Pflichtangabe fehlt.",
  },
  {
    test: /CHECK constraint failed|^constraint failed|datatype mismatch/,
    explain: () => "Ein eingegebener Wert ist nicht zulässig.",
  },
  {
    test: /database or disk is full|No space left on device|Datenbank oder Datenträger ist voll|kein Platz mehr frei|Auf dem Datenträger ist kein Platz mehr frei/i,
    explain: () => "Auf dem Datenträger ist kein Platz mehr frei.",
  },
  {
    test: /output file already exists|File exists|File already exists|Die Datei gibt es schon|die Zieldatei gibt es schon \(eine Sicherung wird nie überschrieben\)/,
    explain: () => "Eine Datei mit diesem Namen gibt es dort schon. Bitte wählen Sie einen anderen Namen.",
  },
  {
    test: /Is a directory|ist ein Ordner|Das ist ein Ordner, keine Datei/,
    explain: () => "Der gewählte Pfad ist ein Ordner, keine Datei. Bitte wählen Sie eine Datei.",
  },
  {
    test: /Not a directory|Directory not empty|Der Ordner ist nicht leer|Ein Teil des Pfads ist kein Ordner/,
    explain: () => "Der Speicherort passt nicht: ein Teil des Pfads ist kein Ordner. Bitte wählen Sie einen anderen Ort.",
  },
  {
    test: /No such file or directory|cannot find the (file|path)|Datei oder Ordner nicht gefunden/i,
    explain: (action) =>
      action === "export" || action === "backup"
        ? "Der gewählte Ordner wurde nicht gefunden. Bitte wählen Sie einen anderen Speicherort."
        : "Die Datei wurde nicht gefunden. Vielleicht wurde sie verschoben oder gelöscht.",
  },
  {
    test: /Error creating output xlsx file|xlsx file|Zip error ZIP_|tmpfile|Excel's limit|Worksheet|Feature is not currently supported|NULL function parameter|Function parameter validation|internal string index|hyperlink length|worksheet URLs|image dimensions/,
    explain: () =>
      "Die Excel-Datei konnte nicht geschrieben werden. Bitte wählen Sie einen anderen Speicherort oder speichern Sie als CSV.",
  },
  {
    test: /Permission denied|Operation not permitted|Access is denied|Read-only file system|access permission denied|authorization denied|Keine Berechtigung|Der Datenträger ist schreibgeschützt|Vorgang nicht erlaubt/i,
    explain: () => "Keine Berechtigung für diese Datei oder diesen Ordner. Bitte wählen Sie einen anderen Ort.",
  },
  {
    test: /attempt to write a readonly database/,
    explain: () =>
      "Die Datenbank ist schreibgeschützt und kann nicht geändert werden. Bitte prüfen Sie die Berechtigungen des Datenordners.",
  },
  {
    test: /file is not a database|database disk image is malformed/,
    explain: () => "Die Datei ist keine gültige Talmora-Datenbank oder sie ist beschädigt.",
  },
  {
    test: /unable to open database file|Die Datenbankdatei kann nicht geöffnet werden/,
    explain: () => "Die Datenbankdatei konnte nicht geöffnet werden. Bitte prüfen Sie, ob der Datenordner erreichbar ist.",
  },
  {
    test: /no such table|no such column|has no column named|database schema has changed/,
    explain: () =>
      "Die Datenbank passt nicht zu dieser Programmversion (eine Tabelle oder Spalte fehlt). Bitte starten Sie das Programm neu; hilft das nicht, stellen Sie ein Backup wieder her.",
  },
  {
    test: /Not a zip archive|Zip archive inconsistent|Multi-disk zip archives|CRC error|Premature end of file|Compressed data invalid|Zlib error|Entry has been (changed|deleted)|Containing zip archive was closed|(Compression|Encryption) method not supported|password provided|Read-only archive|^No such file$|Das ZIP-Archiv ist beschädigt|Die Datei endet unerwartet|Die gepackten Daten sind beschädigt|Entpackfehler|Keine ZIP-Datei|Prüfsummenfehler \(die Datei ist beschädigt\)/,
    explain: (action) =>
      action === "restore"
        ? "Die gewählte Datei ist kein lesbares Talmora-Backup (kein gültiges ZIP-Archiv oder beschädigt). Ihre Daten sind unverändert."
        : "Die Datei ist kein lesbares ZIP-Archiv oder sie ist beschädigt.",
  },
  {
    test: /Renaming temporary file failed|Closing zip archive failed|Failure to create temporary file|Can't open file|Can't remove file|Das ZIP-Archiv konnte nicht abgeschlossen werden|Datei kann nicht geöffnet werden|Die Zwischendatei konnte nicht angelegt werden|Die Zwischendatei konnte nicht umbenannt werden/,
    explain: () =>
      "Die Datei konnte nicht geschrieben werden. Bitte prüfen Sie, ob der Ordner beschreibbar ist und genug Platz frei ist.",
  },
  {
    test: /disk I\/O error|Input\/output error|Read error|Write error|Seek error|Tell error|Connection timed out|Ein-\/Ausgabefehler beim Zugriff auf die Datenbank|Ein-\/Ausgabefehler des Datenträgers|Fehler beim Positionieren in der Datei|Lesefehler|Schreibfehler/,
    explain: () =>
      "Beim Lesen oder Schreiben des Datenträgers ist ein Fehler aufgetreten. Ist der Datenträger (zum Beispiel ein USB-Stick oder Netzlaufwerk) noch verbunden?",
  },
  {
    test: /out of memory|Cannot allocate memory|Malloc failure|Memory error|bad_alloc|Nicht genügend Arbeitsspeicher/,
    explain: () => "Der Arbeitsspeicher reicht für diesen Vorgang nicht aus. Bitte schließen Sie andere Programme und versuchen Sie es erneut.",
  },
  {
    test: /string or blob too big|File too large|Value too large|too many SQL variables|Die Datei ist zu groß/,
    explain: () => "Die Datei oder die Auswahl ist für diesen Vorgang zu groß.",
  },
  {
    test: /File name too long|Too many levels of symbolic links|Invalid or incomplete multibyte|Invalid argument|Der Dateiname ist zu lang|Zu viele ineinander verweisende Verknüpfungen \(symbolische Links\)/,
    explain: () => "Der Dateiname oder Pfad ist ungültig oder zu lang. Bitte wählen Sie einen anderen Namen oder Ort.",
  },
  {
    test: /Device or resource busy|Text file busy|Resource temporarily unavailable|Resource still in use|Too many open files|No such device|Bad file descriptor|Invalid cross-device link|Illegal seek|Too many links|Gerät oder Datei ist belegt|Verschieben zwischen Datenträgern nicht möglich|Zu viele geöffnete Dateien/,
    explain: () =>
      "Auf die Datei kann gerade nicht zugegriffen werden. Bitte schließen Sie Programme, die sie geöffnet haben, und versuchen Sie es erneut.",
  },
  {
    test: /interrupted|Interrupted system call|Operation cancell?ed|query aborted/,
    explain: () => "Der Vorgang wurde unterbrochen. Ihre Daten sind unverändert. Bitte versuchen Sie es erneut.",
  },
  { test: /^invalid args /, explain: incompleteCall },
  {
    test: /poisoned lock/,
    explain: () => "Ein früherer Vorgang ist abgebrochen. Bitte starten Sie das Programm neu.",
  },
  {
    test: /^Interner Fehler|SQL logic error|unknown error|unknown operation|bad parameter or other API misuse|column index out of range|notification message|warning message|empty SQL statement|Internal error|Operation not supported/,
    explain: () =>
      "Im Programm ist ein unerwarteter Fehler aufgetreten. Ihre gespeicherten Daten sind unverändert. Bitte versuchen Sie es erneut; hilft das nicht, starten Sie das Programm neu.",
  },
];

/** The text of whatever a command call failed with. */
export function rawErrorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return String(error);
}

/** The kind of whatever a command call failed with, when the program named one. */
export function errorKind(error: unknown): ErrorKind | undefined {
  return error instanceof CommandFailure ? error.kind : undefined;
}

/** A failure in German for the action that caused it; the program's own text kept as detail. */
export function explainError(error: unknown, action: ActionKind = "save"): ExplainedError {
  const raw = rawErrorText(error);
  const kind = errorKind(error);
  const explain = (kind && BY_KIND[kind]) ?? RULES.find((r) => r.test.test(raw))?.explain;
  const explained: ExplainedError = explain ? { message: explain(action, raw), detail: raw } : { message: raw, detail: null };
  if (kind) explained.kind = kind;
  return explained;
}

/** One text for a message box: the German text, and the program's own text below it. */
export function errorBoxText(prefix: string, error: ExplainedError): string {
  return error.detail ? `${prefix}${error.message}\n\n(Meldung des Programms: ${error.detail})` : `${prefix}${error.message}`;
}

/** True when a failed read found no record: the record does not exist (or no longer). */
export function isNotFound(error: ExplainedError | null | undefined): boolean {
  if (!error) return false;
  if (error.kind) return error.kind === "not_found";
  return /Query returned no rows/i.test(error.detail ?? error.message);
}
