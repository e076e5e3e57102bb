import { describe, expect, test } from "vitest";
import { EMPTY_POLL, composeRecord, listTypeLabel, pollProblem, pollRecord, pollResults, typeBadgeVariant, votesText, recipientsText } from "./messageLogic";

describe("poll shares", () => {
  test.each([
    [[3, 1], 4, [75, 25]],
    [[0, 0, 0], 0, [0, 0, 0]],
    [[], 0, []],
    [[1, 1, 1], 3, [33, 33, 33]],
    [[2, 1], 3, [67, 33]],
    [[0, 5], 5, [0, 100]],
  ])("votes %j: %i in all, %j percent", (votes, total, percents) => {
    const r = pollResults(votes);
    expect(r.total).toBe(total);
    expect(r.options.map((o) => o.percent)).toEqual(percents);
    expect(r.options.map((o) => o.votes)).toEqual(votes);
  });

  test("bars use the unrounded share", () => {
    expect(pollResults([1, 2]).options[0].share).toBeCloseTo(33.333, 3);
  });
});

describe("composing", () => {
  const form = {
    authorId: "m1",
    title: "  Sommerfest ",
    content: "\nZeile 1\nZeile 2\n ",
    messageType: "info",
    targetType: "all",
    groupId: "",
  };
  test.each([
    ["all members: no target id", {}, undefined],
    ["a board circle: no target id", { targetType: "role_board", groupId: "g1" }, undefined],
    ["a chosen group", { targetType: "group", groupId: "g1" }, "g1"],
    ["group without a choice", { targetType: "group" }, ""],
  ])("%s", (_what, change, targetId) => {
    const record = composeRecord("club-1", { ...form, ...change });
    expect(record).toMatchObject({
      club_id: "club-1",
      author_id: "m1",
      title: "Sommerfest",
      content: "Zeile 1\nZeile 2",
      message_type: "info",
    });
    expect("target_id" in record).toBe(targetId !== undefined);
    expect(record.target_id).toBe(targetId);
  });
});

test.each([
  ["urgent", "Dringend", "destructive"],
  ["info", "Information", "outline"],
  ["announcement", "Ankündigung", "outline"],
  ["rundbrief", "rundbrief", "outline"],
])("type %s: list label %s, badge %s", (type, label, variant) => {
  expect(listTypeLabel(type)).toBe(label);
  expect(typeBadgeVariant(type)).toBe(variant);
});

describe("votesText", () => {
  test.each([
    [0, "0 Stimmen"],
    [1, "1 Stimme"],
    [2, "2 Stimmen"],
    [1200, "1.200 Stimmen"],
  ])("%i → %s", (n, text) => {
    expect(votesText(n)).toBe(text);
  });
});

describe("recipientsText", () => {
  const groups = [{ id: "g1", name: "Jugend" }];
  test.each([
    [{ target_type: "all", target_id: null }, "Alle Mitglieder"],
    [{ target_type: "group", target_id: "g1" }, "Gruppe Jugend"],
    [{ target_type: "group", target_id: "weg" }, "eine gelöschte Gruppe"],
    [{ target_type: "role_board", target_id: null }, "Vorstand"],
    [{ target_type: "role_admin", target_id: null }, "Administratoren"],
  ])("%j → %s", (message, text) => {
    expect(recipientsText(message, groups)).toBe(text);
  });
});

describe("a new poll", () => {
  const today = "2026-12-15";
  const poll = (extra: Partial<typeof EMPTY_POLL>) => ({ ...EMPTY_POLL, question: "Wann?", options: ["Samstag", "Sonntag"], ...extra });
  test.each([
    ["the smallest valid poll", poll({}), null],
    ["closing today", poll({ closesAt: today }), null],
    ["no closing date", poll({ closesAt: "" }), null],
    ["the form as it opens", EMPTY_POLL, "Bitte geben Sie die Frage der Umfrage ein."],
    ["blank question", poll({ question: "  " }), "Bitte geben Sie die Frage der Umfrage ein."],
    ["one answer", poll({ options: ["Samstag"] }), "Eine Umfrage braucht mindestens zwei Antworten."],
    ["an empty answer", poll({ options: ["Samstag", " ", "Sonntag"] }), "Antwort 2 der Umfrage ist leer. Bitte füllen oder entfernen Sie sie."],
    ["the same answer twice", poll({ options: ["Ja", "Nein", " ja "] }), "Die Antwort „ja“ steht zweimal in der Umfrage."],
    ["umlauts in other case", poll({ options: ["Über", "ÜBER"] }), "Die Antwort „ÜBER“ steht zweimal in der Umfrage."],
    ["closing yesterday", poll({ closesAt: "2026-12-14" }), "Das Enddatum der Umfrage liegt in der Vergangenheit."],
  ])("%s", (_what, p, problem) => {
    expect(pollProblem(p, today)).toBe(problem);
  });

  test("the record is trimmed and leaves out an empty closing date", () => {
    expect(pollRecord(poll({ question: " Wann? ", options: [" Sa ", "So"], multipleChoice: true }))).toEqual({
      question: "Wann?",
      options: ["Sa", "So"],
      multiple_choice: true,
    });
    expect(pollRecord(poll({ closesAt: "2026-12-31" })).closes_at).toBe("2026-12-31");
  });
});
