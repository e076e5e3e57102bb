import { describe, expect, it } from "vitest";
import {
  attendanceSeries,
  categorySeries,
  eurLabel,
  feeStatusSeries,
  genderSeries,
  roleSeries,
  shortTitle,
  statusSeries,
} from "./chartSeries";
import type { FinanceStatistics, MemberStatistics } from "../../api/statistics";

const members = (over: Partial<MemberStatistics>): MemberStatistics => ({
  total: 0,
  active: 0,
  inactive: 0,
  exited: 0,
  by_gender: [],
  by_role: [],
  by_age_group: [],
  ...over,
});

const finance = (over: Partial<FinanceStatistics>): FinanceStatistics => ({
  total_income: 0,
  total_expense: 0,
  balance: 0,
  open_fees: 0,
  paid_fees: 0,
  by_category: [],
  ...over,
});

describe("statusSeries", () => {
  it.each<[Partial<MemberStatistics>, Array<[string, number]>]>([
    [{ active: 25, inactive: 3, exited: 2 }, [["Aktiv", 25], ["Inaktiv", 3], ["Ausgetreten", 2]]],
    [{ active: 4 }, [["Aktiv", 4]]],
    [{ inactive: 1, exited: 1 }, [["Inaktiv", 1], ["Ausgetreten", 1]]],
    [{}, []],
  ])("%j → %j", (stats, points) => {
    expect(statusSeries(members(stats)).map((p) => [p.name, p.value])).toEqual(points);
  });
  it("is empty before the figures arrive", () => {
    expect(statusSeries(null)).toEqual([]);
  });
});

describe("genderSeries and roleSeries", () => {
  it("label known values, keep the order returned and show unknown values raw", () => {
    const s = members({
      by_gender: [["female", 15], ["unbekannt", 2], ["male", 13], ["diverse", 1], ["x", 1]],
      by_role: [["member", 25], ["board", 1], ["honorary", 1], ["trainer", 2]],
    });
    expect(genderSeries(s)).toEqual([
      { name: "Weiblich", value: 15 },
      { name: "Nicht angegeben", value: 2 },
      { name: "Männlich", value: 13 },
      { name: "Divers", value: 1 },
      { name: "x", value: 1 },
    ]);
    expect(roleSeries(s).map((p) => p.name)).toEqual(["Mitglied", "Vorstand", "Ehrenmitglied", "trainer"]);
    expect(genderSeries(null)).toEqual([]);
    expect(roleSeries(members({}))).toEqual([]);
  });
});

describe("categorySeries", () => {
  it("shows positive nets as income and negative nets as expense, in euros", () => {
    const f = finance({
      by_category: [["Mitgliedsbeiträge", 720000], ["Miete", -70000], ["Ausgeglichen", 0], ["Cent", -1]],
    });
    expect(categorySeries(f)).toEqual([
      { name: "Mitgliedsbeiträge", einnahmen: 7200, ausgaben: 0 },
      { name: "Miete", einnahmen: 0, ausgaben: 700 },
      { name: "Ausgeglichen", einnahmen: 0, ausgaben: 0 },
      { name: "Cent", einnahmen: 0, ausgaben: 0.01 },
    ]);
    expect(categorySeries(finance({}))).toEqual([]);
    expect(categorySeries(null)).toEqual([]);
  });
});

describe("feeStatusSeries", () => {
  it.each<[Partial<FinanceStatistics> | null, Array<[string, number]>]>([
    [{ paid_fees: 96000, open_fees: 204000 }, [["Bezahlt", 960], ["Offen", 2040]]],
    [{ paid_fees: 12000 }, [["Bezahlt", 120]]],
    [{ open_fees: 1 }, [["Offen", 0.01]]],
    [{}, []],
    [null, []],
  ])("%j → %j", (stats, points) => {
    expect(feeStatusSeries(stats && finance(stats)).map((p) => [p.name, p.value])).toEqual(points);
  });
});

describe("shortTitle and attendanceSeries", () => {
  it.each([
    ["Sommerfest", "Sommerfest"],
    ["a".repeat(20), "a".repeat(20)],
    ["a".repeat(21), `${"a".repeat(18)}...`],
    ["Mitgliederversammlung 2026", "Mitgliederversamml..."],
    ["Jahreshauptversammlung", "Jahreshauptversamm..."],
    // characters, not code units
    ["⚽".repeat(20), "⚽".repeat(20)],
    ["😀".repeat(20), "😀".repeat(20)],
    ["😀".repeat(21), `${"😀".repeat(18)}...`],
  ])("%j → %j", (title, shown) => {
    expect(shortTitle(title)).toBe(shown);
  });

  it("one point per event with the shortened title and both counts", () => {
    const a = {
      total_events: 2,
      avg_attendance: 62.5,
      by_event: [
        { event_id: "e1", event_title: "Trainingsauftakt der Jugend", event_date: "2026-04-01", present_count: 5, total_members: 8 },
        { event_id: "e2", event_title: "Sommerfest", event_date: "2026-03-01", present_count: 0, total_members: 4 },
      ],
    };
    expect(attendanceSeries(a)).toEqual([
      { name: "Trainingsauftakt d...", anwesend: 5, gesamt: 8 },
      { name: "Sommerfest", anwesend: 0, gesamt: 4 },
    ]);
    expect(attendanceSeries(null)).toEqual([]);
  });
});

describe("eurLabel", () => {
  it.each([
    [120, "120,00\u00a0€"],
    [0.5, "0,50\u00a0€"],
    [2040, "2.040,00\u00a0€"],
    [3603.98, "3.603,98\u00a0€"],
    [541.5, "541,50\u00a0€"],
  ])("%d → %s", (value, text) => {
    expect(eurLabel(value)).toBe(text);
  });
});
