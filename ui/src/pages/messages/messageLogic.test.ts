import { describe, expect, test } from "vitest";
import { composeRecord, defaultSenderId, listTypeLabel, pollResults, typeBadgeVariant, votesText, recipientsText } from "./messageLogic";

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

describe("sender", () => {
  const m = (id: string, role: string, status = "active") => ({ id, role, status });
  test.each([
    ["first office holder among the active", [m("a", "member"), m("b", "treasurer"), m("c", "board")], "b"],
    ["admin counts", [m("a", "honorary"), m("b", "admin")], "b"],
    ["an inactive board member does not", [m("a", "board", "inactive"), m("b", "member"), m("c", "board", "exited")], "b"],
    ["no office holder: first active member", [m("a", "member", "pending"), m("b", "honorary"), m("c", "member")], "b"],
    ["nobody active", [m("a", "board", "inactive")], ""],
    ["no members", [], ""],
  ])("%s", (_what, members, want) => {
    expect(defaultSenderId(members)).toBe(want);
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
  ])("%j → %s", (message, text) => {
    expect(recipientsText(message, groups)).toBe(text);
  });
});
