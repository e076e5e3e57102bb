import { UserPlus } from "lucide-react";
import { useState } from "react";
import type { Group } from "../../api/groups";
import { addMembersToGroup } from "../../api/members";
import { MemberPicker } from "../../components/member-picker";
import { Button } from "../../components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../components/ui/dialog";
import { useAction } from "../../hooks/useAction";
import { errorBoxText } from "../../lib/errors";
import { inform } from "../../store/notices";

interface Props {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  group: Group;
  excludeIds: string[];
  onAdded: () => Promise<unknown>;
}

/** Picks active members not yet in the group and adds them; stays open for more. Each opening
 *  starts with nobody picked. */
export function AddMembersDialog(props: Props) {
  if (!props.open) return null;
  return <AddMembersBody {...props} />;
}

function AddMembersBody({ onOpenChange: setOpen, group: g, excludeIds: memberIds, onAdded }: Props) {
  const [picked, setPicked] = useState<string[]>([]);
  const add = useAction(addMembersToGroup, "groupMembership");

  const addPicked = async () => {
    const done = await add.run(picked, g.id);
    if (done.ok) {
      const r = done.value;
      inform(r.added === 1 ? "1 Mitglied hinzugefügt." : `${r.added} Mitglieder hinzugefügt.`);
      setPicked([]);
    } else {
      window.alert(errorBoxText("Fehler: ", done.error));
    }
    await onAdded();
  };

  return (
    <Dialog open onOpenChange={setOpen}>
      <DialogContent className="max-w-xl">
        <DialogHeader>
          <DialogTitle>Mitglied hinzufügen</DialogTitle>
          <DialogDescription>Aktive Mitglieder, die noch nicht in der Gruppe sind.</DialogDescription>
        </DialogHeader>
        <MemberPicker
          clubId={g.club_id}
          mode="multiple"
          value={picked}
          onChange={(ids) => setPicked(ids)}
          excludeIds={memberIds}
          label="Mitglieder für die Gruppe"
        />
        <DialogFooter>
          <Button variant="outline" onClick={() => setOpen(false)}>
            Schließen
          </Button>
          <Button disabled={picked.length === 0} onClick={() => void addPicked()}>
            <UserPlus aria-hidden="true" />
            {picked.length === 1 ? "1 Mitglied hinzufügen" : `${picked.length} Mitglieder hinzufügen`}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
