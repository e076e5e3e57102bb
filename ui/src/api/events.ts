import { call, callList } from "./client";

export interface Event {
  id: string;
  club_id: string;
  title: string;
  description: string | null;
  event_type: string;
  location: string | null;
  start_date: string;
  end_date: string | null;
  all_day: number;
  recurrence_rule: string | null;
  group_id: string | null;
  created_by: string | null;
  cancelled: number;
  cancel_reason: string | null;
  created_at: string;
  updated_at: string;
}

export interface CreateEventDto {
  club_id: string;
  title: string;
  start_date: string;
  description?: string;
  event_type?: string;
  location?: string;
  end_date?: string;
  all_day?: number;
  recurrence_rule?: string;
  group_id?: string;
  created_by?: string;
}

/** Every field optional; an absent or null field is left unchanged. */
export type UpdateEventDto = { [K in keyof Omit<CreateEventDto, "club_id" | "created_by">]?: CreateEventDto[K] | null };

export interface DateRange {
  from: string;
  to: string;
}

export type EventResponseValue = "accepted" | "declined" | "tentative";

export interface EventResponse {
  id: string;
  event_id: string;
  member_id: string;
  member_name: string;
  response: string;
  responded_at: string;
}

export interface AttendanceRecord {
  member_id: string;
  present: boolean;
}

export interface AttendanceEntry {
  id: string;
  event_id: string;
  member_id: string;
  member_name: string;
  present: boolean;
  checked_at: string;
}

export interface EventAttendance {
  event_id: string;
  event_title: string;
  event_date: string;
  total_members: number;
  present_count: number;
}

export interface AttendanceStatistics {
  total_events: number;
  avg_attendance: number;
  by_event: EventAttendance[];
}

export interface UpcomingEvent {
  id: string;
  title: string;
  start_date: string;
  event_type: string;
  location: string | null;
}

export const createEvent = (event: CreateEventDto) => call<Event>("create_event", { event });
export const listEvents = (clubId: string, range: DateRange) => callList<Event>("list_events", { clubId, range });
export const getEvent = (eventId: string) => call<Event>("get_event", { eventId });
export const updateEvent = (id: string, data: UpdateEventDto) => call<Event>("update_event", { id, data });
export const cancelEvent = (id: string, reason: string | null) => call<null>("cancel_event", { id, reason });
export const deleteEvent = (id: string) => call<null>("delete_event", { id });
export const respondToEvent = (eventId: string, memberId: string, response: EventResponseValue) =>
  call<null>("respond_to_event", { eventId, memberId, response });
export const recordAttendance = (eventId: string, records: AttendanceRecord[]) =>
  call<null>("record_attendance", { eventId, records });
export const getEventResponses = (eventId: string) => callList<EventResponse>("get_event_responses", { eventId });
export const getEventAttendance = (eventId: string) => callList<AttendanceEntry>("get_event_attendance", { eventId });
export const getAttendanceStatistics = (clubId: string) =>
  call<AttendanceStatistics>("get_attendance_statistics", { clubId });
/** Repeating events that begin on or before `until` (a date or date-time text), for every later date. */
export const listRepeatingEvents = (clubId: string, until: string) =>
  callList<Event>("list_repeating_events", { clubId, until });
export const getUpcomingEvents = (clubId: string, limit: number | null = 5) =>
  callList<UpcomingEvent>("get_upcoming_events", { clubId, limit });
