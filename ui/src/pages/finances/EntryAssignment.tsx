// The assignment of one chosen entry: the member (proposed, guessed or picked) and which of
// their open items it pays, or, for money going out, which items it returns.
import { queryMemberFees } from "../../api/fees";
import type { BankEntryProposal } from "../../api/bankStatements";
import { MemberPicker } from "../../components/member-picker";
import { CheckboxField } from "../../components/ui/form";
import { InlineNotice } from "../../components/ui/notice";
import { useLoad } from "../../hooks/useLoad";
import { formatDate, formatEuro } from "../../lib/format";
import { openItemsOf, type EntryChoice } from "./bankStatementLogic";

export function EntryAssignment({
  clubId,
  entry,
  choice,
  onChange,
}: {
  clubId: string;
  entry: BankEntryProposal;
  choice: EntryChoice;
  onChange: (next: EntryChoice) => void;
}) {
  // The proposal carries the open items of its own member; another member's come from the list.
  const own = choice.memberId !== null && choice.memberId === entry.member_id;
  const loaded = useLoad(
    choice.memberId && !own ? `${clubId}:${choice.memberId}` : null,
    () => queryMemberFees(clubId, { memberId: choice.memberId!, statusFilter: "open" }),
    "list_member_fees_detailed",
  );
  const items = own ? entry.open_items : openItemsOf(loaded.data ?? []);
  // A return reopens items that were paid: those the proposal names stay offered.
  const offered =
    entry.amount < 0
      ? entry.fee_ids.map((id) => items.find((i) => i.fee_id === id) ?? { fee_id: id, label: "Eingezogener Beitrag", rest: 0, due_date: "" })
      : items;
  const toggle = (feeId: string, on: boolean) => {
    const feeIds = on ? [...choice.feeIds.filter((f) => f !== feeId), feeId] : choice.feeIds.filter((f) => f !== feeId);
    onChange({ ...choice, feeIds, checked: choice.checked || (on && feeIds.length > 0) });
  };
  const title = entry.amount < 0 ? "Beiträge, die wieder offen werden" : "Offene Beiträge, die diese Zahlung begleicht";

  return (
    <section className="flex flex-col gap-2 rounded-md border p-3" aria-label="Zuordnung" data-testid="bank-assignment">
      <p className="text-sm">
        {formatDate(entry.booking_date)} · {formatEuro(entry.amount)} · {entry.counterparty_name || "ohne Namen"}
        {entry.return_reason && ` · ${entry.return_code}: ${entry.return_reason}`}
      </p>
      {entry.amount > 0 && (
        <MemberPicker
          clubId={clubId}
          mode="single"
          status="all"
          label="Mitglied"
          value={choice.memberId ? [choice.memberId] : []}
          onChange={(ids) => onChange({ ...choice, memberId: ids[0] ?? null, feeIds: [] })}
        />
      )}
      {loaded.error && <InlineNotice title="Die offenen Beiträge konnten nicht geladen werden." error={loaded.error} onRetry={loaded.reload} />}
      {choice.memberId && (
        <div className="flex flex-col gap-1">
          <p className="text-sm font-medium">{title}</p>
          {offered.length === 0 && <p className="text-sm text-muted-foreground">Keine offenen Beiträge.</p>}
          {offered.map((i) => (
            <CheckboxField key={i.fee_id} checked={choice.feeIds.includes(i.fee_id)} onChange={(on) => toggle(i.fee_id, on)}>
              {i.label}
              {i.rest > 0 && ` – offen ${formatEuro(i.rest)}`}
            </CheckboxField>
          ))}
        </div>
      )}
      {!choice.memberId && entry.amount < 0 && (
        <p className="text-sm text-muted-foreground">Ohne Beitrag wird die Abbuchung angehakt nur ins Kassenbuch übernommen (Bankgebühren).</p>
      )}
    </section>
  );
}
