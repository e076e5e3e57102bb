import { AlertTriangle, CheckCircle, CreditCard, FileDown } from "lucide-react";
import { useMemo, useState } from "react";
import { listMemberFees, type MemberFee } from "../../api/fees";
import { listMembers } from "../../api/members";
import { generateSepaXml, type SepaExportResult } from "../../api/sepa";
import { getSetting, setSetting } from "../../api/settings";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { DataTable, type Column } from "../../components/ui/data-table";
import { CheckboxField, DateField, Field } from "../../components/ui/form";
import { IbanField } from "../../components/ui/iban-field";
import { Input } from "../../components/ui/input";
import { ErrorDetail, InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { saveFileDialog } from "../../lib/dialogs";
import { explainError, type ExplainedError } from "../../lib/errors";
import { formatEuro } from "../../lib/format";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { notify } from "../../store/notices";
import {
  CREDITOR_SETTING_KEY,
  allSelected,
  creditorSettingValue,
  debtorLabel,
  defaultCollectionDate,
  exportDisabled,
  exportSuccessText,
  openFees,
  parseCreditorSetting,
  selectionSummary,
  sepaFileName,
  type MemberName,
} from "./sepaLogic";

export default function SepaPage() {
  const title = useRouteTitle();
  const clubId = useAppState((s) => s.currentClubId);
  const fees = useLoad(clubId, async () => openFees(await listMemberFees(clubId!)), "list_member_fees");
  const members = useLoad(clubId, () => listMembers(clubId!), "list_members");
  const stored = useLoad(clubId, () => getSetting(clubId!, CREDITOR_SETTING_KEY), "get_setting");
  const remembered = useMemo(() => parseCreditorSetting(stored.data), [stored.data]);

  // null: not touched yet, so the remembered value (if any) shows.
  const [iban, setIban] = useState<string | null>(null);
  const [bic, setBic] = useState<string | null>(null);
  const [creditorId, setCreditorId] = useState<string | null>(null);
  const [remember, setRemember] = useState<boolean | null>(null);
  const [collectionDate, setCollectionDate] = useState(() => defaultCollectionDate());
  const [selection, setSelection] = useState<Set<string>>(new Set());
  const [result, setResult] = useState<SepaExportResult | null>(null);
  const [failure, setFailure] = useState<ExplainedError | null>(null);
  const exportXml = useAction(generateSepaXml, "export");

  const ibanText = iban ?? remembered?.iban ?? "";
  const bicText = bic ?? remembered?.bic ?? "";
  const creditorIdText = creditorId ?? remembered?.creditorId ?? "";
  const rememberChecked = remember ?? remembered !== null;

  const items = useMemo(() => fees.data ?? [], [fees.data]);
  const names = useMemo(() => {
    const map = new Map<string, MemberName>();
    for (const m of members.data ?? []) map.set(m.id, m);
    return map;
  }, [members.data]);
  const selected = items.filter((f) => selection.has(f.id));
  const everySelected = allSelected(items, selection);

  const runExport = async () => {
    const path = await saveFileDialog({
      filters: [{ name: "SEPA XML", extensions: ["xml"] }],
      defaultPath: sepaFileName(collectionDate),
    }).catch((e: unknown) => {
      setFailure(explainError(e, "export"));
      return null;
    });
    if (!path) return;
    setResult(null);
    setFailure(null);
    const r = await exportXml.run({
      club_id: clubId!,
      creditor_iban: ibanText,
      creditor_bic: bicText,
      creditor_id: creditorIdText,
      collection_date: collectionDate,
      fee_ids: selected.map((f) => f.id),
      output_path: path,
    });
    if (!r.ok) {
      setFailure(r.error);
      return;
    }
    setResult(r.value);
    // Kept only after a file the bank accepts was written; unticking forgets what was kept.
    const value = rememberChecked
      ? creditorSettingValue({ iban: ibanText, bic: bicText, creditorId: creditorIdText })
      : remembered !== null
        ? ""
        : null;
    if (value !== null) {
      try {
        await setSetting(clubId!, CREDITOR_SETTING_KEY, value);
        await stored.reload();
      } catch (e) {
        notify("Die Bankdaten des Vereins konnten nicht gemerkt werden.", explainError(e, "save"));
      }
    }
  };

  const columns: Array<Column<MemberFee>> = [
    {
      id: "member",
      header: "Mitglied",
      cell: (f) => debtorLabel(f.member_id, names),
      sortValue: (f) => debtorLabel(f.member_id, names),
    },
    { id: "amount", header: "Betrag", className: "text-right whitespace-nowrap tabular-nums", cell: (f) => formatEuro(f.amount) },
    { id: "due", header: "Fällig", className: "whitespace-nowrap", cell: (f) => f.due_date, sortValue: (f) => f.due_date },
  ];

  const passedOverLabel = (feeId: string, memberName: string) => {
    const fee = items.find((f) => f.id === feeId);
    if (fee && names.has(fee.member_id)) return debtorLabel(fee.member_id, names);
    return memberName || feeId;
  };

  return (
    <>
      <PageHeader title={title} />
      <div className="flex w-full max-w-[56rem] flex-col gap-6 p-6">
        {fees.error && <InlineNotice title="Die offenen Beiträge konnten nicht geladen werden." error={fees.error} />}
        {members.error && <InlineNotice title="Die Mitglieder konnten nicht geladen werden." error={members.error} />}
        <Card>
          <CardHeader>
            <CardTitle className="flex items-center gap-2">
              <CreditCard className="h-5 w-5" aria-hidden="true" />
              SEPA-Lastschrift Export
            </CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col gap-4">
            <div className="grid gap-4 md:grid-cols-2">
              <IbanField
                label="Gläubiger-IBAN *"
                placeholder="DE89 3704 0044 0532 0130 00"
                value={ibanText}
                onChange={setIban}
              />
              <Field label="BIC">
                <Input placeholder="COBADEFFXXX" value={bicText} onChange={(e) => setBic(e.target.value)} autoComplete="off" />
              </Field>
              <Field label="Gläubiger-ID *">
                <Input
                  placeholder="DE98ZZZ09999999999"
                  value={creditorIdText}
                  onChange={(e) => setCreditorId(e.target.value)}
                  autoComplete="off"
                />
              </Field>
              <Field label="Einzugsdatum *">
                <DateField value={collectionDate} onChange={setCollectionDate} />
              </Field>
            </div>
            <CheckboxField checked={rememberChecked} onChange={setRemember}>
              Für den nächsten Export merken
            </CheckboxField>
          </CardContent>
        </Card>

        {items.length > 0 && (
          <Card>
            <CardHeader className="flex-row items-center justify-between gap-3 space-y-0">
              <CardTitle>Offene Beiträge ({items.length})</CardTitle>
              <Button
                variant="outline"
                size="sm"
                onClick={() => setSelection(everySelected ? new Set() : new Set(items.map((f) => f.id)))}
              >
                {everySelected ? "Keine auswählen" : "Alle auswählen"}
              </Button>
            </CardHeader>
            <CardContent className="flex flex-col gap-4">
              <DataTable
                rows={items}
                columns={columns}
                rowId={(f) => f.id}
                selection={{ selected: selection, onChange: setSelection }}
                rowLabel={(f) => debtorLabel(f.member_id, names)}
                emptyText="Keine offenen Beiträge."
                className="max-h-[28rem]"
                data-testid="sepa-table"
              />
              <div className="flex flex-wrap items-center justify-between gap-3">
                <span className="text-sm text-muted-foreground" data-testid="sepa-summary">
                  {selectionSummary(items, selection)}
                </span>
                <Button
                  onClick={() => void runExport()}
                  disabled={exportDisabled({
                    busy: exportXml.busy,
                    selected: selected.length,
                    iban: ibanText,
                    creditorId: creditorIdText,
                  })}
                >
                  <FileDown /> {exportXml.busy ? "Wird exportiert..." : "SEPA-XML exportieren"}
                </Button>
              </div>
            </CardContent>
          </Card>
        )}

        {result && (
          <Card className="border-green-300 bg-green-50 dark:border-green-800 dark:bg-green-950/40" data-testid="sepa-success">
            <CardContent className="flex flex-col gap-3 pt-6">
              <div className="flex items-start gap-3">
                <CheckCircle className="mt-0.5 h-5 w-5 shrink-0 text-green-600" aria-hidden="true" />
                <div>
                  <p className="font-medium text-green-800 dark:text-green-300">Export erfolgreich!</p>
                  <p className="text-sm text-green-800 dark:text-green-300">{exportSuccessText(result)}</p>
                </div>
              </div>
            </CardContent>
          </Card>
        )}

        {result && (result.passed_over ?? []).length > 0 && (
          <Card className="border-amber-300 dark:border-amber-800" data-testid="sepa-passed-over">
            <CardHeader className="pb-3">
              <CardTitle className="flex items-center gap-2 text-base">
                <AlertTriangle className="h-4 w-4 text-amber-600" aria-hidden="true" />
                Nicht in der Datei ({result.passed_over.length})
              </CardTitle>
              <p className="text-sm text-muted-foreground">
                Diese Beiträge wurden übergangen. Bitte die Angaben der Mitglieder vor dem Einzugstermin prüfen.
              </p>
            </CardHeader>
            <CardContent>
              <ul className="flex flex-col divide-y text-sm">
                {result.passed_over.map((p, i) => (
                  <li key={`${p.fee_id}-${i}`} className="flex flex-wrap justify-between gap-x-4 gap-y-0.5 py-2">
                    <span className="font-medium">{passedOverLabel(p.fee_id, p.member_name)}</span>
                    <span className="text-muted-foreground">{p.reason}</span>
                  </li>
                ))}
              </ul>
            </CardContent>
          </Card>
        )}

        {failure && (
          <Card className="border-destructive/50 bg-destructive/5" data-testid="sepa-failure" role="alert">
            <CardContent className="flex items-start gap-3 pt-6 text-sm">
              <AlertTriangle className="mt-0.5 h-5 w-5 shrink-0 text-destructive" aria-hidden="true" />
              <div className="min-w-0 break-words text-destructive">
                <ErrorDetail error={failure} />
              </div>
            </CardContent>
          </Card>
        )}
      </div>
    </>
  );
}
