import * as api from "../api/clubs";
import type { Club, CreateClubDto, UpdateClubDto } from "../api/clubs";
import { errorText } from "../lib/bridge";
import { appState, setCurrentClub } from "./appState";
import { createStore, useStore } from "./createStore";

export type { Club, CreateClubDto, UpdateClubDto } from "../api/clubs";

interface ClubState {
  clubs: Club[];
  loading: boolean;
  error: string | null;
}

export const clubStore = createStore<ClubState>({ clubs: [], loading: false, error: null });

/** Loads the club list; a failure is kept as text in `error` and never thrown. */
export async function fetchClubs(): Promise<void> {
  clubStore.set({ loading: true, error: null });
  try {
    const clubs = await api.listClubs();
    clubStore.set({ clubs: Array.isArray(clubs) ? clubs : [], loading: false });
  } catch (e) {
    clubStore.set({ error: errorText(e), loading: false });
  }
}

export async function createClub(club: CreateClubDto): Promise<Club> {
  const created = await api.createClub(club);
  clubStore.set({ clubs: [...clubStore.get().clubs, created] });
  return created;
}

export async function updateClub(id: string, data: UpdateClubDto): Promise<Club> {
  const updated = await api.updateClub(id, data);
  clubStore.set({ clubs: clubStore.get().clubs.map((c) => (c.id === id ? updated : c)) });
  // The sidebar, the dashboard and the page titles show the new name at once.
  if (appState.get().currentClubId === id) setCurrentClub(id, updated.name);
  return updated;
}

export function useClubStore<T>(select: (s: ClubState) => T): T {
  return useStore(clubStore, select);
}
