import { type Event } from "../../api/events";
import { cn } from "../../lib/cn";
import { WEEKDAY_HEADINGS, dayChips, daysInMonth, eventsOnDay, isoDay, leadingBlanks, localIsoDate, type Month } from "./calendarMonth";

export function MonthGrid({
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
