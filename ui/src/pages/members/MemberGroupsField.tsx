import { X } from "lucide-react";
import type { Group } from "../../api/groups";
import { Badge } from "../../components/ui/badge";
import { Select } from "../../components/ui/select";

const groupBadgeStyle = (g: Pick<Group, "color">) => (g.color ? { borderColor: g.color, color: g.color } : undefined);

/** The member's groups as removable badges and a list to add one; nothing without groups. */
export function MemberGroupsField({
  allGroups,
  chosen,
  onChange: setChosen,
}: {
  allGroups: readonly Group[];
  chosen: string[];
  onChange: (ids: string[]) => void;
}) {
  if (allGroups.length === 0) return null;
  const notChosen = allGroups.filter((g) => !chosen.includes(g.id));
  return (
    <div className="flex flex-col gap-2">
      <span className="text-sm font-medium">Gruppen</span>
      <div className="flex flex-wrap gap-2" data-testid="chosen-groups">
        {chosen.map((id) => {
          const g = allGroups.find((x) => x.id === id);
          if (!g) return null;
          return (
            <button
              key={id}
              type="button"
              aria-label={`${g.name} entfernen`}
              onClick={() => setChosen(chosen.filter((x) => x !== id))}
            >
              <Badge variant="outline" style={groupBadgeStyle(g)} className="gap-1">
                {g.name}
                <X className="h-3 w-3" aria-hidden="true" />
              </Badge>
            </button>
          );
        })}
      </div>
      {notChosen.length > 0 && (
        <Select
          aria-label="Gruppe hinzufügen"
          value=""
          onChange={(e) => {
            if (e.target.value) setChosen([...chosen, e.target.value]);
          }}
        >
          <option value="">Gruppe hinzufügen...</option>
          {notChosen.map((g) => (
            <option key={g.id} value={g.id}>
              {g.name}
            </option>
          ))}
        </Select>
      )}
    </div>
  );
}
