// Above the fee list: its heading with the count of all matches, the actions for the selection
// and the search and filter fields (each applied by the program to every page).
import { Bell, CheckCircle, Search } from "lucide-react";
import type { FeeCategory } from "../../api/fees";
import { Button } from "../../components/ui/button";
import { Input } from "../../components/ui/input";
import { Select } from "../../components/ui/select";
import { formatCount } from "../../lib/format";
import { STATUS_FILTERS } from "./feeLogic";
import type { FeeList } from "./useFeeList";

export function FeeListToolbar({
  list,
  categories,
  busy,
  onRemind,
  onPay,
}: {
  list: FeeList;
  categories: readonly FeeCategory[];
  busy: boolean;
  onRemind: () => void;
  onPay: () => void;
}) {
  const selectedCount = list.selection.size;
  return (
    <div className="flex flex-wrap items-center gap-2">
      <h2 id="fees-heading" className="mr-auto text-lg font-semibold">
        {list.data ? `Beiträge (${formatCount(list.total)})` : "Beiträge"}
      </h2>
      {selectedCount > 0 && (
        <>
          <span className="text-sm text-muted-foreground" data-testid="selected-count">
            {formatCount(selectedCount)} ausgewählt
          </span>
          <Button variant="outline" size="sm" onClick={onRemind} disabled={busy}>
            <Bell /> Mahnen
          </Button>
          <Button variant="outline" size="sm" onClick={onPay} disabled={busy}>
            <CheckCircle /> Bezahlt
          </Button>
        </>
      )}
      <div className="relative w-56">
        <Search className="absolute left-2 top-2.5 h-4 w-4 text-muted-foreground" />
        <Input
          aria-label="Beiträge suchen"
          className="h-9 pl-8"
          placeholder="Name oder Mitgliedsnr."
          value={list.searchInput}
          onChange={(e) => list.setSearchInput(e.target.value)}
        />
      </div>
      <div className="w-44">
        <Select
          aria-label="Kategorie"
          className="h-9"
          options={[{ value: "", label: "Alle Kategorien" }, ...categories.map((c) => ({ value: c.id, label: c.name }))]}
          value={list.filters.categoryId}
          onChange={(e) => list.setFilters({ categoryId: e.target.value })}
        />
      </div>
      <div className="w-28">
        <Input
          aria-label="Jahr"
          className="h-9"
          type="number"
          placeholder="Jahr"
          value={list.filters.year}
          onChange={(e) => list.setFilters({ year: e.target.value })}
        />
      </div>
      <div className="w-40">
        <Select
          aria-label="Status"
          className="h-9"
          options={STATUS_FILTERS}
          value={list.filters.status}
          onChange={(e) => list.setFilters({ status: e.target.value })}
        />
      </div>
    </div>
  );
}
