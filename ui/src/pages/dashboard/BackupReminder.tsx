import { HardDrive } from "lucide-react";
import { Link } from "react-router-dom";
import { getSetting } from "../../api/settings";
import { useLoad } from "../../hooks/useLoad";
import { useAppState } from "../../store/appState";
import { useClubStore } from "../../store/clubStore";
import { LAST_BACKUP_KEY, backupOverdue, reminderText } from "../backup/backupAge";

/** A quiet line on the dashboard when the club's data have gone a month without a backup. */
export function BackupReminder() {
  const clubId = useAppState((s) => s.currentClubId);
  const createdAt = useClubStore((s) => s.clubs.find((c) => c.id === clubId)?.created_at ?? null);
  const note = useLoad(
    clubId,
    async () => {
      const last = await getSetting(clubId!, LAST_BACKUP_KEY);
      return { last, overdue: backupOverdue(last, createdAt, Date.now()) };
    },
    "get_setting last_backup_at",
  );
  // Without the note nothing can be said: no reminder while it loads or when it failed.
  if (!note.data?.overdue) return null;
  return (
    <p className="flex flex-wrap items-center gap-x-2 gap-y-1 text-sm text-muted-foreground" data-testid="backup-reminder">
      <HardDrive className="h-4 w-4 shrink-0" aria-hidden="true" />
      <span>{reminderText(note.data.last)}</span>
      <Link to="/backup" className="font-medium text-primary underline-offset-4 hover:underline">
        Backup erstellen
      </Link>
    </p>
  );
}
