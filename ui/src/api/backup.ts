import { call } from "./client";

/** ".zip" gives the database with the stored files, ".db" a bare database copy. */
export const createBackup = (path: string) => call<string>("create_backup", { path });
export const restoreBackup = (backupPath: string) => call<string>("restore_backup", { backupPath });
/** Creates the demonstration club; returns a summary text. */
export const seedTestData = () => call<string>("seed_test_data");
/** Deletes the club made by `seedTestData` with all its data; any other club is refused. */
export const deleteSampleClub = (clubId: string) => call<null>("delete_sample_club", { clubId });
