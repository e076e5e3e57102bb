// Long calls with progress: the call carries a task id of the page's choosing, and while it runs
// the page asks the program how far it has come (get_progress), for the progress bar of the
// shared busy indicator. Window and browser mode answer these calls alike.
import { cancelTask, getProgress, type TaskProgress } from "../api/progress";
import { createStore, useStore } from "./createStore";

interface ProgressState {
  taskId: string | null;
  progress: TaskProgress | null;
  /** Open dialogs that show the progress themselves (a modal dialog hides the page below it). */
  dialogHosts: number;
}

const progressStore = createStore<ProgressState>({ taskId: null, progress: null, dialogHosts: 0 });

/** How often the page asks while a long call runs. */
export const PROGRESS_POLL_MS = 250;

let counter = 0;
const newTaskId = () => `task-${Date.now().toString(36)}-${(counter += 1)}`;

/**
 * Runs `work` with a fresh task id and shows its progress until it ends (successfully or not);
 * resolves or rejects as `work` does.
 */
export async function withProgress<T>(work: (taskId: string) => Promise<T>): Promise<T> {
  const taskId = newTaskId();
  progressStore.set({ taskId, progress: null });
  let running = true;
  const poll = async () => {
    while (running) {
      await new Promise((r) => setTimeout(r, PROGRESS_POLL_MS));
      if (!running) break;
      try {
        const progress = await getProgress(taskId);
        if (running && progressStore.get().taskId === taskId) progressStore.set({ progress });
      } catch {
        // A failed question about progress changes nothing about the work itself.
      }
    }
  };
  void poll();
  try {
    return await work(taskId);
  } finally {
    running = false;
    if (progressStore.get().taskId === taskId) progressStore.set({ taskId: null, progress: null });
  }
}

/** Asks the running task to stop; the task then ends with the program's "Abgebrochen" text. */
export async function cancelRunningTask(): Promise<void> {
  const { taskId, progress } = progressStore.get();
  if (!taskId) return;
  if (progress) progressStore.set({ progress: { ...progress, cancelling: true } });
  await cancelTask(taskId);
}

export const useTaskProgress = () => useStore(progressStore, (s) => s.progress);
export const useProgressInDialog = () => useStore(progressStore, (s) => s.dialogHosts > 0);

/** An open dialog shows the progress from now on; the returned function ends that. */
export function hostProgressInDialog(): () => void {
  progressStore.set({ dialogHosts: progressStore.get().dialogHosts + 1 });
  return () => progressStore.set({ dialogHosts: progressStore.get().dialogHosts - 1 });
}

/** The program's text for a task stopped by "Abbrechen". */
export const CANCELLED_TEXT = "Abgebrochen. Es wurde nichts geändert.";

/** Whether a failed call ended because the user pressed "Abbrechen". */
export function isCancelled(error: unknown): boolean {
  const text = error instanceof Error ? error.message : String(error);
  return text.includes(CANCELLED_TEXT);
}
