import { AlertTriangle, CheckCircle2, Download, HardDrive, Upload } from "lucide-react";
import { useState } from "react";
import { createBackup, restoreBackup } from "../../api/backup";
import { getSetting } from "../../api/settings";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/ui/card";
import { PageHeader } from "../../components/ui/page-header";
import { useAction } from "../../hooks/useAction";
import { useLoad } from "../../hooks/useLoad";
import { confirm } from "../../lib/bridge";
import { openFileDialog, saveFileDialog } from "../../lib/dialogs";
import { errorBoxText } from "../../lib/errors";
import { todayIso } from "../../lib/format";
import { useRouteTitle } from "../../lib/routeContext";
import { appState, useAppState } from "../../store/appState";
import { isCancelled, withProgress } from "../../store/progress";
import { clubStore } from "../../store/clubStore";
import { chooseCurrentClub } from "../../store/restart";
import { LAST_BACKUP_KEY, lastBackupText, restoredText } from "./backupAge";

type Result = { ok: boolean; text: string } | null;

function ResultCard({ result }: { result: NonNullable<Result> }) {
  const Icon = result.ok ? CheckCircle2 : AlertTriangle;
  return (
    <Card
      role={result.ok ? "status" : "alert"}
      data-testid="backup-result"
      className={result.ok ? "border-green-600 dark:border-green-500" : "border-red-600 dark:border-red-500"}
    >
      <CardContent className="flex items-start gap-3 p-4">
        <Icon
          className={result.ok ? "h-5 w-5 shrink-0 text-green-600 dark:text-green-500" : "h-5 w-5 shrink-0 text-red-600 dark:text-red-500"}
          aria-hidden="true"
        />
        <p className="min-w-0 whitespace-pre-line break-words text-sm">{result.text}</p>
      </CardContent>
    </Card>
  );
}

export default function BackupPage() {
  const title = useRouteTitle();
  const clubId = useAppState((s) => s.currentClubId);
  const lastBackup = useLoad(clubId, () => getSetting(clubId!, LAST_BACKUP_KEY), "get_setting last_backup_at");
  // Both report their progress; "Abbrechen" leaves no file, or the current data as they were.
  const backup = useAction((path: string) => withProgress((taskId) => createBackup(path, taskId)), "backup");
  const restore = useAction((path: string) => withProgress((taskId) => restoreBackup(path, taskId)), "restore");
  const [result, setResult] = useState<Result>(null);
  const busy = backup.busy || restore.busy;

  const startBackup = async () => {
    const path = await saveFileDialog({
      filters: [
        { name: "ZIP Backup (DB + Dokumente)", extensions: ["zip"] },
        { name: "SQLite Datenbank", extensions: ["db"] },
      ],
      defaultPath: `talmora-backup-${todayIso()}.zip`,
    });
    if (!path) return;
    setResult(null);
    const r = await backup.run(path);
    if (!r.ok && isCancelled(r.error.message)) {
      setResult({ ok: false, text: "Die Sicherung wurde abgebrochen. Es wurde keine Datei geschrieben." });
      return;
    }
    setResult(r.ok ? { ok: true, text: r.value } : { ok: false, text: errorBoxText("Fehler: ", r.error) });
    if (r.ok) void lastBackup.reload();
  };

  const startRestore = async () => {
    const path = await openFileDialog({ filters: [{ name: "Backup-Dateien", extensions: ["zip", "db"] }] });
    if (!path) return;
    if (!(await confirm("Achtung: Alle aktuellen Daten werden durch das Backup ersetzt. Fortfahren?"))) return;
    setResult(null);
    const r = await restore.run(path);
    if (!r.ok) {
      const cancelled = isCancelled(r.error.message);
      setResult({ ok: false, text: cancelled ? "Die Wiederherstellung wurde abgebrochen. Ihre Daten sind unverändert." : errorBoxText("Fehler: ", r.error) });
      return;
    }
    // The program has the restored data already: choose the club anew as at a start, so that
    // no screen goes on with the data from before. Nothing needs a restart.
    await chooseCurrentClub();
    setResult({ ok: true, text: restoredText(r.value, clubStore.get().clubs.length, appState.get().currentClubName) });
    void lastBackup.reload();
  };

  return (
    <>
      <PageHeader title={title} />
      <div className="flex max-w-[42rem] flex-col gap-6 p-6">
        <Card>
          <CardHeader>
            <CardTitle className="flex items-center gap-2 text-base">
              <Download className="h-5 w-5" aria-hidden="true" />
              Backup erstellen
            </CardTitle>
            <CardDescription>
              Erstellen Sie eine Sicherungskopie Ihrer gesamten Vereinsdaten inkl. Dokumente und Belege.
            </CardDescription>
          </CardHeader>
          <CardContent className="flex flex-col items-start gap-3">
            <Button onClick={() => void startBackup()} disabled={busy}>
              <HardDrive aria-hidden="true" />
              {backup.busy ? "Wird erstellt..." : "Backup erstellen"}
            </Button>
            {!lastBackup.loading && !lastBackup.error && (
              <p className="text-sm text-muted-foreground" data-testid="last-backup">
                {lastBackupText(lastBackup.data ?? null)}
              </p>
            )}
          </CardContent>
        </Card>

        <Card>
          <CardHeader>
            <CardTitle className="flex items-center gap-2 text-base">
              <Upload className="h-5 w-5" aria-hidden="true" />
              Backup wiederherstellen
            </CardTitle>
            <CardDescription>Stellen Sie Ihre Daten aus einer Sicherungskopie wieder her (.zip oder .db Datei).</CardDescription>
          </CardHeader>
          <CardContent className="flex flex-col items-start gap-4">
            <div className="flex w-full items-start gap-2 rounded-md border border-yellow-300 bg-yellow-50 p-3 text-sm text-yellow-900 dark:border-yellow-700/60 dark:bg-yellow-950/40 dark:text-yellow-200">
              <AlertTriangle className="mt-0.5 h-4 w-4 shrink-0" aria-hidden="true" />
              <span>Die Wiederherstellung überschreibt alle aktuellen Daten unwiderruflich.</span>
            </div>
            <Button variant="outline" onClick={() => void startRestore()} disabled={busy}>
              <Upload aria-hidden="true" />
              {restore.busy ? "Wird wiederhergestellt..." : "Backup-Datei auswählen"}
            </Button>
          </CardContent>
        </Card>

        {result && <ResultCard result={result} />}
      </div>
    </>
  );
}
