import {
  BookOpen,
  Calendar,
  ChartColumn,
  CreditCard,
  FileText,
  HardDrive,
  LayoutDashboard,
  MessageSquare,
  Receipt,
  Settings,
  Users,
  UsersRound,
  Wallet,
  type LucideIcon,
} from "lucide-react";
import type { ComponentType } from "react";
import { retryableLazy } from "./lib/retryableLazy";
import { matchPath } from "react-router-dom";

// The one list of screens. The router, the sidebar, the keyboard shortcuts and the page titles
// all read it. The program starts with the code of its first screen only; the other screens'
// code is fetched right after it (`preloadAllScreens`), so that a click on
// the sidebar does not wait for it. A screen module's default export is the screen.

type ScreenModule = { default: ComponentType };

export interface NavEntry {
  label: string;
  icon: LucideIcon;
  /** Upper (scrolling) or lower (bottom) part of the sidebar. */
  list: "upper" | "lower";
}

export interface AppRoute {
  path: string;
  /** The screen's title (page header) where the screen does not name its record instead. */
  title: string;
  page: ComponentType;
  /** Fetches the screen's code; `page` uses the same module, so an early call saves the wait. */
  load: () => Promise<ScreenModule>;
  nav?: NavEntry;
  /** Ctrl + this key opens the screen. */
  shortcut?: string;
}

function screen(fetchCode: () => Promise<ScreenModule>) {
  const { Screen, load } = retryableLazy(fetchCode);
  return { page: Screen, load };
}

export const ONBOARDING_PAGE = retryableLazy(() => import("./pages/onboarding/OnboardingPage")).Screen;

export const ROUTES: ReadonlyArray<AppRoute> = [
  {
    path: "/",
    title: "Dashboard",
    ...screen(() => import("./pages/dashboard/DashboardPage")),
    nav: { label: "Dashboard", icon: LayoutDashboard, list: "upper" },
    shortcut: "1",
  },
  {
    path: "/members",
    title: "Mitglieder",
    ...screen(() => import("./pages/members/MembersPage")),
    nav: { label: "Mitglieder", icon: Users, list: "upper" },
    shortcut: "2",
  },
  { path: "/members/:id", title: "Mitglied", ...screen(() => import("./pages/members/MemberPage")) },
  {
    path: "/groups",
    title: "Gruppen & Abteilungen",
    ...screen(() => import("./pages/groups/GroupsPage")),
    nav: { label: "Gruppen", icon: UsersRound, list: "upper" },
    shortcut: "3",
  },
  { path: "/groups/:id", title: "Gruppe", ...screen(() => import("./pages/groups/GroupPage")) },
  {
    path: "/calendar",
    title: "Kalender",
    ...screen(() => import("./pages/calendar/CalendarPage")),
    nav: { label: "Kalender", icon: Calendar, list: "upper" },
    shortcut: "4",
  },
  { path: "/calendar/:id", title: "Termin", ...screen(() => import("./pages/calendar/EventPage")) },
  {
    path: "/messages",
    title: "Nachrichten",
    ...screen(() => import("./pages/messages/MessagesPage")),
    nav: { label: "Nachrichten", icon: MessageSquare, list: "upper" },
    shortcut: "5",
  },
  { path: "/messages/:id", title: "Nachricht", ...screen(() => import("./pages/messages/MessagePage")) },
  {
    path: "/finances",
    title: "Beitragsverwaltung",
    ...screen(() => import("./pages/finances/FinancesPage")),
    nav: { label: "Beiträge", icon: Wallet, list: "upper" },
    shortcut: "6",
  },
  {
    path: "/cashbook",
    title: "Kassenbuch",
    ...screen(() => import("./pages/cashbook/CashbookPage")),
    nav: { label: "Kassenbuch", icon: BookOpen, list: "upper" },
    shortcut: "7",
  },
  {
    path: "/sepa",
    title: "SEPA-Lastschrift",
    ...screen(() => import("./pages/sepa/SepaPage")),
    nav: { label: "SEPA-Export", icon: CreditCard, list: "upper" },
  },
  {
    path: "/donation-receipts",
    title: "Spendenquittungen",
    ...screen(() => import("./pages/donation-receipts/DonationReceiptsPage")),
    nav: { label: "Spendenquittungen", icon: Receipt, list: "upper" },
  },
  {
    path: "/documents",
    title: "Dokumente",
    ...screen(() => import("./pages/documents/DocumentsPage")),
    nav: { label: "Dokumente", icon: FileText, list: "upper" },
    shortcut: "8",
  },
  {
    path: "/statistics",
    title: "Statistiken",
    ...screen(() => import("./pages/statistics/StatisticsPage")),
    nav: { label: "Statistiken", icon: ChartColumn, list: "upper" },
    shortcut: "9",
  },
  {
    path: "/settings",
    title: "Einstellungen",
    ...screen(() => import("./pages/settings/SettingsPage")),
    nav: { label: "Einstellungen", icon: Settings, list: "lower" },
    shortcut: ",",
  },
  {
    path: "/backup",
    title: "Backup & Wiederherstellung",
    ...screen(() => import("./pages/backup/BackupPage")),
    nav: { label: "Backup", icon: HardDrive, list: "lower" },
  },
];

export type SidebarEntry = NavEntry & { path: string };

function entriesOf(list: NavEntry["list"]): SidebarEntry[] {
  return ROUTES.filter((r) => r.nav?.list === list).map((r) => ({ ...r.nav!, path: r.path }));
}

export const UPPER_ENTRIES: ReadonlyArray<SidebarEntry> = entriesOf("upper");
export const LOWER_ENTRIES: ReadonlyArray<SidebarEntry> = entriesOf("lower");

const SHORTCUT_ORDER = ["1", "2", "3", "4", "5", "6", "7", "8", "9", ","];

/** The screens reachable by Ctrl + key, in the order the shortcut list shows them. */
export const SHORTCUT_ROUTES: ReadonlyArray<{ key: string; path: string; description: string }> = ROUTES.filter(
  (r) => r.shortcut !== undefined,
)
  .map((r) => ({ key: r.shortcut!, path: r.path, description: r.nav?.label ?? r.title }))
  .sort((a, b) => SHORTCUT_ORDER.indexOf(a.key) - SHORTCUT_ORDER.indexOf(b.key));

/** The screen shown at `path` (the part after "#"), or undefined where the router redirects. */
export function screenFor(path: string): AppRoute | undefined {
  return ROUTES.find((r) => matchPath(r.path, path) !== null);
}

/**
 * Starts fetching the code of the screen at `path` without waiting for it, so that it loads
 * while the program answers the first calls. A failure shows when the screen itself is opened.
 */
export function preloadScreen(path: string): void {
  screenFor(path)
    ?.load()
    .catch(() => undefined);
}

let preloading: Promise<void> | null = null;

/**
 * Fetches every screen's code at once, once the first screen is up. A screen that
 * cannot be fetched now (the program does not answer) is skipped: opening it fetches it again
 * and shows the failure there. Started once; later calls return the same run.
 */
export function preloadAllScreens(): Promise<void> {
  preloading ??= (async () => {
    await Promise.all(ROUTES.map((route) => route.load().catch(() => undefined)));
  })();
  return preloading;
}
