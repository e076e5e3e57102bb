import { AlertTriangle, CheckCircle } from "lucide-react";
import type { SepaExportResult } from "../../api/sepa";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { ErrorDetail } from "../../components/ui/notice";
import type { ExplainedError } from "../../lib/errors";
import { exportSuccessText } from "./sepaLogic";

/** What the last export wrote, and every fee item it passed over with the reason. */
export function SepaResultCards({
  result,
  passedOverLabel,
}: {
  result: SepaExportResult | null;
  passedOverLabel: (feeId: string, memberName: string) => string;
}) {
  return (
    <>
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
    </>
  );
}

/** Why the last export failed; nothing was written. */
export function SepaFailureCard({ failure }: { failure: ExplainedError | null }) {
  return (
    <>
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
    </>
  );
}
