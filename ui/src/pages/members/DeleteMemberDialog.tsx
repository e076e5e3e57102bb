// Deleting a member. A member without fees or bookings is deleted after one question. For one
// with fees, receipts or bookings the dialog says what would be lost and offers what a club
// usually wants instead: the exit date, or erasing the personal data while the books stay.
// Deleting anyway needs the member's name typed.
import { useState } from "react";
import { getMemberDeleteImpact, type Member, type MemberDeleteImpact } from "../../api/members";
import { Button } from "../../components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../components/ui/dialog";
import { DateField, Field } from "../../components/ui/form";
import { Input } from "../../components/ui/input";
import { ErrorLine, InlineNotice } from "../../components/ui/notice";
import { Spinner } from "../../components/ui/spinner";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { todayIso } from "../../lib/format";
import { deleteQuestion, fullName } from "./memberLogic";

/** The sentences of what a delete would take along; empty when nothing. */
export function deleteLosses(d: MemberDeleteImpact): string[] {
  const out: string[] = [];
  if (d.fees > 0) {
    const fees = d.fees === 1 ? "1 Beitrag" : `${d.fees} Beiträge`;
    const paid = d.paid_fees > 0 ? `, davon ${d.paid_fees} bereits bezahlt (die Zahlungen gingen mit verloren und die Summen stimmten nicht mehr mit der Bank überein)` : "";
    out.push(`${fees} des Mitglieds würden gelöscht${paid}.`);
  }
  if (d.bookings > 0) {
    out.push(
      `${d.bookings === 1 ? "1 Kassenbuchung verweist" : `${d.bookings} Kassenbuchungen verweisen`} auf das Mitglied oder seine Beiträge; solange das so ist, kann es nicht gelöscht werden.`,
    );
  }
  if (d.other > 0) {
    out.push(
      `${d.other === 1 ? "1 weiterer Eintrag" : `${d.other} weitere Einträge`} (Gruppenleitung, Termine, Nachrichten, Kommentare oder Dokumente) nennen das Mitglied; solange das so ist, kann es nicht gelöscht werden.`,
    );
  }
  return out;
}

export function DeleteMemberDialog({
  member,
  onOpenChange,
  onDelete,
  onSetExit,
  onErase,
}: {
  member: Member | null;
  onOpenChange: (open: boolean) => void;
  /** Deletes; `confirmName` is the typed name when the member has paid fees. */
  onDelete: (m: Member, confirmName?: string) => Promise<void>;
  /** Sets status "Ausgetreten" with this exit date. */
  onSetExit: (m: Member, exitDate: string) => Promise<void>;
  /** Opens the erasure of the personal data (the member page). */
  onErase: (m: Member) => void;
}) {
  const open = member !== null;
  // The member stays shown while the dialog closes: unmounting an open dialog would leave the
  // page blocked by its modal layer.
  const [last, setLast] = useState(member);
  if (member !== null && member !== last) setLast(member);
  const impact = useLoad(member ? member.id : null, () => getMemberDeleteImpact(member!.id), "get_member_delete_impact");
  const [typed, setTyped] = useState("");
  const [exitDate, setExitDate] = useState(todayIso());
  const del = useAction((m: Member, name?: string) => onDelete(m, name), "deleteMember");
  const exit = useAction((m: Member, date: string) => onSetExit(m, date), "save");

  const close = () => {
    setTyped("");
    del.clearError();
    exit.clearError();
    onOpenChange(false);
  };
  const shown = member ?? last;
  if (!shown) return null;
  const name = fullName(shown);
  const d = impact.data;
  const losses = d ? deleteLosses(d) : [];
  const plain = d !== undefined && losses.length === 0;

  return (
    <Dialog open={open} onOpenChange={(o) => !o && close()}>
      <DialogContent className="max-w-xl">
        <DialogHeader>
          <DialogTitle>Mitglied löschen?</DialogTitle>
          <DialogDescription>
            {plain ? deleteQuestion(shown) : `Was beim Löschen von „${name}“ verloren ginge:`}
          </DialogDescription>
        </DialogHeader>
        {impact.loading && (
          <div className="flex justify-center p-2">
            <Spinner className="h-6 w-6" />
          </div>
        )}
        {impact.error && <InlineNotice title="Es konnte nicht geprüft werden, was mit dem Mitglied gelöscht würde." error={impact.error} />}
        {losses.length > 0 && (
          <div className="flex flex-col gap-3 text-sm" data-testid="delete-losses">
            <ul className="list-disc space-y-1 pl-5">
              {losses.map((l) => (
                <li key={l}>{l}</li>
              ))}
            </ul>
            <p className="font-medium">Meist passt eines davon besser:</p>
            <div className="flex flex-col gap-2 rounded-md border p-3">
              <p>
                <span className="font-medium">Austritt eintragen:</span> Das Mitglied bleibt mit allen Beiträgen erhalten und wird als
                ausgetreten geführt.
              </p>
              <div className="flex flex-wrap items-end gap-2">
                <Field label="Austrittsdatum" className="w-44">
                  <DateField value={exitDate} onChange={setExitDate} />
                </Field>
                <Button
                  variant="outline"
                  disabled={!exitDate || exit.busy}
                  onClick={() =>
                    void exit.run(shown, exitDate).then((r) => {
                      if (r.ok) close();
                    })
                  }
                >
                  Austritt eintragen
                </Button>
              </div>
              <ErrorLine error={exit.error} />
            </div>
            <div className="flex flex-col gap-2 rounded-md border p-3">
              <p>
                <span className="font-medium">Personenbezogene Daten löschen:</span> Name, Anschrift, Bankverbindung usw. werden
                gelöscht, Beiträge und Buchungen bleiben für die Bücher erhalten (nur für ausgetretene Mitglieder).
              </p>
              <div>
                <Button
                  variant="outline"
                  onClick={() => {
                    close();
                    onErase(shown);
                  }}
                >
                  Zu den Datenschutz-Werkzeugen
                </Button>
              </div>
            </div>
            <div className="flex flex-col gap-2 rounded-md border border-destructive/40 p-3">
              <p>
                <span className="font-medium">Trotzdem löschen:</span> Zur Bestätigung bitte den Namen „{name}“ eingeben.
              </p>
              <Field label="Name des Mitglieds">
                <Input value={typed} onChange={(e) => setTyped(e.target.value)} autoComplete="off" />
              </Field>
            </div>
          </div>
        )}
        <ErrorLine error={del.error} />
        <DialogFooter>
          <Button variant="outline" onClick={close}>
            Abbrechen
          </Button>
          {(plain || losses.length > 0) && (
            <Button
              variant="destructive"
              disabled={del.busy || (!plain && typed.trim() !== name)}
              onClick={() =>
                void del.run(shown, plain ? undefined : typed.trim()).then((r) => {
                  if (r.ok) close();
                })
              }
            >
              {plain ? "Löschen" : "Trotzdem löschen"}
            </Button>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
