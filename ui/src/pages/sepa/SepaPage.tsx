import { useEffect, useMemo, useState } from "react";
import { generateSepaXml, listSepaCandidates, listSepaFiles, proposeCollectionDate, type CollectionDateProposal, type SepaExportRequest, type SepaExportResult } from "../../api/sepa";
import { getSetting, setSetting } from "../../api/settings";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { saveFileDialog } from "../../lib/dialogs";
import { explainError, type ExplainedError } from "../../lib/errors";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { notify } from "../../store/notices";
import { withProgress } from "../../store/progress";
import { SepaFilesCard } from "./SepaFilesCard";
import { SepaItemsCard } from "./SepaItemsCard";
import { CreditorCard } from "./CreditorCard";
import { SepaFailureCard, SepaResultCards } from "./SepaResultCards";
import { CREDITOR_SETTING_KEY, creditorSettingValue, defaultCollectionDate, exportDisabled, nameLabel, parseCreditorSetting, repeatWarning, sepaFileName, splitCandidates } from "./sepaLogic";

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
  // The program reports how far the file has come; "Abbrechen" leaves no file and no record.
  const exportXml = useAction((request: SepaExportRequest) => withProgress((taskId) => generateSepaXml(request, taskId)), "export");
  const keepCreditor = useAction(setSetting, "save");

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
      const kept = await keepCreditor.run(clubId!, CREDITOR_SETTING_KEY, value);
      if (kept.ok) await stored.reload();
      else notify("Die Bankdaten des Vereins konnten nicht gemerkt werden.", kept.error);
    }
  };

  return (
    <>
      <PageHeader title={title} />
      <div className="flex w-full max-w-[56rem] flex-col gap-6 p-6">
        {candidates.error && <InlineNotice title="Die offenen Beiträge konnten nicht geladen werden." error={candidates.error} />}
        {files.error && <InlineNotice title="Die Lastschriftdateien konnten nicht geladen werden." error={files.error} />}
        <CreditorCard
          iban={ibanText}
          onIban={setIban}
          bic={bicText}
          onBic={setBic}
          creditorId={creditorIdText}
          onCreditorId={setCreditorId}
          collectionDate={collectionDate}
          onCollectionDate={(d) => {
            setDateTouched(true);
            setAutoReason(null);
            setCollectionDate(d);
          }}
          onProposedDate={setCollectionDate}
          autoReason={autoReason}
          proposal={proposal}
          remember={rememberChecked}
          onRemember={setRemember}
        />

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
        <SepaResultCards result={result} passedOverLabel={passedOverLabel} />

        {clubId && <SepaFilesCard clubId={clubId} files={files.data ?? []} onChanged={() => void Promise.all([candidates.reload(), files.reload()])} />}

        <SepaFailureCard failure={failure} />
      </div>
    </>
  );
}
