import { ArrowLeft, Check, CircleHelp, Users, X } from "lucide-react";
import { useState } from "react";
import { recordAttendance, type AttendanceEntry, type EventResponse } from "../../api/events";
import { MemberPicker } from "../../components/member-picker";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { DataTable } from "../../components/ui/data-table";
import { useAction } from "../../hooks/useAction";
import { errorBoxText, type ExplainedError } from "../../lib/errors";
import { formatDate } from "../../lib/format";
import { attendanceRecords, marksFrom, marksWithPresent, presentIds, type Marks } from "./attendance";

export const RESPONSE_BADGES: Record<string, { text: string; variant: "success" | "destructive" | "warning" }> = {
  accepted: { text: "Zugesagt", variant: "success" },
  declined: { text: "Abgesagt", variant: "destructive" },
};

export const responseBadge = (r: string) => RESPONSE_BADGES[r] ?? { text: "Vielleicht", variant: "warning" as const };

export function ResponsesCard({ responses }: { responses: readonly EventResponse[] }) {
  const count = (r: string) => responses.filter((x) => x.response === r).length;
  const tiles = [
    { icon: Check, text: `${count("accepted")} Zusagen`, tone: "bg-green-100 text-green-800 dark:bg-green-900/40 dark:text-green-300" },
    { icon: X, text: `${count("declined")} Absagen`, tone: "bg-red-100 text-red-800 dark:bg-red-900/40 dark:text-red-300" },
    { icon: CircleHelp, text: `${count("tentative")} Vielleicht`, tone: "bg-yellow-100 text-yellow-800 dark:bg-yellow-900/40 dark:text-yellow-300" },
  ];
  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center gap-2 text-base">
          <Users className="h-4 w-4 text-muted-foreground" aria-hidden="true" />
          {`Rückmeldungen (${responses.length})`}
        </CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <div className="grid grid-cols-3 gap-3">
          {tiles.map(({ icon: Icon, text, tone }) => (
            <div key={text} className={`flex items-center justify-center gap-2 rounded-md px-2 py-3 text-sm font-medium ${tone}`}>
              <Icon className="h-4 w-4 shrink-0" aria-hidden="true" />
              {text}
            </div>
          ))}
        </div>
        {responses.length > 0 && (
          <DataTable
            rows={responses}
            rowId={(r) => r.id}
            emptyText=""
            className="max-h-80"
            columns={[
              { id: "name", header: "Name", cell: (r) => r.member_name },
              {
                id: "response",
                header: "Antwort",
                cell: (r) => <Badge variant={responseBadge(r.response).variant}>{responseBadge(r.response).text}</Badge>,
              },
              { id: "date", header: "Datum", cell: (r) => formatDate(r.responded_at) },
            ]}
          />
        )}
      </CardContent>
    </Card>
  );
}

export function AttendanceCard({
  clubId,
  eventId,
  records,
  onSaved,
}: {
  clubId: string;
  eventId: string;
  records: readonly AttendanceEntry[];
  onSaved: () => Promise<void>;
}) {
  // Null in view mode; while editing, the marks as ticked, started from the stored records.
  const [draft, setDraft] = useState<Marks | null>(null);
  const save = useAction((marks: Marks) => recordAttendance(eventId, attendanceRecords(marks)));

  const submit = async () => {
    if (!draft) return;
    const result = await save.run(draft);
    if (!result.ok) return showFailure(result.error);
    setDraft(null);
    await onSaved();
  };

  return (
    <Card>
      <CardHeader className="flex-row items-center justify-between gap-2 space-y-0">
        <CardTitle className="text-base">Anwesenheit</CardTitle>
        {draft ? (
          <div className="flex gap-2">
            <Button size="sm" variant="outline" onClick={() => setDraft(null)} disabled={save.busy}>
              Abbrechen
            </Button>
            <Button size="sm" onClick={submit} disabled={save.busy}>
              {save.busy ? "Wird gespeichert..." : "Speichern"}
            </Button>
          </div>
        ) : (
          <Button size="sm" variant="outline" onClick={() => setDraft(marksFrom(records))}>
            Anwesenheit erfassen
          </Button>
        )}
      </CardHeader>
      <CardContent>
        {draft ? (
          // Search, group filter and "Alle der Gruppe auswählen": the youth group's training is
          // recorded in a few clicks, whatever the size of the club.
          <div className="flex max-h-[28rem] flex-col" data-testid="attendance-edit">
            <MemberPicker
              clubId={clubId}
              mode="multiple"
              label="Anwesende Mitglieder"
              value={presentIds(draft)}
              onChange={(ids) => setDraft((d) => (d ? marksWithPresent(d, ids) : d))}
            />
          </div>
        ) : records.length > 0 ? (
          <DataTable
            rows={records}
            rowId={(r) => r.id}
            emptyText=""
            className="max-h-96"
            columns={[
              { id: "name", header: "Name", cell: (r) => r.member_name },
              {
                id: "present",
                header: "Anwesend",
                cell: (r) =>
                  r.present ? (
                    <Check className="h-4 w-4 text-green-600" aria-label="anwesend" />
                  ) : (
                    <X className="h-4 w-4 text-red-600" aria-label="abwesend" />
                  ),
              },
            ]}
          />
        ) : (
          <p className="text-sm text-muted-foreground">Noch keine Anwesenheit erfasst.</p>
        )}
      </CardContent>
    </Card>
  );
}

/** Failures of the page's actions go to a message box, as the user must see them. */
export function showFailure(error: ExplainedError) {
  window.alert(errorBoxText("Fehler: ", error));
}

export function BackButton({ onClick }: { onClick: () => void }) {
  return (
    <Button size="sm" variant="outline" onClick={onClick}>
      <ArrowLeft />
      Zurück
    </Button>
  );
}
