// The board member the program acts as: the preselected sender of messages and the voter and
// commenter on the message page. Chosen with the shared member picker; stored as a club setting.
import { UserRound } from "lucide-react";
import { useState } from "react";
import { setSetting } from "../../api/settings";
import { MemberPicker } from "../../components/member-picker";
import { pickerDetail } from "../../components/memberPickerRows";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/ui/card";
import { ErrorLine, InlineNotice } from "../../components/ui/notice";
import { useAction } from "../../hooks/useAction";
import { confirmDone } from "../../store/notices";
import { BOARD_MEMBER_KEY, memberName, useBoardMember } from "../../hooks/useBoardMember";

export function BoardMemberCard({ clubId }: { clubId: string }) {
  const board = useBoardMember(clubId);
  const save = useAction((id: string) => setSetting(clubId, BOARD_MEMBER_KEY, id), "save");
  const [choosing, setChoosing] = useState(false);
  const current = board.data?.member ?? null;

  const choose = async (id: string) => {
    const r = await save.run(id);
    if (!r.ok) return;
    setChoosing(false);
    await board.reload();
    confirmDone(id === "" ? "Kein Vorstandsmitglied mehr vorausgewählt." : "Vorstandsmitglied gespeichert.");
  };

  return (
    <Card data-testid="board-member">
      <CardHeader>
        <CardTitle className="flex items-center gap-2 text-base">
          <UserRound className="h-5 w-5" aria-hidden="true" />
          Vorstandsmitglied
        </CardTitle>
        <CardDescription>
          Wer das Programm bedient: Dieses Mitglied ist als Absender neuer Nachrichten und beim Abstimmen und Kommentieren vorausgewählt.
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {board.error && <InlineNotice title="Das Vorstandsmitglied konnte nicht geladen werden." error={board.error} />}
        {board.data && (
          <div className="flex flex-wrap items-center gap-2 text-sm">
            {current ? (
              <>
                <span className="font-medium" data-testid="board-member-name">
                  {memberName(current)}
                </span>
                {pickerDetail(current) && <span className="text-xs text-muted-foreground">{pickerDetail(current)}</span>}
              </>
            ) : (
              <span className="text-muted-foreground" data-testid="board-member-name">
                {board.data.unusable
                  ? "Das hinterlegte Mitglied ist nicht mehr aktiv. Bitte wählen Sie ein anderes."
                  : "Noch keines festgelegt: Absender und Abstimmende werden jedes Mal gewählt."}
              </span>
            )}
            {!choosing && (
              <Button type="button" size="sm" variant="outline" onClick={() => setChoosing(true)}>
                {current ? "Ändern" : "Festlegen"}
              </Button>
            )}
            {board.data.id !== "" && !choosing && (
              <Button type="button" size="sm" variant="ghost" disabled={save.busy} onClick={() => void choose("")}>
                Entfernen
              </Button>
            )}
          </div>
        )}
        {choosing && (
          <>
            <MemberPicker
              clubId={clubId}
              mode="single"
              label="Vorstandsmitglied wählen"
              value={current ? [current.id] : []}
              onChange={(ids) => {
                if (ids[0]) void choose(ids[0]);
              }}
            />
            <div>
              <Button type="button" size="sm" variant="ghost" onClick={() => setChoosing(false)}>
                Abbrechen
              </Button>
            </div>
          </>
        )}
        <ErrorLine error={save.error} />
      </CardContent>
    </Card>
  );
}
