import { useCallback } from "react";
import { errorBoxText, type ActionKind } from "../lib/errors";
import { useAction } from "./useAction";

/**
 * A file or folder dialog (`saveFileDialog`, `openFolderDialog` …) as an action: when the dialog
 * itself fails, a message box says why and the choice counts as cancelled (null), so a screen
 * needs no `try` block around it.
 */
export function useFileChoice<A extends unknown[]>(dialog: (...args: A) => Promise<string | null>, kind: ActionKind = "export") {
  const { run } = useAction(dialog, kind);
  return useCallback(
    async (...args: A): Promise<string | null> => {
      const r = await run(...args);
      if (r.ok) return r.value;
      window.alert(errorBoxText("Fehler: ", r.error));
      return null;
    },
    [run],
  );
}
