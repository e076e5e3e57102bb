import type { Member } from "../../api/members";
import { Select } from "../../components/ui/select";

/** Why nobody can write or vote: every message, comment and vote names a member of the club. */
export const NO_ACTIVE_MEMBERS =
  "Der Verein hat keine aktiven Mitglieder. Nachrichten, Kommentare und Stimmen brauchen ein aktives Mitglied als Absender: Legen Sie zuerst ein Mitglied an.";

/** The member a message, comment or vote is written as. */
export function SenderSelect({
  members,
  value,
  onChange,
  id,
  className,
}: {
  members: readonly Member[];
  value: string;
  onChange: (id: string) => void;
  id?: string;
  className?: string;
}) {
  return (
    <Select
      id={id}
      value={value}
      onChange={(e) => onChange(e.target.value)}
      className={className}
      options={members.map((m) => ({ value: m.id, label: `${m.first_name} ${m.last_name}` }))}
    />
  );
}
