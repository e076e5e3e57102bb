import { Calendar, Gift, MessageSquare, TrendingUp, Users, Wallet, type LucideIcon } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { Link } from "react-router-dom";
import { Badge } from "../components/ui/badge";
import { Card, CardContent, CardHeader, CardTitle } from "../components/ui/card";
import { PageHeader } from "../components/ui/page-header";
import { StatCard } from "../components/ui/stat-card";
import { invokeCommand } from "../lib/commands";
import { formatDate, formatEuro } from "../lib/format";
import { birthdayBadge, eventSubtitle, messageBadge, type BadgeText } from "../lib/dashboardRows";
import { useAppState } from "../store/appState";

interface DashboardStats {
  total_members: number;
  active_members: number;
  upcoming_events: number;
  unread_messages: number;
  open_fees: number;
  balance: number;
}

interface UpcomingEvent {
  id: string;
  title: string;
  start_date: string;
  event_type: string;
  location: string | null;
}

interface RecentMessage {
  id: string;
  title: string;
  message_type: string;
  created_at: string;
}

interface UpcomingBirthday {
  id: string;
  first_name: string;
  last_name: string;
  date_of_birth: string;
  days_until: number;
  age: number;
}

function ListCard({
  title,
  icon: Icon,
  emptyText,
  testId,
  children,
}: {
  title: string;
  icon: LucideIcon;
  emptyText: string;
  testId: string;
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
        {children.length === 0 ? (
          <p className="text-sm text-muted-foreground">{emptyText}</p>
        ) : (
          <ul className="flex flex-col gap-1">{children}</ul>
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

export function Dashboard() {
  const clubId = useAppState((s) => s.currentClubId);
  const clubName = useAppState((s) => s.currentClubName);
  const [stats, setStats] = useState<DashboardStats | null>(null);
  const [events, setEvents] = useState<UpcomingEvent[]>([]);
  const [messages, setMessages] = useState<RecentMessage[]>([]);
  const [birthdays, setBirthdays] = useState<UpcomingBirthday[]>([]);

  useEffect(() => {
    if (!clubId) return;
    // Results that arrive after the screen was left or the club changed are dropped.
    let live = true;
    const load = <T,>(name: string, args: Record<string, unknown>, apply: (value: T) => void) => {
      invokeCommand<T>(name, args).then(
        (value) => {
          if (live) apply(value);
        },
        (error) => console.error(`${name}:`, error),
      );
    };
    load<DashboardStats>("get_dashboard_stats", { clubId }, setStats);
    load<UpcomingEvent[]>("get_upcoming_events", { clubId, limit: 5 }, (v) => setEvents(Array.isArray(v) ? v : []));
    load<RecentMessage[]>("get_recent_messages", { clubId, limit: 5 }, (v) => setMessages(Array.isArray(v) ? v : []));
    load<UpcomingBirthday[]>("get_upcoming_birthdays", { clubId, days: 30 }, (v) =>
      setBirthdays(Array.isArray(v) ? v : []),
    );
    return () => {
      live = false;
    };
  }, [clubId]);

  return (
    <>
      <PageHeader title={clubName ? `Dashboard – ${clubName}` : "Dashboard"} />
      <div className="flex flex-col gap-6 p-6">
        <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-4">
          <StatCard
            title="Aktive Mitglieder"
            value={stats?.active_members ?? 0}
            description={`${stats?.total_members ?? 0} gesamt`}
            icon={Users}
          />
          <StatCard title="Kommende Termine" value={stats?.upcoming_events ?? 0} icon={Calendar} />
          <StatCard title="Offene Beiträge" value={stats?.open_fees ?? 0} icon={Wallet} />
          <StatCard title="Kassenstand" value={formatEuro(stats?.balance ?? 0)} icon={TrendingUp} />
        </div>

        <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-3">
          <ListCard title="Nächste Termine" icon={Calendar} emptyText="Keine kommenden Termine." testId="upcoming-events">
            {events.map((e) => (
              <RowLink key={e.id} to={`/calendar/${e.id}`}>
                <span className="min-w-16 shrink-0 pr-3 text-sm tabular-nums text-muted-foreground">
                  {formatDate(e.start_date)}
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

          <ListCard title="Neueste Nachrichten" icon={MessageSquare} emptyText="Keine Nachrichten." testId="recent-messages">
            {messages.map((m) => (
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
          >
            {birthdays.map((b) => (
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
