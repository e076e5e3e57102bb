import { describe, expect, it } from "vitest";
import type { GroupMember } from "../../api/groups";
import type { Member } from "../../api/members";
import { GROUP_PALETTE, candidates, groupColor, groupFields, unusedColor } from "./groupLogic";

const m = (id: string, first: string, last: string, status = "active") => ({ id, first_name: first, last_name: last, status }) as Member;

describe("candidates of the add dialog", () => {
  const club = [m("1", "Max", "Muster"), m("2", "Anna", "Mustermann"), m("3", "Ina", "Aktiv", "inactive"), m("4", "Olaf", "Berg")];
  const inGroup = [{ id: "4" } as GroupMember];

  it.each<[string, string[]]>([
    ["", ["1", "2"]], // inactive and present members are not offered
    ["MUSTERM", ["2"]], // part of a last name, any case
    ["x m", ["1"]], // across first and last name
    ["berg", []], // already in the group
    ["ina", []], // inactive
  ])("search %j → %j", (search, ids) => {
    expect(candidates(club, inGroup, search).map((c) => c.id)).toEqual(ids);
  });
});

describe("group fields", () => {
  it.each<[string, string | null, string | null]>([
    ["", null, null], // a new group without description
    ["", "", null], // nothing there, nothing to clear
    ["U18", null, "U18"],
    ["U18", "Alt", "U18"],
    ["", "Ab 60", ""], // emptied: empty text, since null would leave "Ab 60" stored
  ])("description %j over stored %j is sent as %j", (typed, stored, sent) => {
    expect(groupFields("Jugend", typed, "#ff0000", stored).description).toBe(sent);
  });
  it("trims the name", () => {
    expect(groupFields("  Jugend ", "", "#ff0000")).toEqual({ name: "Jugend", description: null, color: "#ff0000" });
  });
  it("draws a group without colour in the default blue", () => {
    expect(groupColor(null)).toBe("#3b82f6");
    expect(groupColor("#112233")).toBe("#112233");
  });
});

describe("a new group's colour", () => {
  it.each<[Array<string | null>, string]>([
    [[], GROUP_PALETTE[0]],
    [[null], GROUP_PALETTE[1]], // no colour is drawn in the default blue
    [["#3B82F6", "#ef4444"], GROUP_PALETTE[2]], // any letter case
    [["#123456"], GROUP_PALETTE[0]], // own colours outside the palette take nothing
    [[...GROUP_PALETTE], GROUP_PALETTE[0]], // all used once: the first again
    [[...GROUP_PALETTE, GROUP_PALETTE[0]], GROUP_PALETTE[1]], // the least used
  ])("used %j → %s", (used, expected) => expect(unusedColor(used)).toBe(expected));
});
