import { call } from "./client";

/** ".zip" gives the database with the stored files, ".db" a bare database copy. */
/** With `taskId` the backup reports its progress (store/progress.ts) and may be cancelled. */
export const createBackup = (path: string, taskId?: string) => call<string>("create_backup", taskId ? { path, taskId } : { path });
export const restoreBackup = (backupPath: string, taskId?: string) =>
  call<string>("restore_backup", taskId ? { backupPath, taskId } : { backupPath });
/** Creates the demonstration club; returns a summary text. */
export const seedTestData = () => call<string>("seed_test_data");
/** Deletes the club made by `seedTestData` with all its data; any other club is refused. */
export const deleteSampleClub = (clubId: string) => call<null>("delete_sample_club", { clubId });
