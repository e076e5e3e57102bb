// The statements imported so far: when, which account, which period, and what was booked.
import { listBankStatements } from "../../api/bankStatements";
import { Card } from "../../components/ui/card";
import { InlineNotice } from "../../components/ui/notice";
import { useLoad } from "../../hooks/useLoad";
import { formatDate, formatDateTime } from "../../lib/format";
import { formatIban } from "../../lib/iban";

export function BankStatementsCard({ clubId, version }: { clubId: string; version: number }) {
  const loaded = useLoad(`${clubId}:${version}`, () => listBankStatements(clubId), "list_bank_statements");
  if (loaded.error) return <InlineNotice title="Die eingelesenen Kontoauszüge konnten nicht geladen werden." error={loaded.error} onRetry={loaded.reload} />;
  const rows = loaded.data ?? [];
  if (rows.length === 0) return null;
  return (
    <Card className="flex flex-col gap-2 p-4" data-testid="bank-statements">
      <h3 className="font-medium">Eingelesene Kontoauszüge</h3>
      <ul className="flex flex-col gap-1 text-sm">
        {rows.map((s) => (
          <li key={s.id}>
            {formatDateTime(s.imported_at)}: Konto {formatIban(s.account_iban)}, {formatDate(s.period_from)} bis {formatDate(s.period_to)} –{" "}
            {s.entry_count} Buchungen, {s.booked_count} gebucht, {s.skipped_count} übersprungen ({s.file_name})
          </li>
        ))}
      </ul>
    </Card>
  );
}
