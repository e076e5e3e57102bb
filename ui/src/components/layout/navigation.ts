import {
  BookOpen,
  ChartColumn,
  CreditCard,
  FileText,
  HardDrive,
  LayoutDashboard,
  MessageSquare,
  Receipt,
  Settings,
  Calendar,
  Users,
  UsersRound,
  Wallet,
  type LucideIcon,
} from "lucide-react";

export interface NavEntry {
  label: string;
  path: string;
  icon: LucideIcon;
}

export const UPPER_ENTRIES: ReadonlyArray<NavEntry> = [
  { label: "Dashboard", path: "/", icon: LayoutDashboard },
  { label: "Mitglieder", path: "/members", icon: Users },
  { label: "Gruppen", path: "/groups", icon: UsersRound },
  { label: "Kalender", path: "/calendar", icon: Calendar },
  { label: "Nachrichten", path: "/messages", icon: MessageSquare },
  { label: "Beiträge", path: "/finances", icon: Wallet },
  { label: "Kassenbuch", path: "/cashbook", icon: BookOpen },
  { label: "SEPA-Export", path: "/sepa", icon: CreditCard },
  { label: "Spendenquittungen", path: "/donation-receipts", icon: Receipt },
  { label: "Dokumente", path: "/documents", icon: FileText },
  { label: "Statistiken", path: "/statistics", icon: ChartColumn },
];

export const LOWER_ENTRIES: ReadonlyArray<NavEntry> = [
  { label: "Einstellungen", path: "/settings", icon: Settings },
  { label: "Backup", path: "/backup", icon: HardDrive },
];
