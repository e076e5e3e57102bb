import { UserMinus } from "lucide-react";
import type { GroupMember } from "../../api/groups";
import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import type { Column } from "../../components/ui/data-table";
import { roleLabel, statusLabel } from "../../lib/labels";
import { memberStatusVariant } from "../members/memberLogic";

/** The columns of a group's member table; the last one offers to take the member out. */
export function groupMemberColumns(onRemove: (m: GroupMember) => void): Column<GroupMember>[] {
  return [
    {
      id: "name",
      header: "Name",
      cell: (m) => (
        <span className="block max-w-[16rem] truncate font-medium" title={`${m.first_name} ${m.last_name}`}>
          {`${m.first_name} ${m.last_name}`}
        </span>
      ),
    },
    {
      id: "email",
      header: "E-Mail",
      className: "hidden lg:table-cell",
      cell: (m) => (
        <span className="block max-w-[16rem] truncate" title={m.email ?? undefined}>
          {m.email || "–"}
        </span>
      ),
    },
    { id: "role", header: "Rolle", cell: (m) => <Badge variant="outline">{roleLabel(m.role)}</Badge> },
    {
      id: "status",
      header: "Status",
      cell: (m) => <Badge variant={memberStatusVariant(m.status)}>{statusLabel(m.status)}</Badge>,
    },
    {
      id: "action",
      header: "Aktion",
      className: "text-right",
      cell: (m) => (
        <Button
          variant="ghost"
          size="icon"
          aria-label={`${m.first_name} ${m.last_name} aus der Gruppe entfernen`}
          onClick={() => onRemove(m)}
        >
          <UserMinus />
        </Button>
      ),
    },
  ];
}
