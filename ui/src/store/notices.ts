import type { ExplainedError } from "../lib/errors";
import { createStore, useStore } from "./createStore";

// Failures that no dialog is open to show (a list that failed to load, a delete from a table
// row) appear as small notices in the corner until the user closes them.
export interface Notice {
  id: number;
  title: string;
  /** A failure; absent for a plain message ("3 Mitglieder geändert."). */
  error?: ExplainedError;
  /** One button in the notice, e.g. "Rückgängig"; the notice closes when it is pressed. */
  action?: { label: string; run: () => void };
  /** A confirmation ("Gespeichert."), which closes by itself after a few seconds. */
  done?: boolean;
}

const notices = createStore<{ list: Notice[] }>({ list: [] });
let nextId = 1;

/** Shows a notice; a notice equal to one still shown is not shown twice. */
export function notify(title: string, error: ExplainedError): void {
  const list = notices.get().list;
  if (list.some((n) => n.title === title && n.error?.message === error.message)) return;
  notices.set({ list: [...list, { id: nextId++, title, error }].slice(-4) });
}

/** How long a confirmation stays in the corner. */
export const CONFIRMATION_MS = 6000;

/** Confirms a finished action in the corner ("Vereinsprofil gespeichert."); closes by itself. */
export function confirmDone(title: string): void {
  const id = nextId++;
  const list = notices.get().list.filter((n) => !(n.done && n.title === title));
  notices.set({ list: [...list, { id, title, done: true }].slice(-4) });
  setTimeout(() => dismissNotice(id), CONFIRMATION_MS);
}

/** Shows a message that is no failure, with an optional button; replaces an earlier message
 * with a button, so that only the latest change offers "Rückgängig". */
export function inform(title: string, action?: Notice["action"]): number {
  const id = nextId++;
  const list = notices.get().list.filter((n) => n.error !== undefined || n.action === undefined);
  notices.set({ list: [...list, { id, title, action }].slice(-4) });
  return id;
}

export function dismissNotice(id: number): void {
  notices.set({ list: notices.get().list.filter((n) => n.id !== id) });
}

export function useNotices(): Notice[] {
  return useStore(notices, (s) => s.list);
}
