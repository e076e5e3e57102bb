import { Ban, Calendar, MapPin, Pencil, Repeat, Trash2 } from "lucide-react";
import { useState } from "react";
import { useNavigate, useParams } from "react-router-dom";
import { cancelEvent, deleteEvent, getEvent, getEventAttendance, getEventResponses, updateEvent, type Event } from "../../api/events";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card, CardContent } from "../../components/ui/card";
import { ConfirmDialog } from "../../components/ui/confirm-dialog";
import { Input } from "../../components/ui/input";
import { InlineNotice } from "../../components/ui/notice";
import { PageHeader } from "../../components/ui/page-header";
import { FullSpinner } from "../../components/ui/spinner";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { isNotFound } from "../../lib/errors";
import { EventFormDialog } from "./EventFormDialog";
import { EVENT_TYPES, editFormFrom, emptyEventForm, updateEventData, type EventForm } from "./eventForm";
import { eventTypeLabel } from "../../lib/labels";
import { eventWhen } from "./calendarMonth";
import { describeRepetition } from "./recurrence";
import { AttendanceCard, BackButton, ResponsesCard, showFailure } from "./EventCards";

export default function EventPage() {
  const { id = "" } = useParams();
  const navigate = useNavigate();
  const event = useLoad(id, () => getEvent(id), "get_event");
  const responses = useLoad(id, () => getEventResponses(id), "get_event_responses");
  const attendance = useLoad(id, () => getEventAttendance(id), "get_event_attendance");

  const [editOpen, setEditOpen] = useState(false);
  const [form, setForm] = useState<EventForm>(() => emptyEventForm(""));
  const [cancelOpen, setCancelOpen] = useState(false);
  const [reason, setReason] = useState("");
  const [deleteOpen, setDeleteOpen] = useState(false);
  const update = useAction((ev: Event, f: EventForm) => updateEvent(ev.id, updateEventData(ev, f)));
  const cancel = useAction(cancelEvent);
  const remove = useAction(deleteEvent, "deleteEvent");

  const e = event.data;
  if (!e) {
    if (isNotFound(event.error)) {
      return (
        <>
          <PageHeader title="Termin" actions={<BackButton onClick={() => navigate("/calendar")} />} />
          <p className="p-6 text-sm text-muted-foreground">Termin nicht gefunden.</p>
        </>
      );
    }
    if (event.error) {
      return (
        <>
          <PageHeader title="Termin" actions={<BackButton onClick={() => navigate("/calendar")} />} />
          <div className="p-6">
            <InlineNotice title="Der Termin konnte nicht geladen werden." error={event.error} />
          </div>
        </>
      );
    }
    return <FullSpinner />;
  }

  const openEdit = () => {
    update.clearError();
    setForm((f) => editFormFrom(e, f.to));
    setEditOpen(true);
  };

  const saveEdit = async () => {
    const result = await update.run(e, form);
    if (!result.ok) return;
    event.setData(() => result.value);
    setEditOpen(false);
  };

  const confirmCancel = async () => {
    const sent = reason === "" ? null : reason;
    const result = await cancel.run(e.id, sent);
    if (!result.ok) return showFailure(result.error);
    event.setData((cur) => (cur ? { ...cur, cancelled: 1, cancel_reason: sent } : cur));
    setReason("");
  };

  const confirmDelete = async () => {
    const result = await remove.run(e.id);
    if (!result.ok) return showFailure(result.error);
    navigate("/calendar");
  };

  const cancelled = e.cancelled !== 0;
  return (
    <>
      <PageHeader
        title={e.title}
        actions={
          <>
            {!cancelled && (
              <>
                <Button size="sm" variant="outline" onClick={openEdit}>
                  <Pencil />
                  Bearbeiten
                </Button>
                <Button size="sm" variant="outline" className="text-orange-600 dark:text-orange-400" onClick={() => setCancelOpen(true)}>
                  <Ban />
                  Absagen
                </Button>
              </>
            )}
            <Button size="sm" variant="outline" className="text-destructive" onClick={() => setDeleteOpen(true)}>
              <Trash2 />
              Löschen
            </Button>
            <BackButton onClick={() => navigate("/calendar")} />
          </>
        }
      />
      <div className="flex w-full max-w-[56rem] flex-col gap-4 p-6">
        {(responses.error || attendance.error) && (
          <InlineNotice
            title="Ein Teil des Termins konnte nicht geladen werden."
            error={(responses.error ?? attendance.error)!}
          />
        )}
        <Card>
          <CardContent className="flex flex-col gap-3 pt-6">
            <div className="flex flex-wrap gap-2">
              <Badge variant="outline">{eventTypeLabel(e.event_type)}</Badge>
              {cancelled && <Badge variant="destructive">Abgesagt</Badge>}
            </div>
            <div className="flex items-center gap-2 text-sm" data-testid="event-when">
              <Calendar className="h-4 w-4 text-muted-foreground" aria-hidden="true" />
              {eventWhen(e.start_date, e.end_date)}
            </div>
            {e.recurrence_rule && (
              <div className="flex items-center gap-2 text-sm" data-testid="event-repetition">
                <Repeat className="h-4 w-4 text-muted-foreground" aria-hidden="true" />
                {describeRepetition(e.recurrence_rule, e.start_date)}
              </div>
            )}
            {e.location && (
              <div className="flex items-center gap-2 text-sm">
                <MapPin className="h-4 w-4 shrink-0 text-muted-foreground" aria-hidden="true" />
                <span className="min-w-0 break-words">{e.location}</span>
              </div>
            )}
            {e.description && <p className="whitespace-pre-line break-words text-sm">{e.description}</p>}
            {e.cancel_reason && <p className="text-sm text-destructive">{`Absagegrund: ${e.cancel_reason}`}</p>}
          </CardContent>
        </Card>
        <ResponsesCard responses={responses.data ?? []} />
        <AttendanceCard clubId={e.club_id} eventId={e.id} records={attendance.data ?? []} onSaved={attendance.reload} />
      </div>

      <EventFormDialog
        open={editOpen}
        onOpenChange={setEditOpen}
        title="Termin bearbeiten"
        types={EVENT_TYPES}
        repetitionLabel="Wiederholung"
        form={form}
        onChange={setForm}
        error={update.error}
        busy={update.busy}
        submitLabel="Speichern"
        busyLabel="Wird gespeichert..."
        onSubmit={saveEdit}
      />
      <ConfirmDialog
        open={cancelOpen}
        onOpenChange={setCancelOpen}
        title="Veranstaltung absagen"
        description="Möchten Sie diese Veranstaltung wirklich absagen?"
        confirmLabel="Absagen"
        variant="destructive"
        onConfirm={confirmCancel}
        content={<Input value={reason} onChange={(ev) => setReason(ev.target.value)} placeholder="Grund der Absage (optional)" />}
      />
      <ConfirmDialog
        open={deleteOpen}
        onOpenChange={setDeleteOpen}
        title="Veranstaltung löschen"
        description="Möchten Sie diese Veranstaltung mit allen Rückmeldungen und Anwesenheiten unwiderruflich löschen?"
        confirmLabel="Löschen"
        variant="destructive"
        onConfirm={confirmDelete}
      />
    </>
  );
}

