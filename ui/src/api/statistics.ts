// The statistics screen reads figures that belong to several areas; they are gathered here.
export { getMemberStatistics, type MemberStatistics } from "./members";
export { getFinanceStatistics, type FinanceStatistics } from "./cashbook";
export { getAttendanceStatistics, type AttendanceStatistics, type EventAttendance } from "./events";
export { getDashboardStats, type DashboardStats } from "./dashboard";
