import { useNavigate } from "react-router-dom";
import * as api from "../../api/members";
import { useAction } from "../../hooks/useAction";
import { useFileChoice } from "../../hooks/useFileChoice";
import { saveFileDialog } from "../../lib/dialogs";
import { errorBoxText } from "../../lib/errors";
import { formatDate } from "../../lib/format";
import { inform, notify } from "../../store/notices";
import { fullName } from "./memberLogic";

/** What the member screen reloads after an action. */
export interface MemberReloads {
  member: () => Promise<unknown>;
  groups: () => Promise<unknown>;
  fees: () => Promise<unknown>;
  /** Draws the fee card anew (it loads its own items). */
  redrawFees: () => void;
}

/**
 * The member screen's actions. Each runs through `useAction`; a result the user must read (the
 * export's and the erasure's report) and a failure outside a dialog go to a message box, a
 * failure of a quick change to a corner notice.
 */
export function useMemberActions(m: api.Member | null | undefined, reloads: MemberReloads) {
  const navigate = useNavigate();
  const chooseFile = useFileChoice(saveFileDialog, "openFile");
  const exportAction = useAction(api.exportMemberDataDsgvo, "export");
  const waiveAction = useAction(api.waiveOpenFees, "save");
  const eraseAction = useAction(api.anonymizeMember, "save");

  const exportData = async () => {
    if (!m) return;
    const path = await chooseFile({
      filters: [{ name: "JSON", extensions: ["json"] }],
      defaultPath: `dsgvo-export-${m.last_name}-${m.first_name}.json`,
    });
    if (!path) return;
    const done = await exportAction.run(m.id, path);
    window.alert(done.ok ? done.value : errorBoxText("Fehler: ", done.error));
  };

  // Deleting and setting the exit run inside DeleteMemberDialog, which shows their failures.
  const remove = async (target: api.Member, confirmName?: string) => {
    await api.deleteMember(target.id, confirmName);
    inform(`${fullName(target)} wurde gelöscht.`);
    navigate("/members");
  };

  const setExit = async (target: api.Member, exitDate: string) => {
    await api.updateMember(target.id, { status: "exited", exit_date: exitDate });
    inform(`${fullName(target)} ist jetzt als ausgetreten zum ${formatDate(exitDate)} eingetragen.`);
    await reloads.member();
  };

  const waive = async () => {
    if (!m) return;
    const done = await waiveAction.run(m.id);
    if (done.ok) {
      const n = done.value;
      inform(n === 1 ? "1 offener Beitrag wurde erlassen." : `${n} offene Beiträge wurden erlassen.`);
    } else {
      notify("Die offenen Beiträge wurden nicht erlassen.", done.error);
    }
    await reloads.fees();
    reloads.redrawFees();
  };

  const erase = async () => {
    if (!m) return;
    const done = await eraseAction.run(m.id);
    window.alert(done.ok ? done.value : errorBoxText("Fehler: ", done.error));
    await reloads.member();
    await reloads.groups();
  };

  return { exportData, remove, setExit, waive, erase };
}
