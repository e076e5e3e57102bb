import { describe, expect, test } from "vitest";
import { attendanceRecords, marksFrom, marksWithPresent, presentIds, toggleMark } from "./attendance";
import {
  EVENT_TYPES,
  eventFormProblem,
  choicesWith,
  createEventRecord,
  editFormFrom,
  emptyEventForm,
  eventFormReady,
  labelIn,
  updateEventData,
  type StoredEvent,
} from "./eventForm";

const stored = (over: Partial<StoredEvent> = {}): StoredEvent => ({
  title: "Training",
  description: "Halle 2",
  location: "Sporthalle",
  event_type: "competition",
  start_date: "2025-03-30T18:30:00",
  end_date: "2025-03-30T21:15:00",
  recurrence_rule: "FREQ=WEEKLY",
  ...over,
});

describe("creating", () => {
  test("sends local date-times and leaves empty optional fields out", () => {
    const form = { ...emptyEventForm("2025-03-30"), title: "  Sitzung  ", eventType: "meeting" };
    expect(createEventRecord("club-1", form)).toEqual({
      club_id: "club-1",
      title: "Sitzung",
      event_type: "meeting",
      start_date: "2025-03-30T18:00:00",
      end_date: "2025-03-30T20:00:00",
      all_day: 0,
    });
    const full = { ...form, description: "Text", location: "Heim", repetition: "FREQ=MONTHLY", from: "21:00", to: "07:30" };
    // An end before the start is sent as typed.
    expect(createEventRecord("club-1", full)).toMatchObject({
      description: "Text",
      location: "Heim",
      recurrence_rule: "FREQ=MONTHLY",
      start_date: "2025-03-30T21:00:00",
      end_date: "2025-03-30T07:30:00",
    });
  });

  test.each([
    ["Training", "2025-03-01", true],
    ["T", "2025-03-01", true],
    ["   ", "2025-03-01", false],
    ["", "2025-03-01", false],
    ["Training", "", false],
  ])("title %j and date %j: ready %s", (title, date, ready) => {
    expect(eventFormReady({ ...emptyEventForm(date), title })).toBe(ready);
  });
});

describe("editing", () => {
  test.each([
    ["with times", stored(), "20:00", { date: "2025-03-30", from: "18:30", to: "21:15" }],
    ["date alone", stored({ start_date: "2025-03-30", end_date: "2025-03-31" }), "22:00", { date: "2025-03-30", from: "18:00", to: "20:00" }],
    ["without end keeps the last Bis", stored({ end_date: null }), "22:00", { date: "2025-03-30", from: "18:30", to: "22:00" }],
  ])("fills the form from an event %s", (_what, event, previousTo, want) => {
    expect(editFormFrom(event, previousTo)).toMatchObject(want);
  });

  test("both forms offer every type from the one table; a stored unknown type is kept unless another is picked", () => {
    expect(EVENT_TYPES.map((o) => `${o.value}=${o.label}`)).toEqual([
      "general=Allgemein",
      "training=Training",
      "meeting=Sitzung",
      "competition=Wettkampf",
      "social=Gesellig",
      "assembly=Versammlung",
      "sports=Sport",
    ]);
    const event = stored({ event_type: "party" });
    const form = editFormFrom(event, "20:00");
    expect(labelIn(EVENT_TYPES, "assembly")).toBe("Versammlung");
    expect(labelIn(EVENT_TYPES, "party")).toBe("party");
    expect(choicesWith(EVENT_TYPES, form.eventType).map((o) => o.value).at(-1)).toBe("party");
    expect(choicesWith(EVENT_TYPES, "sports")).toBe(EVENT_TYPES);
    expect(updateEventData(event, form).event_type).toBe("party");
    expect(updateEventData(event, { ...form, eventType: "social" }).event_type).toBe("social");
  });

  test.each([
    ["18:00", "20:00", null],
    ["18:00", "18:00", null],
    ["18:00", "17:59", "Das Ende liegt vor dem Beginn"],
  ])("from %s to %s: problem %s", (from, to, problem) => {
    const form = { ...emptyEventForm("2026-12-18"), title: "Training", from, to };
    const found = eventFormProblem(form);
    if (problem === null) expect(found).toBeNull();
    else expect(found).toContain(problem);
    expect(eventFormReady(form)).toBe(problem === null);
  });

  // The back end leaves a field alone when it gets null, so a cleared field must go as "".
  test.each([
    ["kept", stored(), {}, { description: "Halle 2", location: "Sporthalle", recurrence_rule: "FREQ=WEEKLY" }],
    ["cleared", stored(), { description: "", location: "", repetition: "" }, { description: "", location: "", recurrence_rule: "" }],
    [
      "empty before and after",
      stored({ description: null, location: null, recurrence_rule: null }),
      {},
      { description: null, location: null, recurrence_rule: null },
    ],
  ])("optional fields %s", (_what, event, change, want) => {
    const form = { ...editFormFrom(event, "20:00"), ...change };
    expect(updateEventData(event, form)).toEqual({
      title: "Training",
      event_type: "competition",
      start_date: "2025-03-30T18:30:00",
      end_date: "2025-03-30T21:15:00",
      ...want,
    });
  });
});

describe("attendance", () => {
  test("two of five ticked send two records; unticking one later sends both again", () => {
    let marks = marksFrom([]);
    marks = toggleMark(toggleMark(marks, "m2"), "m4");
    expect(attendanceRecords(marks)).toEqual([
      { member_id: "m2", present: true },
      { member_id: "m4", present: true },
    ]);
    // As reloaded after saving, then changed.
    marks = toggleMark(marksFrom(attendanceRecords(marks)), "m4");
    expect(attendanceRecords(marks)).toEqual([
      { member_id: "m2", present: true },
      { member_id: "m4", present: false },
    ]);
    expect(attendanceRecords(toggleMark(marks, "m4"))).toContainEqual({ member_id: "m4", present: true });
  });
});

describe("attendance through the member picker", () => {
  test("chosen members are present, members chosen before and dropped stay recorded as absent", () => {
    const stored = marksFrom([
      { member_id: "a", present: true },
      { member_id: "b", present: false },
      { member_id: "c", present: true },
    ]);
    expect(presentIds(stored)).toEqual(["a", "c"]);
    const next = marksWithPresent(stored, ["c", "d"]);
    expect(attendanceRecords(next)).toEqual([
      { member_id: "a", present: false },
      { member_id: "b", present: false },
      { member_id: "c", present: true },
      { member_id: "d", present: true },
    ]);
    expect(attendanceRecords(marksWithPresent(new Map(), []))).toEqual([]);
  });
});
