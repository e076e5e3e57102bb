import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { explainError, type ExplainedError } from "../lib/errors";

export interface Loaded<T> {
  /** The result for the current key; undefined while it has not arrived (or failed). */
  data: T | undefined;
  /** True from the start of a load for the current key until its result or failure. */
  loading: boolean;
  /** The explained failure of the last load for the current key. */
  error: ExplainedError | null;
  /** Loads again for the current key; resolves when the result is in. */
  reload: () => Promise<void>;
  /** Replaces the data in place, for example after a change the screen made itself. */
  setData: (update: (current: T | undefined) => T | undefined) => void;
}

interface State<T> {
  key: string | null;
  data: T | undefined;
  loading: boolean;
  error: ExplainedError | null;
}

/**
 * Loads data for a key (usually the club or record identifier, plus whatever the request
 * depends on) and loads again whenever the key changes. A result that arrives for an older key
 * or an older request is dropped, so a slow answer about the previous club never overwrites the
 * current one. With a null key nothing is loaded. Failures are logged under `label` and
 * returned explained; the screen decides how to show them.
 */
export function useLoad<T>(key: string | null, load: () => Promise<T>, label = "load"): Loaded<T> {
  const [state, setState] = useState<State<T>>({ key, data: undefined, loading: key !== null, error: null });
  const loadRef = useRef(load);
  useLayoutEffect(() => {
    loadRef.current = load;
  });
  const request = useRef(0);
  const keyRef = useRef(key);
  useLayoutEffect(() => {
    keyRef.current = key;
  }, [key]);

  const run = useCallback(
    async (forKey: string) => {
      const ticket = ++request.current;
      setState((s) => ({
        key: forKey,
        data: s.key === forKey ? s.data : undefined,
        loading: true,
        error: null,
      }));
      try {
        const data = await loadRef.current();
        if (ticket !== request.current || keyRef.current !== forKey) return;
        setState({ key: forKey, data, loading: false, error: null });
      } catch (e) {
        console.error(`${label}:`, e);
        if (ticket !== request.current || keyRef.current !== forKey) return;
        setState((s) => ({ ...s, key: forKey, loading: false, error: explainError(e, "load") }));
      }
    },
    [label],
  );

  useEffect(() => {
    if (key !== null) void run(key);
  }, [key, run]);

  const reload = useCallback(async () => {
    if (keyRef.current !== null) await run(keyRef.current);
  }, [run]);

  const setData = useCallback((update: (current: T | undefined) => T | undefined) => {
    setState((s) => ({ ...s, data: update(s.data) }));
  }, []);

  const current = state.key === key;
  return {
    data: current ? state.data : undefined,
    loading: key !== null && (!current || state.loading),
    error: current ? state.error : null,
    reload,
    setData,
  };
}
