import { appState, setCurrentClub, setOnboarded } from "./appState";
import { pickStartClub } from "../lib/startClub";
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
  // The club worked on so far when the restored data still has it, else the first by name.
  const start = pickStartClub(clubs, appState.get().currentClubId);
  if (start) {
    setOnboarded(true);
    setCurrentClub(start.id, start.name);
  } else {
    setOnboarded(false);
  }
}
