// Who writes, votes and comments: the club's board member from the settings unless the user
// picks someone else here, always through the shared member picker. Without a board member
// nobody is preselected: the user picks.
import { UserRound } from "lucide-react";
import { useState } from "react";
import { MemberPicker } from "../../components/member-picker";
import { pickerDetail, type PickedMember } from "../../components/memberPickerRows";
import { Button } from "../../components/ui/button";
import { InlineNotice } from "../../components/ui/notice";
import { memberName, type BoardMember } from "../../hooks/useBoardMember";
import type { Loaded } from "../../hooks/useLoad";

/**
 * The acting member with a button to choose another, or the picker when nobody is chosen yet.
 * `acting` is what the caller resolved: the picked member, else the board member, else null.
 */
export function ActingMemberField({
  clubId,
  acting,
  onPick,
  label,
  board,
}: {
  clubId: string;
  acting: PickedMember | null;
  onPick: (member: PickedMember) => void;
  /** "Absender" or "Abstimmen und kommentieren als" */
  label: string;
  board: Loaded<BoardMember>;
}) {
  const [choosing, setChoosing] = useState(false);
  const showPicker = choosing || acting === null;
  return (
    <div className="flex flex-col gap-2" data-testid="acting-member">
      <div className="flex flex-wrap items-center gap-2 text-sm">
        <span className="font-medium">{label}:</span>
        {acting ? (
          <>
            <UserRound className="h-4 w-4 text-muted-foreground" aria-hidden="true" />
            <span data-testid="acting-member-name">{memberName(acting)}</span>
            {pickerDetail(acting) && <span className="text-xs text-muted-foreground">{pickerDetail(acting)}</span>}
            {board.data?.member?.id === acting.id && <span className="text-xs text-muted-foreground">(Vorstandsmitglied aus den Einstellungen)</span>}
            {!choosing && (
              <Button type="button" size="sm" variant="outline" onClick={() => setChoosing(true)}>
                Ändern
              </Button>
            )}
          </>
        ) : (
          <span className="text-muted-foreground" data-testid="acting-member-name">
            noch niemand gewählt
          </span>
        )}
      </div>
      {board.error && <InlineNotice title="Das Vorstandsmitglied aus den Einstellungen konnte nicht geladen werden." error={board.error} />}
      {acting === null && board.data && (
        <p className="text-sm text-amber-700 dark:text-amber-400" role="note">
          {board.data.unusable
            ? "Das in den Einstellungen hinterlegte Vorstandsmitglied ist nicht mehr aktiv. Bitte wählen Sie ein Mitglied aus – oder legen Sie unter Einstellungen ein anderes fest."
            : "Bitte wählen Sie ein Mitglied aus. Tipp: Unter Einstellungen › Vorstandsmitglied legen Sie fest, wer hier vorausgewählt ist."}
        </p>
      )}
      {showPicker && (
        <MemberPicker
          clubId={clubId}
          mode="single"
          label={`${label}: Mitglied wählen`}
          value={acting ? [acting.id] : []}
          onChange={(_ids, members) => {
            if (members[0]) {
              onPick(members[0]);
              setChoosing(false);
            }
          }}
        />
      )}
      {choosing && acting && (
        <div>
          <Button type="button" size="sm" variant="ghost" onClick={() => setChoosing(false)}>
            Auswahl schließen
          </Button>
        </div>
      )}
    </div>
  );
}
