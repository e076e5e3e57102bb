// Attendance marks of the event page: a map from member to present, rebuilt from the stored
// records and sent back whole, so that a member once marked keeps an explicit record.

export type Marks = ReadonlyMap<string, boolean>;

/** The marks as stored: one entry per attendance record. */
export function marksFrom(records: ReadonlyArray<{ member_id: string; present: boolean }>): Marks {
  return new Map(records.map((r) => [r.member_id, r.present]));
}

/** The marks with one member's mark flipped (an unmarked member becomes present). */
export function toggleMark(marks: Marks, memberId: string): Marks {
  const next = new Map(marks);
  next.set(memberId, !(marks.get(memberId) ?? false));
  return next;
}

/** The `records` of `record_attendance`: every marked member, never the unmarked ones. */
export function attendanceRecords(marks: Marks): Array<{ member_id: string; present: boolean }> {
  return [...marks].map(([member_id, present]) => ({ member_id, present }));
}

/** The members marked present. */
export function presentIds(marks: Marks): string[] {
  return [...marks].filter(([, present]) => present).map(([id]) => id);
}

/**
 * The marks after choosing `ids` as present in the member picker: those present, and every member
 * marked before but no longer chosen kept as absent, so the record says they were not there.
 */
export function marksWithPresent(marks: Marks, ids: readonly string[]): Marks {
  const next = new Map<string, boolean>();
  for (const id of marks.keys()) next.set(id, false);
  for (const id of ids) next.set(id, true);
  return next;
}
