import { FileDown, Receipt } from "lucide-react";
import { useMemo, useState } from "react";
import { listMembers } from "../../api/members";
import { exportDonationReceiptPdf } from "../../api/reports";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { AmountField, CheckboxField, DateField, Field } from "../../components/ui/form";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { Select } from "../../components/ui/select";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { saveFileDialog } from "../../lib/dialogs";
import { errorBoxText, explainError } from "../../lib/errors";
import { eurosToCents, todayIso } from "../../lib/format";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { donorAddressLines, donorOptions, receiptFileName } from "./donationLogic";

export default function DonationReceiptsPage() {
  const title = useRouteTitle();
  const clubId = useAppState((s) => s.currentClubId);
  const members = useLoad(clubId, () => listMembers(clubId!), "list_members");
  const options = useMemo(() => donorOptions(members.data ?? []), [members.data]);

  const [memberId, setMemberId] = useState("");
  const [amount, setAmount] = useState("");
  const [donationDate, setDonationDate] = useState(() => todayIso());
  const [isMembershipFee, setIsMembershipFee] = useState(false);
  const write = useAction(exportDonationReceiptPdf, "export");

  const donor = (members.data ?? []).find((m) => m.id === memberId && m.status === "active");

  const create = async () => {
    const cents = eurosToCents(amount);
    if (cents === null || cents <= 0) {
      window.alert("Bitte einen gültigen Betrag eingeben.");
      return;
    }
    let path: string | null;
    try {
      path = await saveFileDialog({ filters: [{ name: "PDF", extensions: ["pdf"] }], defaultPath: receiptFileName(donationDate) });
    } catch (e) {
      window.alert(errorBoxText("Fehler: ", explainError(e, "export")));
      return;
    }
    if (!path) return;
    const r = await write.run(clubId!, memberId, cents, donationDate, isMembershipFee, path);
    window.alert(r.ok ? "Spendenquittung wurde erstellt!" : errorBoxText("Fehler: ", r.error));
  };

  return (
    <>
      <PageHeader title={title} />
      <div className="flex w-full max-w-[42rem] flex-col gap-6 p-6">
        {members.error && <InlineNotice title="Die Mitglieder konnten nicht geladen werden." error={members.error} />}
        <Card>
          <CardHeader>
            <CardTitle className="flex items-center gap-2">
              <Receipt className="h-5 w-5" aria-hidden="true" />
              Zuwendungsbestätigung erstellen
            </CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-4">
            <Field label="Mitglied / Spender *">
              <Select value={memberId} onChange={(e) => setMemberId(e.target.value)}>
                <option value="">Mitglied auswählen...</option>
                {options.map((o) => (
                  <option key={o.id} value={o.id}>
                    {o.label}
                  </option>
                ))}
              </Select>
            </Field>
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
                <DateField value={donationDate} onChange={setDonationDate} />
              </Field>
            </div>
            <CheckboxField checked={isMembershipFee} onChange={setIsMembershipFee}>
              Es handelt sich um einen Mitgliedsbeitrag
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
      </div>
    </>
  );
}
