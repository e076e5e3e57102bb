import { describe, expect, it } from "vitest";
import { SHORTCUT_ROWS, isTypingTarget, shortcutAction, type KeyPress } from "./shortcuts";

const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  key,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  ...mods,
});

describe("shortcutAction", () => {
  it.each<[string, KeyPress, ReturnType<typeof shortcutAction>]>([
    ["Ctrl+1", press("1", { ctrlKey: true }), { kind: "go", path: "/" }],
    ["Ctrl+2", press("2", { ctrlKey: true }), { kind: "go", path: "/members" }],
    ["Ctrl+3", press("3", { ctrlKey: true }), { kind: "go", path: "/groups" }],
    ["Meta+3", press("3", { metaKey: true }), { kind: "go", path: "/groups" }],
    ["Ctrl+4", press("4", { ctrlKey: true }), { kind: "go", path: "/calendar" }],
    ["Ctrl+5", press("5", { ctrlKey: true }), { kind: "go", path: "/messages" }],
    ["Ctrl+6", press("6", { ctrlKey: true }), { kind: "go", path: "/finances" }],
    ["Ctrl+7", press("7", { ctrlKey: true }), { kind: "go", path: "/cashbook" }],
    ["Ctrl+8", press("8", { ctrlKey: true }), { kind: "go", path: "/documents" }],
    ["Ctrl+9", press("9", { ctrlKey: true }), { kind: "go", path: "/statistics" }],
    ["Ctrl+,", press(",", { ctrlKey: true }), { kind: "go", path: "/settings" }],
    ["Ctrl+?", press("?", { ctrlKey: true, shiftKey: true }), { kind: "toggleHelp" }],
    ["Ctrl+Shift+/", press("/", { ctrlKey: true, shiftKey: true }), { kind: "toggleHelp" }],
    ["Ctrl+/ without Shift", press("/", { ctrlKey: true }), null],
    ["3 alone", press("3"), null],
    ["Shift+3", press("3", { shiftKey: true }), null],
    ["? alone", press("?", { shiftKey: true }), null],
    ["Ctrl+0", press("0", { ctrlKey: true }), null],
    ["Ctrl+a", press("a", { ctrlKey: true }), null],
  ])("%s", (_name, keys, action) => {
    expect(shortcutAction(keys)).toEqual(action);
  });
});

describe("isTypingTarget", () => {
  it.each<[{ tagName?: string } | null, boolean]>([
    [{ tagName: "INPUT" }, true],
    [{ tagName: "input" }, true],
    [{ tagName: "TEXTAREA" }, true],
    [{ tagName: "SELECT" }, true],
    [{ tagName: "BUTTON" }, false],
    [{ tagName: "BODY" }, false],
    [{ tagName: "A" }, false],
    [null, false],
  ])("%j → %s", (element, typing) => {
    expect(isTypingTarget(element)).toBe(typing);
  });
});

it("lists every shortcut in its order", () => {
  expect(SHORTCUT_ROWS.map((r) => `${r.keys} ${r.description}`)).toEqual([
    "Ctrl+1 Dashboard",
    "Ctrl+2 Mitglieder",
    "Ctrl+3 Gruppen",
    "Ctrl+4 Kalender",
    "Ctrl+5 Nachrichten",
    "Ctrl+6 Beiträge",
    "Ctrl+7 Kassenbuch",
    "Ctrl+8 Dokumente",
    "Ctrl+9 Statistiken",
    "Ctrl+, Einstellungen",
    "Ctrl+? Tastenkürzel anzeigen",
    "Escape Dialog schließen",
  ]);
});
