import { PageHeader } from "../../components/ui/page-header";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { useClubStore } from "../../store/clubStore";
import { BoardMemberCard } from "./BoardMemberCard";
import { TaxExemptionCard } from "./TaxExemptionCard";
import { ProfileCard } from "./ProfileCard";
import { ThemeCard } from "./ThemeCard";
import { FiscalYearCard } from "./FiscalYearCard";
import { TaxCategoriesCard } from "./TaxCategoriesCard";
import { CustomFieldsCard } from "./CustomFieldsCard";
import { SampleDataCard } from "./SampleDataCard";

export default function SettingsPage() {
  const title = useRouteTitle();
  const clubId = useAppState((s) => s.currentClubId);
  const club = useClubStore((s) => s.clubs.find((c) => c.id === clubId));
  return (
    <>
      <PageHeader title={title} />
      <div className="flex max-w-[42rem] flex-col gap-6 p-6">
        {club && <ProfileCard key={`${club.id} ${club.updated_at}`} club={club} />}
        <ThemeCard />
        {clubId && (
          <>
            <BoardMemberCard clubId={clubId} />
            <FiscalYearCard clubId={clubId} />
            <TaxCategoriesCard clubId={clubId} />
            <TaxExemptionCard clubId={clubId} />
            <CustomFieldsCard clubId={clubId} />
          </>
        )}
        <SampleDataCard />
      </div>
    </>
  );
}
