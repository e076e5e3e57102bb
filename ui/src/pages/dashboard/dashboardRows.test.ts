import { describe, expect, it } from "vitest";
import { DASHBOARD_BIRTHDAYS, birthdayBadge, eventSubtitle, firstFew, messageBadge, moreText } from "./dashboardRows";

describe("birthdayBadge", () => {
  it.each([
    [0, "Heute!", "success"],
    [1, "Morgen", "outline"],
    [2, "in 2 Tagen", "outline"],
    [3, "in 3 Tagen", "outline"],
    [30, "in 30 Tagen", "outline"],
  ])("%i days → %s (%s)", (days, text, variant) => {
    expect(birthdayBadge(days)).toEqual({ text, variant });
  });
});

describe("messageBadge", () => {
  it.each([
    ["urgent", "Dringend", "destructive"],
    ["announcement", "Ankündigung", "outline"],
    ["info", "Info", "outline"],
    ["poll", "poll", "outline"],
  ])("%s → %s (%s)", (type, text, variant) => {
    expect(messageBadge(type)).toEqual({ text, variant });
  });
});

describe("eventSubtitle", () => {
  it.each<[string, string | null | undefined, string]>([
    ["training", "Sporthalle", "Training · Sporthalle"],
    ["meeting", null, "Sitzung"],
    ["social", "", "Gesellig"],
    ["competition", undefined, "Wettkampf"],
    ["competition", "Stadion", "Wettkampf · Stadion"],
  ])("%s at %j → %s", (type, location, line) => {
    expect(eventSubtitle(type, location)).toBe(line);
  });
});

describe("firstFew and moreText", () => {
  const list = (n: number) => Array.from({ length: n }, (_, i) => i);
  it.each([
    [0, 0, 0],
    [1, 1, 0],
    [DASHBOARD_BIRTHDAYS, DASHBOARD_BIRTHDAYS, 0],
    [DASHBOARD_BIRTHDAYS + 1, DASHBOARD_BIRTHDAYS, 1],
    [6699, DASHBOARD_BIRTHDAYS, 6699 - DASHBOARD_BIRTHDAYS],
  ])("%i items → %i shown, %i left out", (n, shown, rest) => {
    const few = firstFew(list(n), DASHBOARD_BIRTHDAYS);
    expect(few.shown).toEqual(list(shown));
    expect(few.rest).toBe(rest);
  });

  it.each<[number, string | null]>([
    [0, null],
    [1, "… und 1 weitere"],
    [999, "… und 999 weitere"],
    [6689, "… und 6.689 weitere"],
  ])("%i left out → %s", (rest, text) => {
    expect(moreText(rest)).toBe(text);
  });
});
