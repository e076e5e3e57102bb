import { ChevronLeft, ChevronRight, Plus } from "lucide-react";
import { useMemo, useState } from "react";
import { useNavigate } from "react-router-dom";
import { createEvent, listEvents, listRepeatingEvents } from "../../api/events";
import { Button } from "../../components/ui/button";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { FullSpinner } from "../../components/ui/spinner";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { todayIso } from "../../lib/format";
import { useRouteTitle } from "../../lib/routeContext";
import { useAppState } from "../../store/appState";
import { addMonths, daysInMonth, eventsOfMonth, isoDay, monthHeading, monthOf, monthRange, type Month } from "./calendarMonth";
import { EventFormDialog } from "./EventFormDialog";
import { EVENT_TYPES, createEventRecord, emptyEventForm, type EventForm } from "./eventForm";
import { expandEvents } from "./recurrence";
import { MonthGrid } from "./MonthGrid";
import { EventList } from "./EventList";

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
