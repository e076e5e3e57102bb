import { call } from "./client";

/** How far a long call has come, while it runs. */
export interface TaskProgress {
  /** What is being done, with the count ("Mitglieder werden importiert … 1.200 von 2.000"). */
  label: string;
  done: number;
  total: number;
  /** Whether "Abbrechen" may be offered: the work then stops and leaves the data as before. */
  cancellable: boolean;
  cancelling: boolean;
}

/** null before the task starts and after it ends. */
export const getProgress = (taskId: string) => call<TaskProgress | null>("get_progress", { taskId });
/** Asks the task to stop; false when it no longer runs or cannot stop. */
export const cancelTask = (taskId: string) => call<boolean>("cancel_task", { taskId });
