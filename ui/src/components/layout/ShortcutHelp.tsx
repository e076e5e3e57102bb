import { Keyboard } from "lucide-react";
import { SHORTCUT_ROWS } from "./shortcuts";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../ui/dialog";

export function ShortcutHelp({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-md">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Keyboard className="h-5 w-5" aria-hidden="true" />
            Tastenkürzel
          </DialogTitle>
          <DialogDescription className="sr-only">Tastenkürzel</DialogDescription>
        </DialogHeader>
        <ul className="flex flex-col gap-2" data-testid="shortcut-list">
          {SHORTCUT_ROWS.map((row) => (
            <li key={row.keys} className="flex items-center justify-between gap-4 text-sm">
              <span>{row.description}</span>
              <kbd className="rounded border bg-muted px-2 py-0.5 font-mono text-xs">{row.keys}</kbd>
            </li>
          ))}
        </ul>
      </DialogContent>
    </Dialog>
  );
}
