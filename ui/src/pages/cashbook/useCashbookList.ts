// The cash book of a year a page at a time: search, type and order go to the program, which
// answers with one page, the count of matches and the sums of the whole year.
import { useEffect, useMemo, useRef, useState } from "react";
import { listCashbookPage } from "../../api/cashbook";
import { usePagedLoad } from "../../hooks/usePagedLoad";
import type { SortState } from "../../lib/table";
import { cashbookQuery } from "./cashbookLogic";

/** Rows per page of the cash book. */
export const CASHBOOK_PAGE_SIZE = 50;

export function useCashbookList(clubId: string, initialYear: number) {
  const [year, setYearValue] = useState(initialYear);
  const [entryType, setEntryTypeValue] = useState("");
  const [searchInput, setSearchInput] = useState("");
  const [search, setSearch] = useState("");
  const [sort, setSortState] = useState<SortState>({ column: "entry_number", direction: "asc" });
  const [offset, setOffset] = useState(0);
  const query = useMemo(() => cashbookQuery(year, entryType, search, sort), [year, entryType, search, sort]);
  const key = JSON.stringify([query, offset]);
  const page = usePagedLoad(clubId, key, () => listCashbookPage(clubId, query, offset, CASHBOOK_PAGE_SIZE), "list_cashbook_page");

  // Searching runs in the database; a short pause after typing keeps it to one query.
  const applied = useRef("");
  useEffect(() => {
    const t = window.setTimeout(() => {
      const text = searchInput.trim();
      if (text === applied.current) return;
      applied.current = text;
      setSearch(text);
      setOffset(0);
    }, 250);
    return () => window.clearTimeout(t);
  }, [searchInput]);

  const atTop = <A,>(set: (value: A) => void) => (value: A) => {
    set(value);
    setOffset(0);
  };
  return {
    year,
    setYear: atTop(setYearValue),
    entryType,
    setEntryType: atTop(setEntryTypeValue),
    searchInput,
    setSearchInput,
    sort,
    setSort: atTop(setSortState),
    offset,
    setOffset,
    /** A search or type filter narrows the list (an empty list then is no empty year). */
    filtered: search !== "" || entryType !== "",
    rows: page.data?.rows ?? [],
    total: page.data?.total ?? 0,
    data: page.data,
    loading: page.loading,
    error: page.error,
    reload: page.reload,
  };
}

export type CashbookList = ReturnType<typeof useCashbookList>;
