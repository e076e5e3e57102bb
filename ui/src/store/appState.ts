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

export function setOnboarded(flag: boolean): void {
  appState.set({ isOnboarded: flag });
}

export function toggleSidebar(): void {
  appState.set({ sidebarCollapsed: !appState.get().sidebarCollapsed });
}

export function setTheme(theme: Theme): void {
  appState.set({ theme });
  applyTheme(theme);
}

export function useAppState<T>(select: (s: AppState) => T): T {
  return useStore(appState, select);
}
