import { FileStack, FolderDown } from "lucide-react";
import { useMemo, useState } from "react";
import { exportCollectiveDonationReceiptPdf, exportCollectiveDonationReceipts, listCollectiveReceiptCandidates } from "../../api/donationReceipts";
import type { Member } from "../../api/members";
import { MemberPicker } from "../../components/member-picker";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/ui/card";
import { Field } from "../../components/ui/form";
import { Select } from "../../components/ui/select";
import { useAction } from "../../hooks/useAction";
import { useFileChoice } from "../../hooks/useFileChoice";
import { confirm } from "../../lib/bridge";
import { openFolderDialog, saveFileDialog } from "../../lib/dialogs";
import { errorBoxText } from "../../lib/errors";
import { formatEuro, todayIso } from "../../lib/format";
import { isCancelled, withProgress } from "../../store/progress";
import { recentYears } from "./donationLogic";

/** The card "Sammelbestätigung": one member's year, or every member with payments at once. */
export function CollectiveCard({ clubId, members, onIssued }: { clubId: string; members: readonly Member[]; onIssued: () => void }) {
  const years = useMemo(() => recentYears(todayIso()), []);
  const [year, setYear] = useState(years[1]);
  const [memberId, setMemberId] = useState("");
  const one = useAction(exportCollectiveDonationReceiptPdf, "export");
  // All at once in the program, with its progress; "Abbrechen" leaves no number and no file.
  const all = useAction(
    (club: string, y: number, folder: string) => withProgress((taskId) => exportCollectiveDonationReceipts(club, y, folder, taskId)),
    "export",
  );
  const choosePath = useFileChoice(saveFileDialog);
  const chooseFolder = useFileChoice(openFolderDialog);
  const candidates = useAction(listCollectiveReceiptCandidates, "load");

  const createOne = async () => {
    const m = members.find((x) => x.id === memberId);
    if (!m) return;
    const path = await choosePath({
      filters: [{ name: "PDF", extensions: ["pdf"] }],
      defaultPath: `sammelbestaetigung_${year}_${m.last_name}_${m.first_name}.pdf`,
    });
    if (!path) return;
    const r = await one.run(clubId, memberId, year, path);
    window.alert(r.ok ? `Sammelbestätigung ${r.value.number} wurde erstellt.` : errorBoxText("Fehler: ", r.error));
    if (r.ok) onIssued();
  };

  const createAll = async () => {
    const list = await candidates.run(clubId, year);
    if (!list.ok) {
      window.alert(errorBoxText("Fehler: ", list.error));
      return;
    }
    const targets = list.value;
    if (targets.length === 0) {
      window.alert(`Im Jahr ${year} hat kein Mitglied Zahlungen, die bestätigt werden können.`);
      return;
    }
    const total = targets.reduce((sum, t) => sum + t.total_amount, 0);
    const ok = await confirm(
      `${targets.length} Sammelbestätigungen für ${year} erstellen (zusammen ${formatEuro(total)})? ` +
        "Jede erhält eine neue Nummer und wird ins Register eingetragen; Mitglieder ohne Zahlungen werden übersprungen.",
    );
    if (!ok) return;
    const folder = await chooseFolder();
    if (!folder) return;
    const r = await all.run(clubId, year, folder);
    onIssued();
    if (!r.ok) {
      window.alert(
        isCancelled(r.error.message)
          ? "Die Sammelbestätigungen wurden nicht erstellt (abgebrochen). Es wurde keine Nummer vergeben."
          : errorBoxText("Die Sammelbestätigungen wurden nicht erstellt: ", r.error),
      );
      return;
    }
    const skipped = members.length - r.value.count;
    window.alert(
      `${r.value.count} Sammelbestätigungen für ${year} erstellt in ${folder}.` +
        (skipped > 0 ? ` ${skipped} Mitglieder ohne Zahlungen wurden übersprungen.` : ""),
    );
  };

  const busy = one.busy || candidates.busy || all.busy;
  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <FileStack className="h-5 w-5" aria-hidden="true" />
          Sammelbestätigung
        </CardTitle>
        <CardDescription>
          Alle bezahlten Mitgliedsbeiträge und die im Kassenbuch dem Mitglied zugeordneten Spenden eines Jahres, mit einer Liste
          auf der zweiten Seite.
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <Field label="Jahr" className="max-w-[10rem]">
          <Select value={String(year)} onChange={(e) => setYear(Number(e.target.value))} options={years.map((y) => ({ value: String(y), label: String(y) }))} />
        </Field>
        <div className="flex flex-col gap-1.5">
          <span className="text-sm font-medium">Mitglied</span>
          <MemberPicker
            clubId={clubId}
            mode="single"
            status="all"
            label="Mitglied für die Sammelbestätigung"
            value={memberId ? [memberId] : []}
            onChange={(ids) => setMemberId(ids[0] ?? "")}
          />
        </div>
        <div className="flex flex-wrap gap-2">
          <Button onClick={() => void createOne()} disabled={!memberId || busy}>
            <FileStack aria-hidden="true" /> Sammelbestätigung erstellen
          </Button>
          <Button variant="outline" onClick={() => void createAll()} disabled={busy}>
            <FolderDown aria-hidden="true" /> Für alle Mitglieder mit Zahlungen…
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
