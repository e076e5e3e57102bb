// A list the program hands out a page at a time: loaded for the club, and loaded again in place
// whenever the query (filters, order, offset) changes, so the rows of the last answer stay in
// view until the next arrives (no flicker per keystroke); late answers are dropped by useLoad.
import { useEffect, useRef } from "react";
import { useLoad } from "./useLoad";

export function usePagedLoad<T>(clubId: string | null, query: string, load: () => Promise<T>, label: string) {
  const page = useLoad(clubId, load, label);
  const firstQuery = useRef<string | null>(query);
  const reload = page.reload;
  useEffect(() => {
    if (firstQuery.current === query) return;
    firstQuery.current = null;
    void reload();
  }, [query, reload]);
  return page;
}
