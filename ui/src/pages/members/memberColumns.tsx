import { Mail, Phone, Trash2 } from "lucide-react";
import { useMemo } from "react";
import type { Member } from "../../api/members";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import type { Column } from "../../components/ui/data-table";
import { formatDate } from "../../lib/format";
import { roleLabel, statusLabel } from "../../lib/labels";
import { fullName, memberStatusVariant } from "./memberLogic";

/** The member list's columns. The program sorts the list: a column's `sortValue` only marks it
 * sortable, and its id is the sort name the program knows. Keep the handlers stable. */
export function useMemberColumns(
  categories: Readonly<Record<string, string>>,
  onEdit: (m: Member) => void,
  onDelete: (m: Member) => void,
): Column<Member>[] {
  return useMemo<Column<Member>[]>(
    () => [
      {
        id: "last_name",
        header: "Name",
        sortValue: (m) => m.last_name,
        cell: (m) => (
          <div className="min-w-0">
            <div className="truncate font-medium" title={`${m.last_name}, ${m.first_name}`}>
              {`${m.last_name}, ${m.first_name}`}
            </div>
            {m.member_number && (
              <div className="truncate text-xs text-muted-foreground" title={`Nr. ${m.member_number}`}>
                Nr. {m.member_number}
              </div>
            )}
          </div>
        ),
      },
      {
        id: "contact",
        header: "Kontakt",
        className: "hidden lg:table-cell",
        width: "15rem",
        cell: (m) => (
          <div className="flex min-w-0 flex-col gap-0.5 text-sm">
            {m.email && (
              <span className="flex min-w-0 items-center gap-1.5" title={m.email}>
                <Mail className="h-3.5 w-3.5 shrink-0 text-muted-foreground" aria-hidden="true" />
                <span className="truncate">{m.email}</span>
              </span>
            )}
            {m.phone && (
              <span className="flex min-w-0 items-center gap-1.5" title={m.phone}>
                <Phone className="h-3.5 w-3.5 shrink-0 text-muted-foreground" aria-hidden="true" />
                <span className="truncate">{m.phone}</span>
              </span>
            )}
          </div>
        ),
      },
      {
        id: "status",
        header: "Status",
        sortValue: (m) => m.status,
        width: "7.5rem",
        cell: (m) => <Badge variant={memberStatusVariant(m.status)}>{statusLabel(m.status)}</Badge>,
      },
      {
        id: "role",
        header: "Rolle",
        sortValue: (m) => m.role,
        width: "8.5rem",
        cell: (m) => (
          <div className="truncate" title={roleLabel(m.role)}>
            {roleLabel(m.role)}
          </div>
        ),
      },
      {
        id: "join_date",
        header: "Eintritt",
        className: "hidden xl:table-cell whitespace-nowrap",
        width: "7rem",
        sortValue: (m) => m.join_date,
        cell: (m) => formatDate(m.join_date),
      },
      {
        id: "fee",
        header: "Beitrag",
        // From 1536 px only: at 1280 px it pushed the actions out of the table.
        className: "hidden 2xl:table-cell",
        width: "10rem",
        cell: (m) => (
          <div className="truncate" title={categories[m.id] ?? undefined}>
            {categories[m.id] ?? "–"}
          </div>
        ),
      },
      {
        id: "actions",
        header: "Aktionen",
        className: "text-right whitespace-nowrap",
        width: "9.5rem",
        ownClicks: true,
        cell: (m) => (
          <div className="flex justify-end gap-1">
            <Button variant="ghost" size="sm" onClick={() => onEdit(m)}>
              Bearbeiten
            </Button>
            <Button
              variant="ghost"
              size="icon"
              className="text-destructive hover:text-destructive"
              aria-label={`${fullName(m)} löschen`}
              onClick={() => onDelete(m)}
            >
              <Trash2 />
            </Button>
          </div>
        ),
      },
    ],
    [categories, onEdit, onDelete],
  );

}
