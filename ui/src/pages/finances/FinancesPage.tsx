import { AlertTriangle, CheckCircle, FileUp, Play, Plus, Wallet } from "lucide-react";
import { useCallback, useState } from "react";
import { listFeeCategories, listFeeRuns, type MemberFeeDetail } from "../../api/fees";
import { Button } from "../../components/ui/button";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { StatCard } from "../../components/ui/stat-card";
import { useLoad } from "../../hooks/useLoad";
import { formatEuro } from "../../lib/format";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { BankStatementDialog } from "./BankStatementDialog";
import { BankStatementsCard } from "./BankStatementsCard";
import { FeeCategoriesSection } from "./FeeCategoriesSection";
import { FeeListSection } from "./FeeListSection";
import { FeeRunDialog } from "./FeeRunDialog";
import { FeeRunsCard } from "./FeeRunsCard";
import { feeRunMessage } from "./feeLogic";
import { PaymentDialog } from "./PaymentDialog";
import { ResetDialog } from "./ResetDialog";
import { useFeeList } from "./useFeeList";

export default function FinancesPage() {
  const clubId = useAppState((s) => s.currentClubId);
  if (!clubId) return null;
  return <Finances key={clubId} clubId={clubId} />;
}

function Finances({ clubId }: { clubId: string }) {
  const title = useRouteTitle();
  const list = useFeeList(clubId);
  const categories = useLoad(clubId, () => listFeeCategories(clubId), "list_fee_categories");
  const runs = useLoad(clubId, () => listFeeRuns(clubId), "list_fee_runs");
  const [createOpen, setCreateOpen] = useState(false);
  const [feeRunOpen, setFeeRunOpen] = useState(false);
  const [statementOpen, setStatementOpen] = useState(false);
  const [statementsVersion, setStatementsVersion] = useState(0);
  const [payFee, setPayFee] = useState<MemberFeeDetail | null>(null);
  const [resetFee, setResetFee] = useState<MemberFeeDetail | null>(null);

  const reloadList = list.reload;
  const reloadCategories = categories.reload;
  const reloadRuns = runs.reload;
  const reloadAll = useCallback(async () => {
    await Promise.all([reloadList(), reloadCategories(), reloadRuns()]);
  }, [reloadList, reloadCategories, reloadRuns]);
  const error = list.error ?? categories.error ?? runs.error;
  const loaded = list.data !== undefined;
  const firstLoad = list.loading && !loaded;

  return (
    <>
      <PageHeader
        title={title}
        actions={
          <>
            <Button variant="outline" size="sm" onClick={() => setFeeRunOpen(true)}>
              <Play /> <span className="hidden sm:inline">Beitragslauf starten</span>
            </Button>
            <Button variant="outline" size="sm" onClick={() => setStatementOpen(true)}>
              <FileUp /> <span className="hidden sm:inline">Kontoauszug importieren</span>
            </Button>
            <Button size="sm" onClick={() => setCreateOpen(true)}>
              <Plus /> <span className="hidden sm:inline">Neue Kategorie</span>
            </Button>
          </>
        }
      />
      <div className="flex flex-col gap-6 p-6">
        {error && <InlineNotice title="Die Beiträge konnten nicht geladen werden." error={error} onRetry={reloadAll} />}
        <div className="grid gap-4 md:grid-cols-3">
          <StatCard title="Offene Beiträge" value={loaded ? formatEuro(list.openSum) : "–"} icon={AlertTriangle} loading={firstLoad} />
          <StatCard title="Bezahlte Beiträge" value={loaded ? formatEuro(list.paidSum) : "–"} icon={CheckCircle} loading={firstLoad} />
          <StatCard
            title="Beitragskategorien"
            value={categories.data ? categories.data.length : "–"}
            icon={Wallet}
            loading={categories.loading && !categories.data}
          />
        </div>
        <FeeCategoriesSection
          clubId={clubId}
          categories={categories.data ?? []}
          creating={createOpen}
          onCreatingChange={setCreateOpen}
          onChanged={reloadAll}
        />
        <FeeRunsCard runs={runs.data ?? []} onChanged={reloadAll} />
        <BankStatementsCard clubId={clubId} version={statementsVersion} />
        <FeeListSection clubId={clubId} list={list} categories={categories.data ?? []} onPay={setPayFee} onReset={setResetFee} />
      </div>

      {feeRunOpen && (
        <FeeRunDialog
          onOpenChange={setFeeRunOpen}
          clubId={clubId}
          categories={categories.data ?? []}
          onDone={(result) => {
            setFeeRunOpen(false);
            window.alert(feeRunMessage(result));
            void reloadAll();
          }}
        />
      )}
      {statementOpen && (
        <BankStatementDialog
          clubId={clubId}
          onClose={() => setStatementOpen(false)}
          onDone={(message) => {
            setStatementOpen(false);
            setStatementsVersion((v) => v + 1);
            window.alert(message);
            void reloadList();
          }}
        />
      )}
      {payFee && (
        <PaymentDialog
          key={payFee.id}
          fee={payFee}
          onClose={() => setPayFee(null)}
          onDone={() => {
            setPayFee(null);
            void reloadList();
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
            void reloadList();
          }}
        />
      )}
    </>
  );
}
