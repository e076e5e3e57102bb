import { Database, Trash2 } from "lucide-react";
import { useState } from "react";
import { deleteSampleClub, seedTestData } from "../../api/backup";
import { ConfirmDialog } from "../../components/ui/confirm-dialog";
import { chooseCurrentClub } from "../../store/restart";
import { SAMPLE_CLUB_NAME } from "../../lib/startClub";
import { Button } from "../../components/ui/button";
import { useAction } from "../../hooks/useAction";
import { messageBox } from "../../lib/dialogs";
import { errorBoxText } from "../../lib/errors";
import { confirmDone } from "../../store/notices";
import { fetchClubs, useClubStore } from "../../store/clubStore";
import { SettingsCard } from "./SettingsCard";

export function SampleDataCard() {
  const seed = useAction(seedTestData, "save");
  const remove = useAction(deleteSampleClub, "delete");
  const [asking, setAsking] = useState<"create" | "delete" | null>(null);
  const sample = useClubStore((s) => s.clubs.find((c) => c.name === SAMPLE_CLUB_NAME));
  const create = async () => {
    const r = await seed.run();
    if (!r.ok) {
      await messageBox(errorBoxText("Fehler: ", r.error));
      return;
    }
    // The club worked on stays the current one; the sample club joins the club list.
    await fetchClubs();
    confirmDone(`${r.value}. Wechseln Sie über die Vereinsauswahl in der Seitenleiste zum Beispielverein.`);
  };
  const removeSample = async (id: string) => {
    const r = await remove.run(id);
    if (!r.ok) {
      await messageBox(errorBoxText("Fehler: ", r.error));
      return;
    }
    await chooseCurrentClub();
    confirmDone("Der Beispielverein wurde gelöscht.");
  };
  return (
    <SettingsCard
      title="Testdaten"
      icon={Database}
      description="Erstellen Sie einen Beispielverein mit 30 Mitgliedern, Gruppen, Terminen und Buchungen."
      testId="sample-data"
    >
      <div className="flex flex-wrap gap-2">
        <Button variant="outline" onClick={() => setAsking("create")} disabled={seed.busy || remove.busy}>
          Testdaten erstellen
        </Button>
        {sample && (
          <Button variant="outline" className="text-destructive" onClick={() => setAsking("delete")} disabled={seed.busy || remove.busy}>
            <Trash2 aria-hidden="true" />
            Beispielverein löschen
          </Button>
        )}
      </div>
      <ConfirmDialog
        open={asking === "create"}
        onOpenChange={(open) => !open && setAsking(null)}
        title="Beispielverein anlegen?"
        description={`Es wird ein eigener Beispielverein „${SAMPLE_CLUB_NAME}“ mit 30 erfundenen Mitgliedern, Gruppen, Terminen und Buchungen angelegt. Ihr eigener Verein und seine Daten bleiben unverändert, und Sie arbeiten weiter in ihm. Zum Beispielverein wechseln Sie über die Vereinsauswahl in der Seitenleiste; hier können Sie ihn später wieder löschen.`}
        confirmLabel="Beispielverein anlegen"
        onConfirm={() => void create()}
      />
      <ConfirmDialog
        open={asking === "delete" && !!sample}
        onOpenChange={(open) => !open && setAsking(null)}
        title="Beispielverein löschen?"
        description={`Der Beispielverein „${SAMPLE_CLUB_NAME}“ wird mit allen seinen Mitgliedern, Gruppen, Terminen, Beiträgen, Buchungen, Nachrichten und Dokumenten gelöscht. Andere Vereine bleiben unverändert. Dies kann nicht rückgängig gemacht werden.`}
        confirmLabel="Beispielverein löschen"
        variant="destructive"
        onConfirm={() => sample && void removeSample(sample.id)}
      />
    </SettingsCard>
  );
}
