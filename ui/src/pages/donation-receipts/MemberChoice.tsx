import { useMemo, useState } from "react";
import { Input } from "../../components/ui/input";
import { Select } from "../../components/ui/select";
import { formatDate } from "../../lib/format";
import { matchesQuery, type DonorMember } from "./donationLogic";

const SHOWN = 200;

/**
 * One member out of many: a search field (name or number) above a list of the matches, each
 * with number and birth date so that namesakes can be told apart.
 */
export function MemberChoice({
  id,
  members,
  value,
  onChange,
}: {
  id?: string;
  members: ReadonlyArray<DonorMember & { date_of_birth?: string | null }>;
  value: string;
  onChange: (id: string) => void;
}) {
  const [query, setQuery] = useState("");
  const matches = useMemo(
    () => members.filter((m) => m.id === value || matchesQuery(query, [m.first_name, m.last_name, m.member_number])),
    [members, query, value],
  );
  const label = (m: (typeof members)[number]) =>
    `${m.last_name}, ${m.first_name}${m.member_number ? ` (${m.member_number})` : ""}${m.date_of_birth ? `, geb. ${formatDate(m.date_of_birth)}` : ""}`;
  return (
    <div className="flex flex-col gap-2">
      <Input
        type="search"
        value={query}
        onChange={(e) => setQuery(e.target.value)}
        placeholder="Name oder Mitgliedsnummer suchen"
        aria-label="Mitglied suchen"
      />
      <Select id={id} value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="">Mitglied auswählen...</option>
        {matches.slice(0, SHOWN).map((m) => (
          <option key={m.id} value={m.id}>
            {label(m)}
          </option>
        ))}
      </Select>
      {matches.length > SHOWN && <p className="text-xs text-muted-foreground">… {matches.length - SHOWN} weitere, Suche verfeinern</p>}
    </div>
  );
}
