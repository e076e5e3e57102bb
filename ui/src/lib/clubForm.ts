import type { CreateClubDto } from "../api/clubs";

export interface ClubFormFields {
  name: string;
  clubType: string;
  street: string;
  zip: string;
  city: string;
  email: string;
  phone: string;
  foundedYear: string;
}

/** The year from the leading digits of the field ("1920" → 1920); null when there are none. */
export function leadingYear(text: string): number | null {
  const n = Number.parseInt(text.trim(), 10);
  return Number.isFinite(n) ? n : null;
}

/**
 * The record sent to create a club: the name trimmed, every other text as typed, and
 * optional fields the user left empty left out altogether.
 */
export function buildCreateClubDto(f: ClubFormFields): CreateClubDto {
  const dto: CreateClubDto = { name: f.name.trim(), club_type: f.clubType };
  if (f.street) dto.address_street = f.street;
  if (f.zip) dto.address_zip = f.zip;
  if (f.city) dto.address_city = f.city;
  if (f.email) dto.email = f.email;
  if (f.phone) dto.phone = f.phone;
  const year = f.foundedYear ? leadingYear(f.foundedYear) : null;
  if (year !== null) dto.founded_year = year;
  return dto;
}
