import type { BadgeVariant } from "../../components/ui/badge";
import { eventTypeLabel, messageTypeLabel } from "../../lib/labels";

export interface BadgeText {
  text: string;
  variant: BadgeVariant;
}

/** The badge of a coming birthday: today stands out, every other day is a plain hint. */
export function birthdayBadge(daysUntil: number): BadgeText {
  if (daysUntil === 0) return { text: "Heute!", variant: "success" };
  if (daysUntil === 1) return { text: "Morgen", variant: "outline" };
  return { text: `in ${daysUntil} Tagen`, variant: "outline" };
}

export function messageBadge(messageType: string): BadgeText {
  return { text: messageTypeLabel(messageType), variant: messageType === "urgent" ? "destructive" : "outline" };
}

/** The line under an event's title: its type and, when it has one, its place. */
export function eventSubtitle(eventType: string, location: string | null | undefined): string {
  const type = eventTypeLabel(eventType);
  return location ? `${type} · ${location}` : type;
}

/** How many coming birthdays the dashboard lists; a large club has thousands within 30 days. */
export const DASHBOARD_BIRTHDAYS = 10;

/** The first `limit` items and how many are left out. */
export function firstFew<T>(items: readonly T[], limit: number): { shown: T[]; rest: number } {
  return { shown: items.slice(0, limit), rest: Math.max(0, items.length - limit) };
}

/** The line under a shortened list, or null when nothing was left out. */
export function moreText(rest: number): string | null {
  return rest > 0 ? `… und ${rest.toLocaleString("de-DE")} weitere` : null;
}
