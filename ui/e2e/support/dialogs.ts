import type { Page } from "@playwright/test";

/**
 * The program's native dialogs answered at the bridge, as the window would after the user's
 * click (browser mode without a screen has none). Change the answers between steps; every
 * message box text and every opened path is recorded.
 */
export interface DialogAnswers {
  /** Path the file-save dialog returns; null is "Abbrechen". */
  save: string | null;
  /** Path the file-open dialog returns; null is "Abbrechen". */
  open: string | null;
  /** The confirmation box's answer. */
  confirm: boolean;
  /** Texts of the message boxes shown, in order. */
  messages: string[];
  /** Suggested names the save dialogs offered, in order. */
  suggested: string[];
  /** Paths handed to the desktop's default program. */
  opened: string[];
}

export async function answerDialogs(page: Page): Promise<DialogAnswers> {
  const answers: DialogAnswers = { save: null, open: null, confirm: true, messages: [], suggested: [], opened: [] };
  await page.route("**/api/invoke", async (route) => {
    const call = route.request().postDataJSON() as { name: string; args: Record<string, unknown> };
    const reply = (value: unknown) => route.fulfill({ json: { ok: true, value } });
    switch (call.name) {
      case "plugin:dialog|message":
        answers.messages.push(String(call.args.message));
        return reply(null);
      case "plugin:dialog|confirm":
        return reply(answers.confirm);
      case "plugin:dialog|save":
        answers.suggested.push(String(call.args.defaultPath ?? ""));
        return reply(answers.save);
      case "plugin:dialog|open":
        return reply(answers.open);
      case "plugin:shell|open":
        answers.opened.push(String(call.args.path));
        return reply(null);
      default:
        return route.continue();
    }
  });
  return answers;
}
