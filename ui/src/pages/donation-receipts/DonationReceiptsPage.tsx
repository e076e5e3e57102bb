import { useState } from "react";
import { listMembers } from "../../api/members";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { useLoad } from "../../hooks/useLoad";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { CollectiveCard } from "./CollectiveCard";
import { ReceiptForm } from "./ReceiptForm";
import { ReceiptRegister } from "./ReceiptRegister";

export default function DonationReceiptsPage() {
  const title = useRouteTitle();
  const clubId = useAppState((s) => s.currentClubId);
  const members = useLoad(clubId, () => listMembers(clubId!), "list_members");
  // Counts issued receipts, so that the register loads again after each.
  const [version, setVersion] = useState(0);
  const issued = () => setVersion((v) => v + 1);

  return (
    <>
      <PageHeader title={title} />
      <div className="flex w-full max-w-[56rem] flex-col gap-6 p-6">
        {members.error && <InlineNotice title="Die Mitglieder konnten nicht geladen werden." error={members.error} />}
        {clubId && (
          <>
            <div className="grid gap-6 lg:grid-cols-2">
              <ReceiptForm clubId={clubId} members={members.data ?? []} onIssued={issued} />
              <CollectiveCard clubId={clubId} members={members.data ?? []} onIssued={issued} />
            </div>
            <ReceiptRegister clubId={clubId} version={version} />
          </>
        )}
      </div>
    </>
  );
}
