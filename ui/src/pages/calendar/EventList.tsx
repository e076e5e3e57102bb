import { CalendarDays, Clock, MapPin } from "lucide-react";
import { type Event } from "../../api/events";
import { Badge } from "../../components/ui/badge";
import { Card } from "../../components/ui/card";
import { EmptyState } from "../../components/ui/empty-state";
import { eventTypeLabel } from "../../lib/labels";
import { eventWhen } from "./calendarMonth";
import { describeRepetition } from "./recurrence";

export function EventList({ events, onEvent }: { events: readonly Event[]; onEvent: (id: string) => void }) {
  if (events.length === 0) {
    return <EmptyState icon={CalendarDays} title="Keine Termine" description="Erstellen Sie einen neuen Termin." />;
  }
  return (
    <div className="flex flex-col gap-3">
      {events.map((e) => (
        <Card
          key={`${e.id} ${e.start_date}`}
          data-testid="event-card"
          role="link"
          tabIndex={0}
          onClick={() => onEvent(e.id)}
          onKeyDown={(k) => {
            if (k.key === "Enter") onEvent(e.id);
          }}
          className="cursor-pointer transition-colors hover:bg-accent/50"
        >
          <div className="flex flex-col gap-2 p-4">
            <div className="flex flex-wrap items-center gap-2">
              <span className="min-w-0 font-medium">{e.title}</span>
              <Badge variant="outline">{eventTypeLabel(e.event_type)}</Badge>
              {e.cancelled === 1 && <Badge variant="destructive">Abgesagt</Badge>}
            </div>
            <div className="flex flex-wrap items-center gap-x-4 gap-y-1 text-sm text-muted-foreground">
              <span className="flex items-center gap-1.5">
                <Clock className="h-4 w-4" aria-hidden="true" />
                {eventWhen(e.start_date, e.end_date)}
              </span>
              {e.recurrence_rule && <span>{describeRepetition(e.recurrence_rule, e.start_date)}</span>}
              {e.location && (
                <span className="flex min-w-0 items-center gap-1.5">
                  <MapPin className="h-4 w-4 shrink-0" aria-hidden="true" />
                  <span className="truncate">{e.location}</span>
                </span>
              )}
            </div>
          </div>
        </Card>
      ))}
    </div>
  );
}
