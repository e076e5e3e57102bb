import { CalendarDays, ChevronLeft, ChevronRight, Clock, MapPin, Plus } from "lucide-react";
import { useMemo, useState } from "react";
import { useNavigate } from "react-router-dom";
import { createEvent, listEvents, listRepeatingEvents, type Event } from "../../api/events";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card } from "../../components/ui/card";
import { EmptyState } from "../../components/ui/empty-state";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { FullSpinner } from "../../components/ui/spinner";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { cn } from "../../lib/cn";
import { todayIso } from "../../lib/format";
import { eventTypeLabel } from "../../lib/labels";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import {
  WEEKDAY_HEADINGS,
  addMonths,
  dayChips,
  daysInMonth,
  eventWhen,
  eventsOfMonth,
  eventsOnDay,
  isoDay,
  leadingBlanks,
  localIsoDate,
  monthHeading,
  monthOf,
  monthRange,
  type Month,
} from "./calendarMonth";
import { EventFormDialog } from "./EventFormDialog";
import { EVENT_TYPES, createEventRecord, emptyEventForm, type EventForm } from "./eventForm";
import { describeRepetition, expandEvents } from "./recurrence";

function MonthGrid({
  month,
  events,
  onDay,
  onEvent,
}: {
  month: Month;
  events: readonly Event[];
  onDay: (day: string) => void;
  onEvent: (id: string) => void;
}) {
  const today = localIsoDate(new Date());
  const blanks = leadingBlanks(month);
  const days = Array.from({ length: daysInMonth(month) }, (_, i) => isoDay(month, i + 1));
  return (
    <div className="overflow-hidden rounded-lg border" data-testid="month-grid">
      <div className="grid grid-cols-7 border-b bg-muted/50">
        {WEEKDAY_HEADINGS.map((d) => (
          <div key={d} className="px-2 py-2 text-center text-xs font-medium text-muted-foreground">
            {d}
          </div>
        ))}
      </div>
      <div className="grid grid-cols-7 [&>*]:border-b [&>*]:border-r [&>*:nth-child(7n)]:border-r-0">
        {Array.from({ length: blanks }, (_, i) => (
          <div key={`blank-${i}`} className="min-h-20 bg-muted/30" aria-hidden="true" />
        ))}
        {days.map((day, i) => {
          const { shown, more } = dayChips(eventsOnDay(events, day));
          const isToday = day === today;
          return (
            <div
              key={day}
              data-testid={`day-${day}`}
              onClick={() => onDay(day)}
              className={cn("flex min-h-20 min-w-0 cursor-pointer flex-col gap-1 p-1.5 transition-colors hover:bg-accent/50", isToday && "bg-primary/10")}
            >
              <span className={cn("text-xs", isToday && "font-bold text-primary")}>{i + 1}</span>
              {shown.map((e) => (
                <button
                  key={e.id}
                  data-testid="event-chip"
                  type="button"
                  title={e.title}
                  onClick={(ev) => {
                    ev.stopPropagation();
                    onEvent(e.id);
                  }}
                  className={cn(
                    "block w-full truncate rounded bg-primary/15 px-1.5 py-0.5 text-left text-xs text-foreground hover:bg-primary/25",
                    e.cancelled !== 0 && "line-through opacity-70",
                  )}
                >
                  {e.title}
                </button>
              ))}
              {more && <span className="px-1 text-xs text-muted-foreground">{more}</span>}
            </div>
          );
        })}
      </div>
    </div>
  );
}

function EventList({ events, onEvent }: { events: readonly Event[]; onEvent: (id: string) => void }) {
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

export default function CalendarPage() {
  const title = useRouteTitle();
  const navigate = useNavigate();
  const clubId = useAppState((s) => s.currentClubId);
  const [month, setMonth] = useState<Month>(() => monthOf(new Date()));
  const [view, setView] = useState<"month" | "list">("month");
  const range = monthRange(month);
  // The month's own events and every repeating event begun before its end, which may fall in it.
  const events = useLoad(
    clubId ? `${clubId}|${range.from}` : null,
    async () => {
      const [own, repeating] = await Promise.all([listEvents(clubId!, range), listRepeatingEvents(clubId!, range.to)]);
      return [...own, ...repeating];
    },
    "list_events",
  );

  const [dialogOpen, setDialogOpen] = useState(false);
  const [form, setForm] = useState<EventForm>(() => emptyEventForm(todayIso()));
  const create = useAction(createEvent, "save");

  const openCreate = (date: string) => {
    create.clearError();
    setForm((f) => ({ ...f, date }));
    setDialogOpen(true);
  };

  const submit = async () => {
    if (!clubId) return;
    const result = await create.run(createEventRecord(clubId, form));
    if (!result.ok) return;
    events.setData((list) => [...(list ?? []), result.value]);
    setForm((f) => ({ ...f, title: "", description: "", location: "", repetition: "" }));
    setDialogOpen(false);
  };

  const shown = useMemo(
    () => expandEvents(events.data ?? [], isoDay(month, 1), isoDay(month, daysInMonth(month))),
    [events.data, month],
  );
  const listed = useMemo(() => eventsOfMonth(shown, month), [shown, month]);
  const open = (id: string) => navigate(`/calendar/${id}`);

  return (
    <>
      <PageHeader
        title={title}
        actions={
          <>
            <Button size="sm" variant={view === "month" ? "default" : "outline"} onClick={() => setView("month")}>
              Monat
            </Button>
            <Button size="sm" variant={view === "list" ? "default" : "outline"} onClick={() => setView("list")}>
              Liste
            </Button>
            <Button size="sm" onClick={() => openCreate(todayIso())}>
              <Plus />
              Neuer Termin
            </Button>
          </>
        }
      />
      <div className="flex flex-col gap-4 p-6">
        <div className="flex items-center gap-2">
          <Button variant="ghost" size="icon" aria-label="Vorheriger Monat" onClick={() => setMonth((m) => addMonths(m, -1))}>
            <ChevronLeft />
          </Button>
          <h2 className="min-w-40 text-center text-lg font-semibold">{monthHeading(month)}</h2>
          <Button variant="ghost" size="icon" aria-label="Nächster Monat" onClick={() => setMonth((m) => addMonths(m, 1))}>
            <ChevronRight />
          </Button>
        </div>
        {events.error && <InlineNotice title="Die Termine konnten nicht geladen werden." error={events.error} onRetry={events.reload} />}
        {view === "month" ? (
          <MonthGrid month={month} events={shown} onDay={openCreate} onEvent={open} />
        ) : events.data ? (
          <EventList events={listed} onEvent={open} />
        ) : (
          events.loading && <FullSpinner />
        )}
      </div>
      <EventFormDialog
        open={dialogOpen}
        onOpenChange={setDialogOpen}
        title="Neuer Termin"
        types={EVENT_TYPES}
        repetitionLabel="Wiederholung"
        form={form}
        onChange={setForm}
        error={create.error}
        busy={create.busy}
        submitLabel="Erstellen"
        busyLabel="Wird erstellt..."
        onSubmit={submit}
      />
    </>
  );
}
