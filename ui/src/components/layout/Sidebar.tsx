import { Link, useLocation } from "react-router-dom";
import { cn } from "../../lib/cn";
import { isEntryActive } from "../../lib/nav";
import { chooseClub, useAppState } from "../../store/appState";
import { useClubStore } from "../../store/clubStore";
import { LOWER_ENTRIES, UPPER_ENTRIES, type SidebarEntry } from "../../routes";

function EntryLink({ entry, active, collapsed }: { entry: SidebarEntry; active: boolean; collapsed: boolean }) {
  const Icon = entry.icon;
  return (
    <Link
      to={entry.path}
      aria-label={collapsed ? entry.label : undefined}
      title={collapsed ? entry.label : undefined}
      aria-current={active ? "page" : undefined}
      data-active={active ? "true" : undefined}
      className={cn(
        "flex h-9 items-center gap-3 rounded-md px-3 text-sm transition-colors",
        collapsed && "justify-center px-0",
        active
          ? "bg-sidebar-accent font-medium text-sidebar-accent-foreground"
          : "text-sidebar-foreground/80 hover:bg-sidebar-accent/60 hover:text-sidebar-accent-foreground",
      )}
    >
      <Icon className="h-4 w-4 shrink-0" aria-hidden="true" />
      {!collapsed && <span className="truncate">{entry.label}</span>}
    </Link>
  );
}

export function Sidebar() {
  const collapsed = useAppState((s) => s.sidebarCollapsed);
  const clubName = useAppState((s) => s.currentClubName);
  const clubId = useAppState((s) => s.currentClubId);
  const clubs = useClubStore((s) => s.clubs);
  const { pathname } = useLocation();
  const switcher = clubs.length > 1;

  return (
    <aside
      aria-label="Hauptnavigation"
      data-collapsed={collapsed ? "true" : "false"}
      className={cn(
        "flex h-full shrink-0 flex-col border-r bg-sidebar text-sidebar-foreground transition-[width] duration-200",
        collapsed ? "w-16" : "w-64",
      )}
    >
      <div className="flex h-14 shrink-0 flex-col justify-center border-b px-4">
        {!collapsed && (
          <>
            <span className="text-sm font-semibold">Talmora</span>
            {switcher ? (
              // More than one club: the user chooses which one to work on; the choice is kept.
              <select
                aria-label="Verein wählen"
                data-testid="club-switcher"
                title={clubName ?? undefined}
                value={clubId ?? ""}
                onChange={(e) => {
                  const next = clubs.find((c) => c.id === e.target.value);
                  if (next) chooseClub(next.id, next.name);
                }}
                className="-ml-1 max-w-[220px] truncate rounded-sm border-none bg-transparent py-0 pl-0.5 pr-1 text-xs text-muted-foreground hover:text-foreground focus:outline-none focus-visible:ring-2 focus-visible:ring-ring"
              >
                {clubs.map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.name}
                  </option>
                ))}
              </select>
            ) : (
              <span
                className="max-w-[180px] truncate text-xs text-muted-foreground"
                data-testid="sidebar-club"
                title={clubName ?? undefined}
              >
                {clubName}
              </span>
            )}
          </>
        )}
      </div>
      <nav className="flex-1 overflow-y-auto p-2">
        <ul className="flex flex-col gap-1">
          {UPPER_ENTRIES.map((e) => (
            <li key={e.path}>
              <EntryLink entry={e} active={isEntryActive(e.path, pathname)} collapsed={collapsed} />
            </li>
          ))}
        </ul>
      </nav>
      <nav className="shrink-0 border-t p-2">
        <ul className="flex flex-col gap-1">
          {LOWER_ENTRIES.map((e) => (
            <li key={e.path}>
              <EntryLink entry={e} active={isEntryActive(e.path, pathname)} collapsed={collapsed} />
            </li>
          ))}
        </ul>
      </nav>
    </aside>
  );
}
