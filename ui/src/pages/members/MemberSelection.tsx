import { useState } from "react";
import type { Group } from "../../api/groups";
import { Button } from "../../components/ui/button";
import { errorBoxText, explainError } from "../../lib/errors";
import { formatCount } from "../../lib/format";
import { inform } from "../../store/notices";
import { AssignFeeCategoryButton } from "../finances/AssignFeeCategoryDialog";
import { BulkToolbar } from "./bulkActions";
import { MandateReferencesAction } from "./MandateReferencesDialog";
import { showMessage } from "./memberImport";
import type { MemberList } from "./useMemberList";

/**
 * What stands above the member list while members are selected: the offer to select every
 * member of the list across its pages (the ids come from the program), and the bar of bulk
 * actions, which act on every selected id, shown or not.
 */
export function MemberSelection({
  clubId,
  list,
  selected,
  onSelect,
  groups,
  onChanged,
}: {
  clubId: string;
  list: MemberList;
  selected: ReadonlySet<string>;
  onSelect: (ids: Set<string>) => void;
  groups: readonly Group[];
  /** After a change: reload the list (and clear the selection when `cleared`). */
  onChanged: (cleared: boolean) => Promise<void>;
}) {
  const [fetching, setFetching] = useState(false);
  if (selected.size === 0) return null;
  const pageSelected = list.rows.length > 0 && list.rows.every((m) => selected.has(m.id));
  const morePages = list.total > list.rows.length;

  const selectAll = async () => {
    setFetching(true);
    try {
      onSelect(new Set(await list.matchingIds()));
    } catch (e) {
      showMessage(errorBoxText("Fehler: ", explainError(e, "load")));
    } finally {
      setFetching(false);
    }
  };

  const ids = [...selected];
  return (
    <>
      {pageSelected && morePages && (
        <div className="flex flex-wrap items-center gap-2 rounded-md border px-3 py-2 text-sm" data-testid="select-all-offer">
          {selected.size >= list.total ? (
            <span>{`Alle ${formatCount(list.total)} Mitglieder der Liste sind ausgewählt.`}</span>
          ) : (
            <>
              <span>{`Alle ${formatCount(list.rows.length)} Mitglieder dieser Seite sind ausgewählt.`}</span>
              <Button variant="link" size="sm" disabled={fetching} onClick={() => void selectAll()}>
                {`Alle ${formatCount(list.total)} auswählen`}
              </Button>
            </>
          )}
        </div>
      )}
      <BulkToolbar
        ctx={{ clubId, memberIds: ids, groups }}
        onChanged={onChanged}
        onClear={() => onSelect(new Set())}
        extra={
          <>
            <AssignFeeCategoryButton
              clubId={clubId}
              memberIds={ids}
              onDone={(message) => {
                inform(message);
                void onChanged(true);
              }}
            />
            <MandateReferencesAction clubId={clubId} memberIds={ids} onDone={() => void onChanged(true)} />
          </>
        }
      />
    </>
  );
}
