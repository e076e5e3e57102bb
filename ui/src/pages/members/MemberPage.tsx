import { ArrowLeft, Download, UserX, Users } from "lucide-react";
import { useState } from "react";
import { useNavigate, useParams } from "react-router-dom";
import { getMemberFeeCategories, listMemberFeesDetailed } from "../../api/fees";
import { getMemberGroups } from "../../api/groups";
import * as api from "../../api/members";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { FullSpinner } from "../../components/ui/spinner";
import { useLoad } from "../../hooks/useLoad";
import { inform } from "../../store/notices";
import { MemberFeesCard } from "../finances/MemberFeesCard";
import { DeleteMemberDialog } from "./DeleteMemberDialog";
import { ErasureDialog } from "./ErasureDialog";
import { GroupBadges, MemberDetail } from "./MemberDetail";
import { MemberForm } from "./MemberForm";
import { canErase, fullName } from "./memberLogic";
import { OpenFeesWarning, openFeesOf } from "./OpenFeesWarning";
import { useMemberActions } from "./useMemberActions";

export default function MemberPage() {
  const { id = "" } = useParams();
  const navigate = useNavigate();
  const member = useLoad(id, () => api.getMember(id), "get_member");
  const groups = useLoad(id, () => getMemberGroups(id), "get_member_groups");
  const m = member.data;
  // The member's fee items, for the erasure's warning about open fees; the fee card below loads
  // its own and is drawn anew (feesVersion) after the open fees were waived here.
  const feeKey = m ? `${m.club_id}/${m.id}` : null;
  const fees = useLoad(
    feeKey,
    async () => (await listMemberFeesDetailed(m!.club_id, null)).filter((f) => f.member_id === m!.id),
    "list_member_fees_detailed",
  );
  const [feesVersion, setFeesVersion] = useState(0);
  const categories = useLoad(m ? m.club_id : null, () => getMemberFeeCategories(m!.club_id), "get_member_fee_categories");
  const [formOpen, setFormOpen] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [erasing, setErasing] = useState(false);
  const actions = useMemberActions(m, {
    member: member.reload,
    groups: groups.reload,
    fees: fees.reload,
    redrawFees: () => setFeesVersion((v) => v + 1),
  });

  const back = () => navigate("/members");

  if (!m) {
    return (
      <>
        <PageHeader title="Mitglied" />
        {member.error ? (
          <div className="p-6">
            <InlineNotice title="Das Mitglied konnte nicht geladen werden." error={member.error} />
          </div>
        ) : (
          <FullSpinner />
        )}
      </>
    );
  }

  const openFees = openFeesOf(fees.data ?? []);

  return (
    <>
      <PageHeader
        title={fullName(m)}
        actions={
          <>
            {canErase(m) && (
              <Button variant="outline" size="sm" className="text-destructive hover:text-destructive" onClick={() => setErasing(true)}>
                <UserX aria-hidden="true" />
                Personenbezogene Daten löschen
              </Button>
            )}
            <Button variant="outline" size="sm" onClick={() => void actions.exportData()}>
              <Download aria-hidden="true" />
              DSGVO-Export
            </Button>
            <Button variant="outline" size="sm" onClick={back}>
              <ArrowLeft aria-hidden="true" />
              Zurück
            </Button>
          </>
        }
      />
      <div className="mx-auto flex w-full max-w-[56rem] flex-col gap-4 p-4 md:p-6">
        {groups.error && <InlineNotice title="Die Gruppen konnten nicht geladen werden." error={groups.error} />}
        <MemberDetail
          member={m}
          groups={groups.data ?? []}
          feeCategory={categories.data?.[m.id]}
          onBack={back}
          onEdit={() => setFormOpen(true)}
          onDelete={() => setConfirming(true)}
        />
        <Card data-testid="member-groups-card">
          <CardHeader className="pb-3">
            <CardTitle className="flex items-center gap-2 text-base">
              <Users className="h-4 w-4 text-muted-foreground" aria-hidden="true" />
              Gruppen &amp; Abteilungen
            </CardTitle>
          </CardHeader>
          <CardContent>
            <GroupBadges groups={groups.data ?? []} />
          </CardContent>
        </Card>
        <MemberFeesCard key={feesVersion} clubId={m.club_id} memberId={m.id} />
      </div>
      <MemberForm
        open={formOpen}
        onOpenChange={setFormOpen}
        clubId={m.club_id}
        member={m}
        create={api.createMember}
        update={api.updateMember}
        onSaved={() => {
          void member.reload();
          void groups.reload();
        }}
      />
      <DeleteMemberDialog
        member={confirming ? m : null}
        onOpenChange={setConfirming}
        onDelete={actions.remove}
        onSetExit={actions.setExit}
        onErase={() => {
          if (canErase(m)) setErasing(true);
          else inform("Personenbezogene Daten werden erst nach dem Austritt gelöscht: Tragen Sie zuerst den Austritt ein.");
        }}
      />
      <ErasureDialog
        open={erasing}
        onOpenChange={setErasing}
        title="Personenbezogene Daten löschen?"
        description={`Die personenbezogenen Daten von ${fullName(m)} werden gelöscht.`}
        onConfirm={() => void actions.erase()}
        warning={<OpenFeesWarning openFees={openFees} onWaive={() => void actions.waive()} />}
      />
    </>
  );
}
