import type { MemberFeeDetail } from "../../api/fees";
import { Button } from "../../components/ui/button";
import { formatEuro } from "../../lib/format";

const OPEN_FEE_STATUSES = ["open", "overdue", "reminded"];

/** The member's fee items still to be paid. */
export function openFeesOf(fees: MemberFeeDetail[]): MemberFeeDetail[] {
  return fees.filter((f) => OPEN_FEE_STATUSES.includes(f.status));
}

/** The erasure question's warning about open fees, with the offer to waive them first. */
export function OpenFeesWarning({ openFees, onWaive }: { openFees: MemberFeeDetail[]; onWaive: () => void }) {
  if (openFees.length === 0) return null;
  return (
    <div className="flex flex-col gap-2 rounded-md border border-amber-500/40 bg-amber-500/5 p-3 text-sm" data-testid="erasure-open-fees">
      <p>
        {openFees.length === 1 ? "1 Beitrag ist noch offen" : `${openFees.length} Beiträge sind noch offen`} (
        {formatEuro(openFees.reduce((sum, f) => sum + f.amount, 0))}). Nach dem Löschen ist nicht mehr zu sehen, wer sie schuldet.
        Wenn sie nicht mehr eingezogen werden sollen, erlassen Sie sie vorher.
      </p>
      <div>
        <Button variant="outline" size="sm" onClick={onWaive}>
          Offene Beiträge erlassen
        </Button>
      </div>
    </div>
  );
}
