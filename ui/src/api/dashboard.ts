import { call } from "./client";

export interface DashboardStats {
  total_members: number;
  active_members: number;
  upcoming_events: number;
  unread_messages: number;
  /** A count of open fee items, not a sum. */
  open_fees: number;
  /** Cents over all fiscal years. */
  balance: number;
}

export const getDashboardStats = (clubId: string) => call<DashboardStats>("get_dashboard_stats", { clubId });
