// The fee list a page at a time: search, filters and order go to the program, which answers with
// one page, the count and the sums of every match. The selection is of ids and spans pages.
import { useEffect, useMemo, useRef, useState } from "react";
import { listMemberFeeIds, listMemberFeesPage } from "../../api/fees";
import { usePagedLoad } from "../../hooks/usePagedLoad";
import type { SortState } from "../../lib/table";
import { feeListQuery, type FeeFilters } from "./feeLogic";

/** Rows per page of the fee list. */
export const FEE_PAGE_SIZE = 50;

const NO_FILTERS: FeeFilters = { status: "", search: "", categoryId: "", year: "" };

export function useFeeList(clubId: string | null) {
  const [filters, setFilterState] = useState<FeeFilters>(NO_FILTERS);
  const [searchInput, setSearchInput] = useState("");
  const [sort, setSortState] = useState<SortState>({ column: "due_date", direction: "asc" });
  const [offset, setOffset] = useState(0);
  const [selection, setSelection] = useState<Set<string>>(new Set());
  const query = useMemo(() => feeListQuery(filters, sort), [filters, sort]);
  const key = JSON.stringify([query, offset]);
  const page = usePagedLoad(clubId, key, () => listMemberFeesPage(clubId!, query, offset, FEE_PAGE_SIZE), "list_member_fees_page");

  // A changed filter shows other items: start at the first page with nothing selected, so that
  // no action ever reaches an item the list no longer shows.
  const setFilters = (change: Partial<FeeFilters>) => {
    setFilterState((f) => ({ ...f, ...change }));
    setOffset(0);
    setSelection(new Set());
  };
  // Searching runs in the database; a short pause after typing keeps it to one query.
  const appliedSearch = useRef("");
  useEffect(() => {
    const t = window.setTimeout(() => {
      const search = searchInput.trim();
      if (search === appliedSearch.current) return;
      appliedSearch.current = search;
      setFilterState((f) => ({ ...f, search }));
      setOffset(0);
      setSelection(new Set());
    }, 250);
    return () => window.clearTimeout(t);
  }, [searchInput]);

  return {
    filters,
    setFilters,
    searchInput,
    setSearchInput,
    sort,
    setSort: (next: SortState) => {
      setSortState(next);
      setOffset(0);
    },
    offset,
    setOffset,
    selection,
    setSelection,
    query,
    rows: page.data?.rows ?? [],
    total: page.data?.total ?? 0,
    openSum: page.data?.open_sum ?? 0,
    paidSum: page.data?.paid_sum ?? 0,
    data: page.data,
    loading: page.loading,
    error: page.error,
    reload: page.reload,
    /** The ids of every item the list shows across its pages, in its order. */
    matchingIds: () => listMemberFeeIds(clubId!, query),
  };
}

export type FeeList = ReturnType<typeof useFeeList>;
