import { AlertTriangle, CheckCircle, CreditCard } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import {
  generateSepaXml,
  listSepaCandidates,
  listSepaFiles,
  proposeCollectionDate,
  type CollectionDateProposal,
  type SepaExportResult,
} from "../../api/sepa";
import { getSetting, setSetting } from "../../api/settings";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { CheckboxField, DateField, Field } from "../../components/ui/form";
import { IbanField } from "../../components/ui/iban-field";
import { Input } from "../../components/ui/input";
import { ErrorDetail, InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { saveFileDialog } from "../../lib/dialogs";
import { explainError, type ExplainedError } from "../../lib/errors";
import { formatDate } from "../../lib/format";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { notify } from "../../store/notices";
import { SepaFilesCard } from "./SepaFilesCard";
import { SepaItemsCard } from "./SepaItemsCard";
import {
  CREDITOR_SETTING_KEY,
  creditorSettingValue,
  defaultCollectionDate,
  exportDisabled,
  exportSuccessText,
  nameLabel,
  parseCreditorSetting,
  repeatWarning,
  sepaFileName,
  splitCandidates,
} from "./sepaLogic";

export default function SepaPage() {
  const title = useRouteTitle();
  const clubId = useAppState((s) => s.currentClubId);
  const candidates = useLoad(clubId, () => listSepaCandidates(clubId!), "list_sepa_candidates");
  const files = useLoad(clubId, () => listSepaFiles(clubId!), "list_sepa_files");
  const stored = useLoad(clubId, () => getSetting(clubId!, CREDITOR_SETTING_KEY), "get_setting");
  const remembered = useMemo(() => parseCreditorSetting(stored.data), [stored.data]);

  // null: not touched yet, so the remembered value (if any) shows.
  const [iban, setIban] = useState<string | null>(null);
  const [bic, setBic] = useState<string | null>(null);
  const [creditorId, setCreditorId] = useState<string | null>(null);
  const [remember, setRemember] = useState<boolean | null>(null);
  const [collectionDate, setCollectionDate] = useState(() => defaultCollectionDate());
  const [proposal, setProposal] = useState<CollectionDateProposal | null>(null);
  // Until the treasurer picks a date, the proposed one is taken and the reason shown.
  const [dateTouched, setDateTouched] = useState(false);
  const [autoReason, setAutoReason] = useState<string | null>(null);
  const [selection, setSelection] = useState<Set<string>>(new Set());
  const [allowRepeat, setAllowRepeat] = useState(false);
  const [result, setResult] = useState<SepaExportResult | null>(null);
  const [failure, setFailure] = useState<ExplainedError | null>(null);
  const exportXml = useAction(generateSepaXml, "export");

  // The program knows the TARGET2 calendar: it checks every date typed and proposes a valid one.
  useEffect(() => {
    let current = true;
    proposeCollectionDate(collectionDate).then(
      (p) => {
        if (!current) return;
        setProposal(p);
        if (!dateTouched && p.date !== collectionDate) {
          setAutoReason(p.reason);
          setCollectionDate(p.date);
        }
      },
      () => current && setProposal(null),
    );
    return () => {
      current = false;
    };
  }, [collectionDate, dateTouched]);

  const ibanText = iban ?? remembered?.iban ?? "";
  const bicText = bic ?? remembered?.bic ?? "";
  const creditorIdText = creditorId ?? remembered?.creditorId ?? "";
  const rememberChecked = remember ?? remembered !== null;

  const items = useMemo(() => candidates.data ?? [], [candidates.data]);
  const { fresh, exported } = useMemo(() => splitCandidates(items), [items]);
  const selected = items.filter((c) => selection.has(c.id));
  const repeats = repeatWarning(selected) !== null;

  // Named as in the lists above; the result keeps the names of items the reload dropped.
  const [exportedNames, setExportedNames] = useState<Map<string, string>>(new Map());
  const passedOverLabel = (feeId: string, memberName: string) => exportedNames.get(feeId) ?? (memberName || feeId);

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
      fee_ids: selected.map((c) => c.id),
      output_path: path,
      allow_repeat: repeats && allowRepeat,
    });
    if (!r.ok) {
      setFailure(r.error);
      return;
    }
    setExportedNames(new Map(selected.map((c) => [c.id, nameLabel(c)])));
    setResult(r.value);
    setSelection(new Set());
    setAllowRepeat(false);
    await Promise.all([candidates.reload(), files.reload()]);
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

  return (
    <>
      <PageHeader title={title} />
      <div className="flex w-full max-w-[56rem] flex-col gap-6 p-6">
        {candidates.error && <InlineNotice title="Die offenen Beiträge konnten nicht geladen werden." error={candidates.error} />}
        {files.error && <InlineNotice title="Die Lastschriftdateien konnten nicht geladen werden." error={files.error} />}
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
                <DateField
                  value={collectionDate}
                  onChange={(d) => {
                    setDateTouched(true);
                    setAutoReason(null);
                    setCollectionDate(d);
                  }}
                />
              </Field>
            </div>
            {autoReason && (
              <p className="text-sm text-muted-foreground" data-testid="sepa-date-note">
                Einzugsdatum {formatDate(collectionDate)} vorgeschlagen. {autoReason}
              </p>
            )}
            {proposal?.reason && proposal.date !== collectionDate && (
              <div className="flex flex-wrap items-center gap-3 text-sm text-amber-700 dark:text-amber-400" data-testid="sepa-date-hint">
                <span>{proposal.reason}</span>
                <Button variant="outline" size="sm" onClick={() => setCollectionDate(proposal.date)}>
                  {formatDate(proposal.date)} übernehmen
                </Button>
              </div>
            )}
            <CheckboxField checked={rememberChecked} onChange={setRemember}>
              Für den nächsten Export merken
            </CheckboxField>
          </CardContent>
        </Card>

        {items.length > 0 && (
          <SepaItemsCard
            items={items}
            fresh={fresh}
            exported={exported}
            selection={selection}
            onSelection={setSelection}
            allowRepeat={allowRepeat}
            onAllowRepeat={setAllowRepeat}
            busy={exportXml.busy}
            onExport={() => void runExport()}
            exportDisabled={exportDisabled({
              busy: exportXml.busy,
              selected: selected.length,
              iban: ibanText,
              creditorId: creditorIdText,
              repeats,
              allowRepeat,
            })}
          />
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

        {clubId && <SepaFilesCard clubId={clubId} files={files.data ?? []} onChanged={() => void Promise.all([candidates.reload(), files.reload()])} />}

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
