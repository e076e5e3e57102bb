import type { Theme } from "./theme";

/**
 * The club to work on at a start: the one the user chose last time when it still exists, else the
 * first by name (the list comes ordered by name). null when there is no club.
 */
export function pickStartClub<C extends { id: string }>(clubs: readonly C[], preferredId: string | null | undefined): C | null {
  if (clubs.length === 0) return null;
  return clubs.find((c) => c.id === preferredId) ?? clubs[0];
}

/** A stored theme text as a theme; anything unknown (or nothing) follows the system. */
export function storedTheme(value: string | null | undefined): Theme {
  return value === "light" || value === "dark" || value === "system" ? value : "system";
}

/** The name "Testdaten erstellen" gives the sample club. */
export const SAMPLE_CLUB_NAME = "TSV Musterstadt 1920 e.V.";
