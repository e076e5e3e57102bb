// The two event forms (create on the calendar, edit on the event page): their option lists,
// how an event fills the edit form, and the records they send.

import type { CreateEventDto, UpdateEventDto } from "../../api/events";
import { DEFAULT_FROM, DEFAULT_TO, datePart, localDateTime, timePart } from "./calendarMonth";

/** Types offered by both event forms and shown on every badge: the one table of the labels. */
export { EVENT_TYPES } from "../../lib/labels";

export const REPETITIONS: ReadonlyArray<{ value: string; label: string }> = [
  { value: "", label: "Keine Wiederholung" },
  { value: "FREQ=WEEKLY", label: "Wöchentlich" },
  { value: "FREQ=WEEKLY;INTERVAL=2", label: "Alle 2 Wochen" },
  { value: "FREQ=MONTHLY", label: "Monatlich" },
  { value: "FREQ=YEARLY", label: "Jährlich" },
];

/** The label of a value in one of the tables; a value the table lacks is shown as stored. */
export function labelIn(table: ReadonlyArray<{ value: string; label: string }>, value: string): string {
  return table.find((o) => o.value === value)?.label ?? value;
}

/**
 * The choices of a list for a form showing `current`: a stored value the table lacks is offered
 * as itself, so that the form shows what is stored and saving keeps it unless another is picked.
 */
export function choicesWith(
  table: ReadonlyArray<{ value: string; label: string }>,
  current: string,
): ReadonlyArray<{ value: string; label: string }> {
  return table.some((o) => o.value === current) ? table : [...table, { value: current, label: current }];
}

export interface EventForm {
  title: string;
  description: string;
  location: string;
  eventType: string;
  date: string;
  from: string;
  to: string;
  repetition: string;
}

export function emptyEventForm(date: string): EventForm {
  return {
    title: "",
    description: "",
    location: "",
    eventType: "general",
    date,
    from: DEFAULT_FROM,
    to: DEFAULT_TO,
    repetition: "",
  };
}

/** Create and save need a title, a date, and an end that is not before the start. */
export function eventFormReady(form: EventForm): boolean {
  return form.title.trim() !== "" && form.date !== "" && eventFormProblem(form) === null;
}

/** What is wrong with the times, in German; null when they fit. */
export function eventFormProblem(form: EventForm): string | null {
  if (form.from && form.to && form.to < form.from) return "Das Ende liegt vor dem Beginn. Bitte prüfen Sie „Von“ und „Bis“.";
  return null;
}

/** The `event` record of `create_event`; empty optional fields are left out. */
export function createEventRecord(clubId: string, form: EventForm): CreateEventDto {
  const record: CreateEventDto = {
    club_id: clubId,
    title: form.title.trim(),
    start_date: localDateTime(form.date, form.from),
    end_date: localDateTime(form.date, form.to),
    all_day: 0,
  };
  if (form.description) record.description = form.description;
  if (form.eventType) record.event_type = form.eventType;
  if (form.location) record.location = form.location;
  if (form.repetition) record.recurrence_rule = form.repetition;
  return record;
}

export interface StoredEvent {
  title: string;
  description: string | null;
  location: string | null;
  event_type: string;
  start_date: string;
  end_date: string | null;
  recurrence_rule: string | null;
}

/** The edit form filled from an event; without an end, "Bis" keeps `previousTo`. */
export function editFormFrom(event: StoredEvent, previousTo: string): EventForm {
  return {
    title: event.title,
    description: event.description ?? "",
    location: event.location ?? "",
    eventType: event.event_type,
    date: datePart(event.start_date),
    from: timePart(event.start_date, DEFAULT_FROM),
    to: event.end_date ? timePart(event.end_date, DEFAULT_TO) : previousTo,
    repetition: event.recurrence_rule ?? "",
  };
}

/**
 * A field the user emptied. The back end leaves a field unchanged when it gets null, so clearing
 * a stored value sends the empty text (shown as nothing); a field that was empty stays null.
 */
function cleared(value: string, stored: string | null): string | null {
  if (value !== "") return value;
  return stored ? "" : null;
}

/** The `data` record of `update_event` for the edit form of `event`. */
export function updateEventData(event: StoredEvent, form: EventForm): UpdateEventDto {
  return {
    title: form.title.trim(),
    description: cleared(form.description, event.description),
    event_type: form.eventType,
    location: cleared(form.location, event.location),
    start_date: localDateTime(form.date, form.from),
    end_date: localDateTime(form.date, form.to),
    recurrence_rule: cleared(form.repetition, event.recurrence_rule),
  };
}
