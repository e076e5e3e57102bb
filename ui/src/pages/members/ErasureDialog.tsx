import type { ReactNode } from "react";
import { ConfirmDialog } from "../../components/ui/confirm-dialog";

/**
 * Asks before a former member's personal data are erased, and says what stays and why: the
 * club's books must be kept for years (§ 147 AO), so the member's row stays as "Ehemaliges
 * Mitglied" with its fee items, payments and bookings.
 */
export function ErasureDialog({
  open,
  onOpenChange,
  title,
  description,
  onConfirm,
  warning,
}: {
  /** Shown first, e.g. the member's open fees with the offer to waive them. */
  warning?: ReactNode;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  description: string;
  onConfirm: () => void;
}) {
  return (
    <ConfirmDialog
      open={open}
      onOpenChange={onOpenChange}
      title={title}
      description={description}
      confirmLabel="Daten löschen"
      variant="destructive"
      onConfirm={onConfirm}
      content={
        <div className="flex flex-col gap-2 text-sm" data-testid="erasure-explanation">
          {warning}
          <p>
            <span className="font-medium">Gelöscht werden:</span> Vor- und Nachname (ersetzt durch „Ehemaliges Mitglied“ und die
            Mitgliedsnummer), E-Mail, Telefon, Geburtsdatum, Geschlecht, Anschrift, IBAN, BIC, SEPA-Mandat, Notizen, eigene
            Felder und die Gruppenzugehörigkeiten.
          </p>
          <p>
            <span className="font-medium">Erhalten bleiben:</span> Beiträge, Zahlungen, Kassenbuch, Anwesenheiten und
            Abstimmungen.
          </p>
          <p className="text-muted-foreground">
            Warum: Die Bücher des Vereins müssen aufbewahrt werden (§ 147 AO), und Summen und Statistiken sollen weiter stimmen.
            Diese Löschung kann nicht rückgängig gemacht werden.
          </p>
        </div>
      }
    />
  );
}
