import { describe, expect, it } from "vitest";
import { birthdayBadge, eventSubtitle, messageBadge } from "./dashboardRows";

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
    ["meeting", null, "Versammlung"],
    ["social", "", "Gesellig"],
    ["competition", undefined, "competition"],
    ["competition", "Stadion", "competition · Stadion"],
  ])("%s at %j → %s", (type, location, line) => {
    expect(eventSubtitle(type, location)).toBe(line);
  });
});
