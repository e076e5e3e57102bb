import { setCurrentClub, setOnboarded } from "./appState";
import { clubStore, fetchClubs } from "./clubStore";
import { explainError } from "../lib/errors";
import { notify } from "./notices";

/**
 * Chooses the current club anew from the stored clubs, as at a start: the first by name, or the
 * onboarding screen when there is none. Used after the whole database was replaced by a restore,
 * whose clubs may differ from the ones the interface was working on.
 */
export async function chooseCurrentClub(): Promise<void> {
  await fetchClubs();
  const { clubs, error } = clubStore.get();
  if (error) {
    console.error("list_clubs:", error);
    notify("Die Vereine konnten nicht neu geladen werden.", explainError(error, "load"));
    return;
  }
  if (clubs.length > 0) {
    setOnboarded(true);
    setCurrentClub(clubs[0].id, clubs[0].name);
  } else {
    setOnboarded(false);
  }
}
