// German labels of stored values shared by several screens. A value the table does not know
// is shown as stored, so that nothing the database holds is ever hidden.

function lookup(table: Readonly<Record<string, string>>) {
  return (value: string | null | undefined): string => {
    if (value === null || value === undefined) return "";
    return Object.prototype.hasOwnProperty.call(table, value) ? table[value] : value;
  };
}

export const STATUS_LABELS: Readonly<Record<string, string>> = {
  active: "Aktiv",
  inactive: "Inaktiv",
  pending: "Ausstehend",
  exited: "Ausgetreten",
};

export const ROLE_LABELS: Readonly<Record<string, string>> = {
  admin: "Administrator",
  board: "Vorstand",
  treasurer: "Kassenwart",
  member: "Mitglied",
  honorary: "Ehrenmitglied",
};

export const MESSAGE_TYPE_LABELS: Readonly<Record<string, string>> = {
  announcement: "Ankündigung",
  info: "Info",
  urgent: "Dringend",
};

/** The one table of event types: every list, badge, form and the dashboard read it. */
export const EVENT_TYPE_LABELS: Readonly<Record<string, string>> = {
  general: "Allgemein",
  training: "Training",
  meeting: "Sitzung",
  competition: "Wettkampf",
  social: "Gesellig",
  assembly: "Versammlung",
  sports: "Sport",
};

/** The event types a form offers, in the order of the table above. */
export const EVENT_TYPES: ReadonlyArray<{ value: string; label: string }> = Object.entries(EVENT_TYPE_LABELS).map(
  ([value, label]) => ({ value, label }),
);

export const statusLabel = lookup(STATUS_LABELS);
export const roleLabel = lookup(ROLE_LABELS);
export const messageTypeLabel = lookup(MESSAGE_TYPE_LABELS);
export const eventTypeLabel = lookup(EVENT_TYPE_LABELS);

export const CLUB_TYPES: ReadonlyArray<{ value: string; label: string }> = [
  { value: "sportverein", label: "Sportverein" },
  { value: "kulturverein", label: "Kulturverein" },
  { value: "foerderverein", label: "Förderverein" },
  { value: "musikverein", label: "Musikverein" },
  { value: "schuetzenverein", label: "Schützenverein" },
  { value: "freiwillige_feuerwehr", label: "Freiwillige Feuerwehr" },
  { value: "sonstig", label: "Sonstiger Verein" },
];
