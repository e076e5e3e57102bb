import { FileDown, Receipt } from "lucide-react";
import { useState } from "react";
import { exportDonationReceiptPdf } from "../../api/donationReceipts";
import type { Member } from "../../api/members";
import { MemberPicker } from "../../components/member-picker";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { AmountField, CheckboxField, DateField, Field } from "../../components/ui/form";
import { useAction } from "../../hooks/useAction";
import { useFileChoice } from "../../hooks/useFileChoice";
import { saveFileDialog } from "../../lib/dialogs";
import { errorBoxText } from "../../lib/errors";
import { eurosToCents, todayIso } from "../../lib/format";
import { donorAddressLines, receiptFileName } from "./donationLogic";

/** One receipt for one amount: the card "Zuwendungsbestätigung erstellen". */
export function ReceiptForm({ clubId, members, onIssued }: { clubId: string; members: readonly Member[]; onIssued: () => void }) {
  const [memberId, setMemberId] = useState("");
  const [amount, setAmount] = useState("");
  const [donationDate, setDonationDate] = useState(() => todayIso());
  const [isMembershipFee, setIsMembershipFee] = useState(false);
  const [waivesExpenses, setWaivesExpenses] = useState(false);
  const write = useAction(exportDonationReceiptPdf, "export");
  const choosePath = useFileChoice(saveFileDialog);
  // The address box reads the full record; the picker offers active members only.
  const donor = members.find((m) => m.id === memberId && m.status === "active");

  const create = async () => {
    const cents = eurosToCents(amount);
    if (cents === null || cents <= 0) {
      window.alert("Bitte einen gültigen Betrag eingeben.");
      return;
    }
    const path = await choosePath({ filters: [{ name: "PDF", extensions: ["pdf"] }], defaultPath: receiptFileName(donationDate) });
    if (!path) return;
    const r = await write.run(clubId, memberId, cents, donationDate, isMembershipFee, waivesExpenses, path);
    window.alert(r.ok ? "Spendenquittung wurde erstellt!" : errorBoxText("Fehler: ", r.error));
    if (r.ok) onIssued();
  };

  return (
    <Card data-testid="receipt-form">
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <Receipt className="h-5 w-5" aria-hidden="true" />
          Zuwendungsbestätigung erstellen
        </CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <div className="flex flex-col gap-1.5">
          <span className="text-sm font-medium">Mitglied / Spender *</span>
          <MemberPicker clubId={clubId} mode="single" label="Mitglied / Spender" value={memberId ? [memberId] : []} onChange={(ids) => setMemberId(ids[0] ?? "")} />
        </div>
        {donor && (
          <div className="rounded-md bg-muted p-3 text-sm" data-testid="donor-address">
            {donorAddressLines(donor).map((line, i) => (
              <p key={i} className={i === 0 ? "font-medium" : "text-muted-foreground"}>
                {line}
              </p>
            ))}
          </div>
        )}
        <div className="grid gap-4 sm:grid-cols-2">
          <Field label="Betrag (EUR) *">
            <AmountField value={amount} onChange={setAmount} placeholder="0,00" />
          </Field>
          <Field label="Datum der Zuwendung *">
            <DateField value={donationDate} onChange={setDonationDate} max={todayIso()} />
          </Field>
        </div>
        <CheckboxField checked={isMembershipFee} onChange={setIsMembershipFee}>
          Es handelt sich um einen Mitgliedsbeitrag
        </CheckboxField>
        <CheckboxField checked={waivesExpenses} onChange={setWaivesExpenses}>
          Es handelt sich um den Verzicht auf Erstattung von Aufwendungen
        </CheckboxField>
        <Button
          className="w-full"
          onClick={() => void create()}
          disabled={!donor || amount.trim() === "" || donationDate === "" || write.busy}
        >
          <FileDown /> {write.busy ? "Wird erstellt..." : "Spendenquittung als PDF erstellen"}
        </Button>
      </CardContent>
    </Card>
  );
}
