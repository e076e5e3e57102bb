// The member list a page at a time: search, status and sort go to the program, which answers
// with the rows of one page and the count of all that match. A club of 100,000 members thus
// costs no more per keystroke than one of fifty.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { listMemberIds, listMembersPage, type MemberFilters, type PageSort } from "../../api/members";
import { useLoad } from "../../hooks/useLoad";
import type { SortState } from "../../lib/table";

/** Rows per page of the member list. */
export const MEMBER_PAGE_SIZE = 50;

/** The filters the program applies for the status choice ("all": none) and the typed search. */
export function memberQueryFilters(status: string, search: string): MemberFilters {
  const filters: MemberFilters = {};
  if (status !== "all") filters.status = status;
  if (search.trim() !== "") filters.search = search;
  return filters;
}

export const pageSort = (sort: SortState): PageSort => ({ sort: sort.column, descending: sort.direction === "desc" });

export function useMemberList(clubId: string) {
  const [search, setSearchText] = useState("");
  const [status, setStatusValue] = useState("all");
  const [sort, setSortState] = useState<SortState>({ column: "last_name", direction: "asc" });
  const [offset, setOffset] = useState(0);
  const filters = useMemo(() => memberQueryFilters(status, search), [status, search]);
  const order = useMemo(() => pageSort(sort), [sort]);
  const query = JSON.stringify([filters, order, offset]);

  // Keyed by the club only: a new query loads again in place, so the rows of the last answer
  // stay in view until the next arrives (no flicker per keystroke); late answers are dropped.
  const page = useLoad(clubId, () => listMembersPage(clubId, filters, order, offset, MEMBER_PAGE_SIZE), "list_members_page");
  const club = useLoad(clubId, () => listMembersPage(clubId, {}, order, 0, 1), "list_members_page");
  const firstQuery = useRef<string | null>(query);
  const reloadPage = page.reload;
  useEffect(() => {
    if (firstQuery.current === query) return;
    firstQuery.current = null;
    void reloadPage();
  }, [query, reloadPage]);

  const reloadClub = club.reload;
  const reload = useCallback(async () => {
    await Promise.all([reloadPage(), reloadClub()]);
  }, [reloadPage, reloadClub]);

  // Stable, so that the table need not render again when only the typed text changed.
  const setSearch = useCallback((text: string) => {
    setSearchText(text);
    setOffset(0);
  }, []);
  const setStatus = useCallback((value: string) => {
    setStatusValue(value);
    setOffset(0);
  }, []);
  const setSort = useCallback((next: SortState) => {
    setSortState(next);
    setOffset(0);
  }, []);

  return {
    search,
    setSearch,
    status,
    setStatus,
    sort,
    setSort,
    offset,
    setOffset,
    filtered: search.trim() !== "" || status !== "all",
    rows: page.data?.rows ?? [],
    /** Members matching search and status. */
    total: page.data?.total ?? 0,
    /** Members of the club. */
    clubTotal: club.data?.total ?? 0,
    loading: page.loading || club.loading,
    loaded: page.data !== undefined && club.data !== undefined,
    error: page.error ?? club.error,
    reload,
    /** The ids of every member the list shows across its pages, in its order. */
    matchingIds: () => listMemberIds(clubId, filters, order),
  };
}

export type MemberList = ReturnType<typeof useMemberList>;
