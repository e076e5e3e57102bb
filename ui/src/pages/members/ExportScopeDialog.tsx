import { Button } from "../../components/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../components/ui/dialog";

/**
 * Before an export or the printed list: the members as shown (filter, search and sort of the
 * list) or all members of the club, by the user's choice.
 */
export function ExportScopeDialog({
  what,
  open,
  shown,
  total,
  filtered,
  onOpenChange,
  onChoose,
}: {
  what: string;
  open: boolean;
  shown: number;
  total: number;
  /** Whether a search or status filter narrows the list. */
  filtered: boolean;
  onOpenChange: (open: boolean) => void;
  onChoose: (shownOnly: boolean) => void;
}) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-md">
        <DialogHeader>
          <DialogTitle>Welche Mitglieder?</DialogTitle>
          <DialogDescription>
            {what}: die Liste so, wie sie angezeigt wird (mit Suche, Filter und Sortierung), oder alle Mitglieder nach Namen.
          </DialogDescription>
        </DialogHeader>
        <DialogFooter className="flex-col gap-2 sm:flex-col sm:space-x-0">
          <Button autoFocus onClick={() => onChoose(true)}>
            {filtered ? `Angezeigte Mitglieder (${shown} von ${total})` : `Angezeigte Liste (${shown})`}
          </Button>
          <Button variant="outline" onClick={() => onChoose(false)}>
            Alle Mitglieder ({total})
          </Button>
          <Button variant="ghost" onClick={() => onOpenChange(false)}>
            Abbrechen
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
