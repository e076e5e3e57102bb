import type { ExplainedError } from "../lib/errors";
import { createStore, useStore } from "./createStore";

// Failures that no dialog is open to show (a list that failed to load, a delete from a table
// row) appear as small notices in the corner until the user closes them.
export interface Notice {
  id: number;
  title: string;
  /** null for a confirmation ("Gespeichert."), which closes by itself after a few seconds. */
  error: ExplainedError | null;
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
  const list = notices.get().list.filter((n) => !(n.error === null && n.title === title));
  notices.set({ list: [...list, { id, title, error: null }].slice(-4) });
  setTimeout(() => dismissNotice(id), CONFIRMATION_MS);
}

export function dismissNotice(id: number): void {
  notices.set({ list: notices.get().list.filter((n) => n.id !== id) });
}

export function useNotices(): Notice[] {
  return useStore(notices, (s) => s.list);
}
