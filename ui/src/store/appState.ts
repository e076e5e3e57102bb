import { setAppPreference } from "../api/settings";
import { applyTheme, type Theme } from "../lib/theme";
import { createStore, useStore } from "./createStore";

export interface AppState {
  currentClubId: string | null;
  currentClubName: string | null;
  isOnboarded: boolean;
  sidebarCollapsed: boolean;
  theme: Theme;
}

export const appState = createStore<AppState>({
  currentClubId: null,
  currentClubName: null,
  isOnboarded: false,
  sidebarCollapsed: false,
  theme: "system",
});

export function setCurrentClub(id: string, name: string): void {
  appState.set({ currentClubId: id, currentClubName: name });
}

/**
 * The user's own choice of club: worked on at once and kept for the next start. A failure to keep
 * it is not worth an interruption: the club is still switched, and the next start opens the first.
 */
export function chooseClub(id: string, name: string): void {
  setCurrentClub(id, name);
  setAppPreference("current_club_id", id).catch((e: unknown) => console.warn("set_app_preference:", e));
}

export function setOnboarded(flag: boolean): void {
  appState.set({ isOnboarded: flag });
}

export function toggleSidebar(): void {
  appState.set({ sidebarCollapsed: !appState.get().sidebarCollapsed });
}

/** Applies a theme; `keep` also stores it for the next start. Returns the store's promise. */
export function setTheme(theme: Theme, keep = false): Promise<unknown> {
  appState.set({ theme });
  applyTheme(theme);
  return keep ? setAppPreference("theme", theme) : Promise.resolve(null);
}

export function useAppState<T>(select: (s: AppState) => T): T {
  return useStore(appState, select);
}
