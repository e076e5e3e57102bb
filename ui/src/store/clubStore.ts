import { errorText } from "../lib/bridge";
import { invokeCommand } from "../lib/commands";
import { createStore, useStore } from "./createStore";

export interface Club {
  id: string;
  name: string;
  club_type: string;
  address_street: string | null;
  address_zip: string | null;
  address_city: string | null;
  email: string | null;
  phone: string | null;
  website: string | null;
  founded_year: number | null;
  logo_path: string | null;
  created_at: string;
  updated_at: string;
}

export interface CreateClubDto {
  name: string;
  club_type: string;
  address_street?: string;
  address_zip?: string;
  address_city?: string;
  email?: string;
  phone?: string;
  website?: string;
  founded_year?: number;
}

export type UpdateClubDto = Partial<CreateClubDto>;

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
    const clubs = await invokeCommand<Club[]>("list_clubs");
    clubStore.set({ clubs: Array.isArray(clubs) ? clubs : [], loading: false });
  } catch (e) {
    clubStore.set({ error: errorText(e), loading: false });
  }
}

export async function createClub(club: CreateClubDto): Promise<Club> {
  const created = await invokeCommand<Club>("create_club", { club });
  clubStore.set({ clubs: [...clubStore.get().clubs, created] });
  return created;
}

export async function updateClub(id: string, data: UpdateClubDto): Promise<Club> {
  const updated = await invokeCommand<Club>("update_club", { id, data });
  clubStore.set({ clubs: clubStore.get().clubs.map((c) => (c.id === id ? updated : c)) });
  return updated;
}

export function useClubStore<T>(select: (s: ClubState) => T): T {
  return useStore(clubStore, select);
}
