// What the fee list does to its items: reminders and payments for the selection (which may span
// pages), and waiving or deleting a single item. Every failure is shown; none loses data.
import { useState } from "react";
import {
  deleteMemberFee,
  exportFeeReminderPdf,
  listMemberFeesPage,
  recordPayment,
  sendFeeReminder,
  updateFeeStatus,
  type MemberFeeDetail,
} from "../../api/fees";
import { useAction } from "../../hooks/useAction";
import { confirm } from "../../lib/bridge";
import { saveFileDialog } from "../../lib/dialogs";
import { errorBoxText, explainError } from "../../lib/errors";
import { formatEuro, todayIso } from "../../lib/format";
import { notify } from "../../store/notices";
import { withProgress } from "../../store/progress";
import { collectSelected, openAmount, paymentQuestion, reminderMessage } from "./feeLogic";
import type { FeeList } from "./useFeeList";

export function useFeeActions(clubId: string | null, list: FeeList) {
  const remind = useAction(sendFeeReminder, "save");
  // The letters report their progress; "Abbrechen" leaves no file and records no reminder.
  const writeLetters = useAction(
    (club: string, ids: string[], path: string) => withProgress((taskId) => exportFeeReminderPdf(club, ids, path, taskId)),
    "export",
  );
  const pay = useAction(recordPayment, "save");
  const waive = useAction(updateFeeStatus, "save");
  const removeFee = useAction(deleteMemberFee, "deleteFee");
  const [paying, setPaying] = useState(false);

  // "Mahnen": first the letters (one PDF, a page per member), then the reminders are counted.
  // A cancelled file dialog changes nothing.
  const sendReminders = async () => {
    const ids = [...list.selection];
    const path = await saveFileDialog({ filters: [{ name: "PDF", extensions: ["pdf"] }], defaultPath: `mahnungen-${todayIso()}.pdf` });
    if (!path) return;
    const letters = await writeLetters.run(clubId!, ids, path);
    if (!letters.ok) {
      window.alert(errorBoxText("Fehler: ", letters.error));
      return;
    }
    const r = await remind.run(ids);
    if (!r.ok) {
      window.alert(errorBoxText("Fehler: ", r.error));
      return;
    }
    window.alert(reminderMessage(r.value));
    list.setSelection(new Set());
    await list.reload();
  };

  // "Bezahlt" for the selection: what is open on each item is read again from the program (the
  // selection may reach beyond the page in view), the user confirms the count and the sum, then
  // one item after the other; a failure stops the walk, and the items before it stay paid.
  const payAll = async () => {
    setPaying(true);
    try {
      let items: MemberFeeDetail[];
      try {
        const { query } = list;
        ({ found: items } = await collectSelected(list.selection, (offset, limit) => listMemberFeesPage(clubId!, query, offset, limit)));
      } catch (e) {
        notify("Die ausgewählten Beiträge konnten nicht gelesen werden.", explainError(e, "load"));
        return;
      }
      const open = items.filter((f) => openAmount(f) > 0);
      if (open.length === 0) {
        window.alert("Unter den ausgewählten Beiträgen ist keiner mehr offen.");
        await list.reload();
        return;
      }
      if (!(await confirm(paymentQuestion(open.length, open.reduce((sum, f) => sum + openAmount(f), 0))))) return;
      for (const item of open) {
        const r = await pay.run(item.id, openAmount(item), "transfer");
        if (!r.ok) {
          notify("Die Zahlungen konnten nicht alle verbucht werden.", r.error);
          await list.reload();
          return;
        }
      }
      list.setSelection(new Set());
      await list.reload();
    } finally {
      setPaying(false);
    }
  };

  const waiveOne = async (fee: MemberFeeDetail) => {
    const r = await waive.run(fee.id, "waived");
    if (!r.ok) notify(`Der Beitrag von ${fee.member_name} konnte nicht erlassen werden.`, r.error);
    await list.reload();
  };

  const deleteOne = async (fee: MemberFeeDetail) => {
    // Payments recorded for the item go with it; the question says so, with the sum.
    const paid = fee.paid_amount ?? 0;
    const question =
      paid > 0
        ? `Beitrag löschen?\n\nFür den Beitrag von ${fee.member_name} sind Zahlungen über ${formatEuro(paid)} vermerkt. Sie werden mit dem Beitrag gelöscht und fehlen danach in den Summen.`
        : "Beitrag löschen?";
    if (!(await confirm(question))) return;
    const r = await removeFee.run(fee.id);
    if (!r.ok) notify(`Der Beitrag von ${fee.member_name} konnte nicht gelöscht werden.`, r.error);
    list.setSelection((s) => new Set([...s].filter((id) => id !== fee.id)));
    await list.reload();
  };

  return { sendReminders, payAll, waiveOne, deleteOne, busy: remind.busy || writeLetters.busy || paying };
}
