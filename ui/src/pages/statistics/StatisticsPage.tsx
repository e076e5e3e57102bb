import { Banknote, ClipboardCheck, TrendingDown, TrendingUp, Users } from "lucide-react";
import { Bar, BarChart, CartesianGrid, Legend, Tooltip, XAxis, YAxis } from "recharts";
import { getAttendanceStatistics, getFinanceStatistics, getMemberStatistics } from "../../api/statistics";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { StatCard } from "../../components/ui/stat-card";
import { useLoad } from "../../hooks/useLoad";
import { formatEuro } from "../../lib/format";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import {
  SERIES_COLORS,
  attendanceSeries,
  categorySeries,
  eurLabel,
  germanNumber,
  feeStatusSeries,
  genderSeries,
  roleSeries,
  statusSeries,
} from "./chartSeries";
import { ChartCard, Heading, Ring, TOOLTIP_STYLE, euroTooltip } from "./charts";

export default function StatisticsPage() {
  const title = useRouteTitle();
  const clubId = useAppState((s) => s.currentClubId);
  // The finance figures are those of the current calendar year on this computer.
  const year = new Date().getFullYear();
  const members = useLoad(clubId, () => getMemberStatistics(clubId!), "get_member_statistics");
  const finance = useLoad(clubId && `${clubId} ${year}`, () => getFinanceStatistics(clubId!, year), "get_finance_statistics");
  const attendance = useLoad(clubId, () => getAttendanceStatistics(clubId!), "get_attendance_statistics");

  const m = members.data ?? null;
  const f = finance.data ?? null;
  const a = attendance.data ?? null;
  const status = statusSeries(m);
  const gender = genderSeries(m);
  const roles = roleSeries(m);
  const categories = categorySeries(f);
  const fees = feeStatusSeries(f);
  const perEvent = attendanceSeries(a);

  return (
    <>
      <PageHeader title={title} />
      {/* Charts stand side by side when the content area, not the window, is wide enough. */}
      <div className="@container flex flex-col gap-6 p-6">
        {members.error && <InlineNotice title="Die Mitgliederzahlen konnten nicht geladen werden." error={members.error} />}
        {finance.error && <InlineNotice title="Die Finanzzahlen konnten nicht geladen werden." error={finance.error} />}
        {attendance.error && <InlineNotice title="Die Anwesenheiten konnten nicht geladen werden." error={attendance.error} />}

        <Heading>Mitglieder</Heading>
        <div className="grid gap-4 sm:grid-cols-2 xl:grid-cols-4">
          <StatCard title="Gesamt" value={m ? germanNumber(m.total) : "–"} icon={Users} loading={members.loading} />
          <StatCard title="Aktiv" value={m ? germanNumber(m.active) : "–"} icon={Users} loading={members.loading} />
          <StatCard title="Inaktiv" value={m ? germanNumber(m.inactive) : "–"} icon={Users} loading={members.loading} />
          <StatCard title="Ausgetreten" value={m ? germanNumber(m.exited) : "–"} icon={Users} loading={members.loading} />
        </div>
        <div className="grid gap-4 @3xl:grid-cols-2">
          <ChartCard title="Nach Status" testId="chart-status">
            <Ring points={status} colors={SERIES_COLORS} height={250} inner={50} outer={90} />
          </ChartCard>
          <ChartCard title="Nach Geschlecht" testId="chart-gender">
            <Ring points={gender} colors={SERIES_COLORS} height={250} inner={50} outer={90} />
          </ChartCard>
        </div>
        {roles.length > 0 && (
          <ChartCard title="Nach Rolle" testId="chart-role">
            <BarChart responsive style={{ width: "100%", height: 250 }} data={roles}>
              <CartesianGrid strokeDasharray="3 3" />
              <XAxis dataKey="name" fontSize={12} />
              <YAxis allowDecimals={false} />
              <Tooltip {...TOOLTIP_STYLE} />
              <Bar dataKey="value" name="Mitglieder" fill="#2563eb" radius={[4, 4, 0, 0]} isAnimationActive={false} />
            </BarChart>
          </ChartCard>
        )}

        <Heading>{`Finanzen (${year})`}</Heading>
        <div className="grid gap-4 sm:grid-cols-2 xl:grid-cols-3">
          <StatCard title="Einnahmen" value={f ? formatEuro(f.total_income) : "–"} icon={TrendingUp} loading={finance.loading} />
          <StatCard title="Ausgaben" value={f ? formatEuro(f.total_expense) : "–"} icon={TrendingDown} loading={finance.loading} />
          <StatCard title="Kassenstand" value={f ? formatEuro(f.balance) : "–"} icon={Banknote} loading={finance.loading} />
        </div>
        {(categories.length > 0 || fees.length > 0) && (
          <div className="grid gap-4 @3xl:grid-cols-2">
            {categories.length > 0 && (
              <ChartCard title="Buchungen nach Kategorie" testId="chart-categories">
                <BarChart responsive style={{ width: "100%", height: 300 }} data={categories}>
                  <CartesianGrid strokeDasharray="3 3" />
                  {/* Every category named: a bar without its name says nothing. */}
                  <XAxis dataKey="name" fontSize={11} angle={-20} textAnchor="end" height={60} interval={0} />
                  <YAxis tickFormatter={(v: number) => germanNumber(v)} width={70} />
                  <Tooltip {...TOOLTIP_STYLE} formatter={euroTooltip} />
                  <Legend itemSorter={null} />
                  <Bar dataKey="einnahmen" name="Einnahmen" fill="#16a34a" radius={[4, 4, 0, 0]} isAnimationActive={false} />
                  <Bar dataKey="ausgaben" name="Ausgaben" fill="#ef4444" radius={[4, 4, 0, 0]} isAnimationActive={false} />
                </BarChart>
              </ChartCard>
            )}
            {fees.length > 0 && (
              <ChartCard title="Beitragsstatus" testId="chart-fees">
                <Ring points={fees} colors={["#16a34a", "#eab308"]} height={300} inner={60} outer={100} format={eurLabel} />
              </ChartCard>
            )}
          </div>
        )}

        {perEvent.length > 0 && (
          <>
            <Heading>Anwesenheit</Heading>
            <div className="grid gap-4 sm:grid-cols-2">
              <StatCard title="Erfasste Veranstaltungen" value={a ? germanNumber(a.total_events) : "–"} icon={ClipboardCheck} />
              <StatCard
                title="Durchschn. Anwesenheitsquote"
                value={a ? `${germanNumber(Math.round(a.avg_attendance))} %` : "–"}
                icon={ClipboardCheck}
              />
            </div>
            <ChartCard title="Anwesenheit pro Veranstaltung" testId="chart-attendance">
              <BarChart responsive style={{ width: "100%", height: 300 }} data={perEvent}>
                <CartesianGrid strokeDasharray="3 3" />
                <XAxis dataKey="name" fontSize={11} angle={-20} textAnchor="end" height={60} />
                <YAxis allowDecimals={false} />
                <Tooltip {...TOOLTIP_STYLE} />
                <Legend itemSorter={null} />
                <Bar dataKey="anwesend" name="Anwesend" fill="#16a34a" radius={[4, 4, 0, 0]} isAnimationActive={false} />
                <Bar dataKey="gesamt" name="Erfasst" fill="#94a3b8" radius={[4, 4, 0, 0]} isAnimationActive={false} />
              </BarChart>
            </ChartCard>
          </>
        )}
      </div>
    </>
  );
}
