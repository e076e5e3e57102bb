import { call, callList } from "./client";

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

export const listClubs = () => callList<Club>("list_clubs");
export const getClub = (id: string) => call<Club>("get_club", { id });
export const createClub = (club: CreateClubDto) => call<Club>("create_club", { club });
export const updateClub = (id: string, data: UpdateClubDto) => call<Club>("update_club", { id, data });
