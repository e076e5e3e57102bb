// "Kontoauszug importieren": pick a camt.053 / MT940 file (or a ZIP of them), check the proposals,
// assign what the program could not, and book after a question that says what will happen.
import { FileUp } from "lucide-react";
import { useState } from "react";
import { importBankStatement, previewBankStatement, type BankCashbookCategories, type BankDecision, type BankStatementPreview } from "../../api/bankStatements";
import { Button } from "../../components/ui/button";
import { CheckboxField, FormDialog } from "../../components/ui/form";
import { useAction } from "../../hooks/useAction";
import { confirm } from "../../lib/bridge";
import { openFileDialog } from "../../lib/dialogs";
import { formatDate } from "../../lib/format";
import { BankEntriesTable } from "./BankEntriesTable";
import { EntryAssignment } from "./EntryAssignment";
import { bookingQuestion, decisionsOf, initialChoices, resultText, type Choices } from "./bankStatementLogic";
import { formatIban } from "../../lib/iban";
import { CashbookCategoryChoice, DEFAULT_CASHBOOK_CATEGORIES } from "./CashbookCategoryChoice";
import { withProgress } from "../../store/progress";

export const STATEMENT_FILTERS = [{ name: "Kontoauszug (camt.053, MT940, ZIP)", extensions: ["xml", "sta", "mt940", "txt", "zip"] }];

export function BankStatementDialog({
  clubId,
  onClose,
  onDone,
}: {
  clubId: string;
  onClose: () => void;
  onDone: (message: string) => void;
}) {
  const [path, setPath] = useState<string | null>(null);
  const [preview, setPreview] = useState<BankStatementPreview | null>(null);
  const [choices, setChoices] = useState<Choices>({});
  const [focused, setFocused] = useState<string | null>(null);
  const [cashbook, setCashbook] = useState(true);
  const [categories, setCategories] = useState(DEFAULT_CASHBOOK_CATEGORIES);
  const read = useAction(previewBankStatement, "load");
  // Booked in one go with its progress shown; "Abbrechen" books nothing.
  const book = useAction(
    (club: string, file: string, chosen: BankDecision[], inCashbook: boolean, names?: BankCashbookCategories) =>
      withProgress((taskId) => importBankStatement(club, file, chosen, inCashbook, names, taskId)),
    "save",
  );

  const pick = async () => {
    const chosen = await openFileDialog({ filters: STATEMENT_FILTERS });
    if (!chosen) return;
    setPath(chosen);
    setPreview(null);
    const r = await read.run(clubId, chosen);
    if (!r.ok) return;
    setPreview(r.value);
    setChoices(initialChoices(r.value.entries));
    setFocused(r.value.entries.find((e) => e.kind === "unmatched" || e.kind === "transfer")?.key ?? null);
  };

  const entries = preview?.entries ?? [];
  const decisions = decisionsOf(entries, choices);
  const focusedEntry = entries.find((e) => e.key === focused) ?? null;

  const submit = async () => {
    if (!path || !preview) return;
    if (!(await confirm(bookingQuestion(entries, choices, cashbook)))) return;
    const r = await book.run(clubId, path, decisions, cashbook, cashbook ? categories : undefined);
    if (r.ok) onDone(resultText(r.value));
  };

  const toggle = (checked: Set<string>) => {
    const next: Choices = {};
    for (const [key, c] of Object.entries(choices)) next[key] = { ...c, checked: checked.has(key) };
    setChoices(next);
  };

  return (
    <FormDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title="Kontoauszug importieren"
      description="Zahlungseingänge und Rücklastschriften den offenen Beiträgen zuordnen und buchen."
      error={read.error ?? book.error}
      busy={book.busy}
      submitLabel="Buchen"
      busyLabel="Wird gebucht..."
      submitDisabled={!preview || decisions.length === 0}
      onSubmit={() => void submit()}
      className="max-w-5xl"
    >
      <div className="flex flex-wrap items-center gap-3">
        <Button variant="outline" onClick={() => void pick()} disabled={read.busy}>
          <FileUp /> {read.busy ? "Wird gelesen..." : "Datei wählen..."}
        </Button>
        {path && <span className="min-w-0 truncate text-sm text-muted-foreground">{path}</span>}
      </div>
      {preview && (
        <>
          <ul className="text-sm" data-testid="bank-statements-read">
            {preview.statements.map((s, i) => (
              <li key={i}>
                Konto {formatIban(s.account_iban)}, {formatDate(s.period_from)} bis {formatDate(s.period_to)}: {s.entry_count} Buchungen
              </li>
            ))}
          </ul>
          <p className="text-sm">
            {preview.certain_count} sichere Vorschläge sind angehakt
            {preview.imported_count > 0 && `, ${preview.imported_count} Einträge wurden bereits eingelesen`}.
          </p>
          <BankEntriesTable entries={entries} choices={choices} onToggle={toggle} onFocus={setFocused} />
          {focusedEntry && choices[focusedEntry.key] && (
            <EntryAssignment
              key={focusedEntry.key}
              clubId={clubId}
              entry={focusedEntry}
              choice={choices[focusedEntry.key]}
              onChange={(next) => setChoices({ ...choices, [focusedEntry.key]: next })}
            />
          )}
          <CheckboxField checked={cashbook} onChange={setCashbook}>
            auch ins Kassenbuch
          </CheckboxField>
          {cashbook && <CashbookCategoryChoice value={categories} onChange={setCategories} />}
        </>
      )}
    </FormDialog>
  );
}
