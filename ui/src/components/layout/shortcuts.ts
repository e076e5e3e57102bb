// Keyboard shortcuts of the working screens. "Ctrl" also means the Meta (Windows) key.
import { SHORTCUT_ROUTES } from "../../routes";

export interface ShortcutRow {
  keys: string;
  description: string;
}

const GO_TO = SHORTCUT_ROUTES;

/** The rows of the shortcut list, in the order shown. */
export const SHORTCUT_ROWS: ReadonlyArray<ShortcutRow> = [
  ...GO_TO.map((s) => ({ keys: `Ctrl+${s.key}`, description: s.description })),
  { keys: "Ctrl+?", description: "Tastenkürzel anzeigen" },
  { keys: "Escape", description: "Dialog schließen" },
];

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

export type ShortcutAction = { kind: "go"; path: string } | { kind: "toggleHelp" } | null;

/** What a key press asks for, regardless of focus (see isTypingTarget). */
export function shortcutAction(press: KeyPress): ShortcutAction {
  if (!press.ctrlKey && !press.metaKey) return null;
  const go = GO_TO.find((s) => s.key === press.key);
  if (go) return { kind: "go", path: go.path };
  if (press.key === "?" || (press.shiftKey && press.key === "/")) return { kind: "toggleHelp" };
  return null;
}

/** Key presses meant for a form field are left to the field. */
export function isTypingTarget(element: { tagName?: string } | null | undefined): boolean {
  const tag = element?.tagName?.toUpperCase();
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT";
}
