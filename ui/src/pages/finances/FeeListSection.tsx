// The fee list a page at a time: toolbar, the offer to select every open item across the pages,
// the table and the pager.
import { useMemo, useState } from "react";
import type { FeeCategory, MemberFeeDetail } from "../../api/fees";
import { Button } from "../../components/ui/button";
import { DataTable } from "../../components/ui/data-table";
import { Pager } from "../../components/ui/pager";
import { explainError } from "../../lib/errors";
import { formatCount } from "../../lib/format";
import { notify } from "../../store/notices";
import { feeColumns, type FeeRowActions } from "./feeColumns";
import { allOpenSelected, emptyFeesText, isSelectable, selectAllOpen } from "./feeLogic";
import { FeeListToolbar } from "./FeeListToolbar";
import { useFeeActions } from "./useFeeActions";
import { FEE_PAGE_SIZE, type FeeList } from "./useFeeList";

const feeId = (f: MemberFeeDetail) => f.id;
const feeLabel = (f: MemberFeeDetail) => `${f.member_name} ${f.category_name}`;

export function FeeListSection({
  clubId,
  list,
  categories,
  onPay,
  onReset,
}: {
  clubId: string;
  list: FeeList;
  categories: readonly FeeCategory[];
  onPay: (f: MemberFeeDetail) => void;
  onReset: (f: MemberFeeDetail) => void;
}) {
  const actions = useFeeActions(clubId, list);
  const act: FeeRowActions = { pay: onPay, reset: onReset, waive: (f) => void actions.waiveOne(f), remove: (f) => void actions.deleteOne(f) };
  const columns = feeColumns(act);
  const { rows, selection, setSelection } = list;
  const selectionOfOpen = useMemo(
    () => ({
      selected: selection as ReadonlySet<string>,
      onChange: setSelection,
      // Ticking selects every open item of the page; unticking clears the whole selection.
      onHeadingChange: () => setSelection(allOpenSelected(rows, selection) ? new Set() : selectAllOpen(rows)),
    }),
    [selection, setSelection, rows],
  );

  return (
    <section className="flex flex-col gap-3" aria-labelledby="fees-heading">
      <FeeListToolbar
        list={list}
        categories={categories}
        busy={actions.busy}
        onRemind={() => void actions.sendReminders()}
        onPay={() => void actions.payAll()}
      />
      <SelectAllOffer list={list} />
      <DataTable
        // Another page or order starts at its top row.
        key={`${list.offset} ${list.sort.column} ${list.sort.direction}`}
        rows={rows}
        columns={columns}
        rowId={feeId}
        serverSort={{ sort: list.sort, onChange: list.setSort }}
        selection={selectionOfOpen}
        selectable={isSelectable}
        rowLabel={feeLabel}
        emptyText={emptyFeesText(list.filters.status)}
        loading={list.loading}
        failed={!!list.error && !list.data}
        className="max-h-[36rem]"
        data-testid="fee-table"
      />
      <Pager offset={list.offset} pageSize={FEE_PAGE_SIZE} total={list.total} onOffsetChange={list.setOffset} />
      {actions.dialog}
    </section>
  );
}

/**
 * While every open item of the page is selected and more pages follow: the offer to select all
 * of them. Only open items can be reminded or paid, so it is made when the list shows open items
 * only (status "Offen"); the ids then come from the program.
 */
function SelectAllOffer({ list }: { list: FeeList }) {
  const [fetching, setFetching] = useState(false);
  const { rows, selection, total } = list;
  if (list.filters.status !== "open" || total <= rows.length || !allOpenSelected(rows, selection)) return null;
  const selectAll = async () => {
    setFetching(true);
    try {
      list.setSelection(new Set(await list.matchingIds()));
    } catch (e) {
      notify("Die Beiträge konnten nicht alle ausgewählt werden.", explainError(e, "load"));
    } finally {
      setFetching(false);
    }
  };
  return (
    <div className="flex flex-wrap items-center gap-2 rounded-md border px-3 py-2 text-sm" data-testid="select-all-offer">
      {selection.size >= total ? (
        <span>{`Alle ${formatCount(total)} offenen Beiträge der Liste sind ausgewählt.`}</span>
      ) : (
        <>
          <span>{`Alle ${formatCount(rows.length)} Beiträge dieser Seite sind ausgewählt.`}</span>
          <Button variant="link" size="sm" disabled={fetching} onClick={() => void selectAll()}>
            {`Alle ${formatCount(total)} auswählen`}
          </Button>
        </>
      )}
    </div>
  );
}
