import { Calendar, Gift, MessageSquare, TrendingUp, Users, Wallet, type LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { Link } from "react-router-dom";
import { Badge } from "../../components/ui/badge";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { PageHeader } from "../../components/ui/page-header";
import { StatCard } from "../../components/ui/stat-card";
import { getDashboardStats } from "../../api/dashboard";
import { getUpcomingEvents, listRepeatingEvents } from "../../api/events";
import { eventWhen } from "../calendar/calendarMonth";
import { nextEvents } from "../calendar/recurrence";
import { getUpcomingBirthdays } from "../../api/members";
import { getRecentMessages } from "../../api/messages";
import { InlineNotice } from "../../components/ui/notice";
import { useLoad, type Loaded } from "../../hooks/useLoad";
import { formatDate, formatEuro, todayIso } from "../../lib/format";
import {
  DASHBOARD_BIRTHDAYS,
  birthdayBadge,
  eventSubtitle,
  firstFew,
  messageBadge,
  moreText,
  type BadgeText,
} from "./dashboardRows";
import { useAppState } from "../../store/appState";
import { BackupReminder } from "./BackupReminder";

function ListCard<T>({
  title,
  icon: Icon,
  emptyText,
  testId,
  list,
  more,
  children,
}: {
  title: string;
  icon: LucideIcon;
  emptyText: string;
  testId: string;
  list: Loaded<T[]>;
  /** A line under the rows, saying what the card leaves out. */
  more?: string | null;
  children: ReactNode[];
}) {
  return (
    <Card data-testid={testId}>
      <CardHeader className="pb-3">
        <CardTitle className="flex items-center gap-2 text-base">
          <Icon className="h-4 w-4 text-muted-foreground" aria-hidden="true" />
          {title}
        </CardTitle>
      </CardHeader>
      <CardContent>
        {list.error ? (
          <InlineNotice title={`${title}: Laden fehlgeschlagen`} error={list.error} />
        ) : list.loading && children.length === 0 ? (
          <ul className="flex flex-col gap-3 py-1" aria-label="Wird geladen" data-testid="list-loading">
            {[0, 1, 2].map((i) => (
              <li key={i} className="h-8 animate-pulse rounded bg-muted" />
            ))}
          </ul>
        ) : children.length === 0 ? (
          <p className="text-sm text-muted-foreground">{emptyText}</p>
        ) : (
          <>
            <ul className="flex flex-col gap-1">{children}</ul>
            {more && (
              <p className="px-2 pt-2 text-xs text-muted-foreground" data-testid="list-more">
                {more}
              </p>
            )}
          </>
        )}
      </CardContent>
    </Card>
  );
}

function RowLink({ to, children }: { to: string; children: ReactNode }) {
  return (
    <li>
      <Link to={to} className="flex items-center gap-3 rounded-md px-2 py-2 transition-colors hover:bg-accent">
        {children}
      </Link>
    </li>
  );
}

function BadgeOf({ badge }: { badge: BadgeText }) {
  return <Badge variant={badge.variant}>{badge.text}</Badge>;
}

export default function DashboardPage() {
  const clubId = useAppState((s) => s.currentClubId);
  const clubName = useAppState((s) => s.currentClubName);
  const stats = useLoad(clubId, () => getDashboardStats(clubId!), "get_dashboard_stats");
  // Single events as the program lists them, and every coming date of the repeating ones.
  const events = useLoad(
    clubId,
    async () => {
      const today = todayIso();
      const [upcoming, repeating] = await Promise.all([getUpcomingEvents(clubId!, 5), listRepeatingEvents(clubId!, "9999-12-31")]);
      return nextEvents(upcoming, repeating, today, 5);
    },
    "get_upcoming_events",
  );
  const messages = useLoad(clubId, () => getRecentMessages(clubId!, 5), "get_recent_messages");
  const birthdays = useLoad(clubId, () => getUpcomingBirthdays(clubId!, 30), "get_upcoming_birthdays");
  const someBirthdays = firstFew(birthdays.data ?? [], DASHBOARD_BIRTHDAYS);
  const figures = stats.data;
  // While the figures load, grey bars; when they failed, a dash: never a 0 that looks real.
  const figure = (value: number | undefined, show: (n: number) => string = String) =>
    figures ? show(value ?? 0) : "–";

  return (
    <>
      <PageHeader title={clubName ? `Dashboard – ${clubName}` : "Dashboard"} />
      <div className="flex flex-col gap-6 p-6">
        <BackupReminder />
        <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-4">
          <StatCard
            title="Aktive Mitglieder"
            value={figure(figures?.active_members)}
            description={`${figure(figures?.total_members)} gesamt`}
            icon={Users}
            loading={stats.loading}
          />
          <StatCard title="Kommende Termine" value={figure(figures?.upcoming_events)} icon={Calendar} loading={stats.loading} />
          <StatCard
            title="Offene Beiträge"
            value={figure(figures?.open_fees)}
            description="Posten"
            icon={Wallet}
            loading={stats.loading}
          />
          <StatCard
            title="Kassenstand"
            value={figure(figures?.balance, formatEuro)}
            icon={TrendingUp}
            loading={stats.loading}
          />
        </div>
        {stats.error && <InlineNotice title="Die Kennzahlen konnten nicht geladen werden." error={stats.error} />}

        <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-3">
          <ListCard title="Nächste Termine" icon={Calendar} emptyText="Keine kommenden Termine." testId="upcoming-events" list={events}>
            {(events.data ?? []).map((e) => (
              <RowLink key={`${e.id} ${e.start_date}`} to={`/calendar/${e.id}`}>
                <span className="w-28 shrink-0 pr-3 text-sm tabular-nums text-muted-foreground">
                  {eventWhen(e.start_date, null)}
                </span>
                <span className="min-w-0 flex-1">
                  <span className="block truncate text-sm font-medium">{e.title}</span>
                  <span className="block truncate text-xs text-muted-foreground">
                    {eventSubtitle(e.event_type, e.location)}
                  </span>
                </span>
              </RowLink>
            ))}
          </ListCard>

          <ListCard title="Neueste Nachrichten" icon={MessageSquare} emptyText="Keine Nachrichten." testId="recent-messages" list={messages}>
            {(messages.data ?? []).map((m) => (
              <RowLink key={m.id} to={`/messages/${m.id}`}>
                <BadgeOf badge={messageBadge(m.message_type)} />
                <span className="min-w-0 flex-1">
                  <span className="block truncate text-sm font-medium">{m.title}</span>
                  <span className="block text-xs text-muted-foreground">{formatDate(m.created_at)}</span>
                </span>
              </RowLink>
            ))}
          </ListCard>

          <ListCard
            title="Geburtstage (30 Tage)"
            icon={Gift}
            emptyText="Keine Geburtstage in den nächsten 30 Tagen."
            testId="upcoming-birthdays"
            list={birthdays}
            more={moreText(someBirthdays.rest)}
          >
            {someBirthdays.shown.map((b) => (
              <RowLink key={b.id} to={`/members/${b.id}`}>
                <span className="min-w-0 flex-1">
                  <span className="block truncate text-sm font-medium">{`${b.first_name} ${b.last_name}`}</span>
                  <span className="block text-xs text-muted-foreground">{`wird ${b.age} Jahre`}</span>
                </span>
                <BadgeOf badge={birthdayBadge(b.days_until)} />
              </RowLink>
            ))}
          </ListCard>
        </div>
      </div>
    </>
  );
}
