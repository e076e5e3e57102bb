// The chart series of the statistics screen, derived from the back end's figures. Amounts arrive
// in cents and are charted in euros.
import type { AttendanceStatistics, FinanceStatistics, MemberStatistics } from "../../api/statistics";
import { formatEuro } from "../../lib/format";
import { roleLabel } from "../../lib/labels";

export interface CountPoint {
  name: string;
  value: number;
}

export interface CategoryPoint {
  name: string;
  einnahmen: number;
  ausgaben: number;
}

export interface AttendancePoint {
  name: string;
  anwesend: number;
  gesamt: number;
}

/** The fixed series colours, in order. */
export const SERIES_COLORS = ["#2563eb", "#16a34a", "#eab308", "#ef4444", "#8b5cf6", "#f97316", "#06b6d4", "#ec4899"];

const GENDER_LABELS: Readonly<Record<string, string>> = {
  male: "Männlich",
  female: "Weiblich",
  diverse: "Divers",
  unbekannt: "Nicht angegeben",
};

export function genderLabel(value: string): string {
  return Object.prototype.hasOwnProperty.call(GENDER_LABELS, value) ? GENDER_LABELS[value] : value;
}

const pairs = (list: unknown): Array<[string, number]> =>
  Array.isArray(list) ? list.filter((p): p is [string, number] => Array.isArray(p) && p.length === 2) : [];

export function statusSeries(s: MemberStatistics | null): CountPoint[] {
  if (!s) return [];
  return [
    { name: "Aktiv", value: s.active },
    { name: "Inaktiv", value: s.inactive },
    { name: "Ausgetreten", value: s.exited },
  ].filter((p) => p.value !== 0);
}

export function genderSeries(s: MemberStatistics | null): CountPoint[] {
  return s ? pairs(s.by_gender).map(([g, n]) => ({ name: genderLabel(g), value: n })) : [];
}

export function roleSeries(s: MemberStatistics | null): CountPoint[] {
  return s ? pairs(s.by_role).map(([r, n]) => ({ name: roleLabel(r), value: n })) : [];
}

/** Positive nets are income, negative nets expense; both in euros. */
export function categorySeries(f: FinanceStatistics | null): CategoryPoint[] {
  if (!f) return [];
  return pairs(f.by_category).map(([name, net]) => ({
    name,
    einnahmen: net > 0 ? net / 100 : 0,
    ausgaben: net < 0 ? -net / 100 : 0,
  }));
}

export function feeStatusSeries(f: FinanceStatistics | null): CountPoint[] {
  if (!f) return [];
  return [
    { name: "Bezahlt", value: f.paid_fees / 100 },
    { name: "Offen", value: f.open_fees / 100 },
  ].filter((p) => p.value !== 0);
}

/** Titles longer than 20 characters: the first 18 and "...". */
export function shortTitle(title: string): string {
  const chars = Array.from(title);
  return chars.length > 20 ? `${chars.slice(0, 18).join("")}...` : title;
}

export function attendanceSeries(a: AttendanceStatistics | null): AttendancePoint[] {
  if (!a || !Array.isArray(a.by_event)) return [];
  return a.by_event.map((e) => ({ name: shortTitle(e.event_title), anwesend: e.present_count, gesamt: e.total_members }));
}

/** Euros as every amount of the program reads: "1.920,00 €" (the charts count in euros). */
export function eurLabel(value: number): string {
  return formatEuro(Math.round(value * 100));
}

/** A count or an axis value in German form: "2.040", "0,5". */
export function germanNumber(value: number): string {
  return Number.isFinite(value) ? value.toLocaleString("de-DE") : "–";
}
