// The member page's "Beiträge" card: the member's own fee category and their fee items, with
// the same actions as the fee list (payment, waiver, reset).
import { Check, Euro, RotateCcw, XCircle } from "lucide-react";
import { useState } from "react";
import {
  getMemberFeeCategory,
  listFeeCategories,
  queryMemberFees,
  setMemberFeeCategory,
  updateFeeStatus,
  type MemberFeeDetail,
} from "../../api/fees";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { Field } from "../../components/ui/form";
import { InlineNotice } from "../../components/ui/notice";
import { Select } from "../../components/ui/select";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { formatDate, formatEuro } from "../../lib/format";
import { notify } from "../../store/notices";
import { canReset, feeStatusBadge, isPartPaid, isSelectable, openAmount } from "./feeLogic";
import { PaymentDialog } from "./PaymentDialog";
import { ResetDialog } from "./ResetDialog";

/** The choice list's value for "by age" and for "beitragsfrei". */
const BY_AGE = "";
const EXEMPT = "__exempt__";

export function MemberFeeCategoryField({ clubId, memberId }: { clubId: string; memberId: string }) {
  const own = useLoad(memberId, () => getMemberFeeCategory(memberId), "get_member_fee_category");
  const categories = useLoad(clubId, () => listFeeCategories(clubId), "list_fee_categories");
  const save = useAction(setMemberFeeCategory, "save");
  const value = own.data ? (own.data.fee_exempt ? EXEMPT : (own.data.fee_category_id ?? BY_AGE)) : BY_AGE;
  const change = async (next: string) => {
    const r = await save.run([memberId], next === BY_AGE || next === EXEMPT ? null : next, next === EXEMPT);
    if (!r.ok) notify("Die Beitragskategorie konnte nicht gespeichert werden.", r.error);
    await own.reload();
  };
  return (
    <Field label="Beitragskategorie" hint="Ohne eigene Kategorie entscheidet das Alter am 1. Januar.">
      <Select
        value={value}
        disabled={save.busy || own.loading}
        onChange={(e) => void change(e.target.value)}
        options={[
          { value: BY_AGE, label: "Nach Alter" },
          ...(categories.data ?? []).map((c) => ({ value: c.id, label: c.name })),
          { value: EXEMPT, label: "beitragsfrei" },
        ]}
      />
    </Field>
  );
}

export function MemberFeesCard({ clubId, memberId }: { clubId: string; memberId: string }) {
  const fees = useLoad(`${clubId}/${memberId}`, () => queryMemberFees(clubId, { memberId }), "list_member_fees_detailed");
  const waive = useAction(updateFeeStatus, "save");
  const [payFee, setPayFee] = useState<MemberFeeDetail | null>(null);
  const [resetFee, setResetFee] = useState<MemberFeeDetail | null>(null);

  const waiveOne = async (f: MemberFeeDetail) => {
    const r = await waive.run(f.id, "waived");
    if (!r.ok) notify("Der Beitrag konnte nicht erlassen werden.", r.error);
    await fees.reload();
  };

  return (
    <Card data-testid="member-fees-card">
      <CardHeader className="pb-3">
        <CardTitle className="flex items-center gap-2 text-base">
          <Euro className="h-4 w-4 text-muted-foreground" aria-hidden="true" />
          Beiträge
        </CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <MemberFeeCategoryField clubId={clubId} memberId={memberId} />
        {fees.error ? (
          <InlineNotice title="Die Beiträge konnten nicht geladen werden." error={fees.error} />
        ) : fees.loading && !fees.data ? (
          <div className="h-10 animate-pulse rounded bg-muted" aria-label="Wird geladen" />
        ) : (fees.data ?? []).length === 0 ? (
          <p className="text-sm text-muted-foreground">Keine Beiträge vorhanden.</p>
        ) : (
          <ul className="flex flex-col divide-y">
            {(fees.data ?? []).map((f) => {
              const badge = feeStatusBadge(f.status);
              return (
                <li key={f.id} className="flex flex-wrap items-center gap-2 py-2">
                  <div className="min-w-0 flex-1">
                    <p className="truncate text-sm font-medium">{f.category_name}</p>
                    <p className="text-xs text-muted-foreground">
                      {formatDate(f.period_start)} – {formatDate(f.period_end)}
                    </p>
                  </div>
                  <span className="whitespace-nowrap text-sm tabular-nums">
                    {formatEuro(f.amount)}
                    {isPartPaid(f) && <span className="block text-xs text-amber-700">offen {formatEuro(openAmount(f))}</span>}
                  </span>
                  <Badge variant={badge.variant}>{badge.label}</Badge>
                  {isSelectable(f) && (
                    <>
                      <Button variant="ghost" size="sm" onClick={() => setPayFee(f)} title="Zahlung erfassen">
                        <Check /> Bezahlt
                      </Button>
                      <Button variant="ghost" size="sm" onClick={() => void waiveOne(f)} title="Beitrag erlassen">
                        <XCircle /> Erlassen
                      </Button>
                    </>
                  )}
                  {canReset(f) && (
                    <Button variant="ghost" size="sm" onClick={() => setResetFee(f)} title="Wieder auf offen setzen">
                      <RotateCcw /> Zurücksetzen
                    </Button>
                  )}
                </li>
              );
            })}
          </ul>
        )}
      </CardContent>
      {payFee && (
        <PaymentDialog
          key={payFee.id}
          fee={payFee}
          onClose={() => setPayFee(null)}
          onDone={() => {
            setPayFee(null);
            void fees.reload();
          }}
        />
      )}
      {resetFee && (
        <ResetDialog
          key={resetFee.id}
          fee={resetFee}
          onClose={() => setResetFee(null)}
          onDone={(message) => {
            setResetFee(null);
            window.alert(message);
            void fees.reload();
          }}
        />
      )}
    </Card>
  );
}
