import type { Page } from "@playwright/test";

// Native dialogs and the desktop's "open with" are answered at the bridge, as the program's
// window would after the user's click; every call is recorded for the test to look at.

export interface DialogAnswers {
  /** The file chosen in the open dialog (null: cancelled). */
  open?: string | null;
  /** The path chosen in the save dialog (null: cancelled). */
  save?: string | null;
  /** The answer to the OK/Cancel box. */
  confirm?: boolean;
  /** Commands that fail with the given text instead of reaching the program. */
  fail?: Record<string, string>;
}

export interface DialogLog {
  /** Every dialog or shell call: name without "plugin:" and its arguments. */
  calls: Array<{ name: string; args: Record<string, unknown> }>;
  /** The texts of the message boxes shown, in order. */
  messages: string[];
  /** Names of the program's commands called through the bridge, in order. */
  commands: string[];
  answers: DialogAnswers;
}

export async function answerDialogs(page: Page, answers: DialogAnswers = {}): Promise<DialogLog> {
  const log: DialogLog = { calls: [], messages: [], commands: [], answers };
  await page.route("**/api/invoke", async (route) => {
    const call = route.request().postDataJSON() as { name: string; args: Record<string, unknown> };
    if (!call.name.startsWith("plugin:")) {
      log.commands.push(call.name);
      const error = log.answers.fail?.[call.name];
      if (error !== undefined) return route.fulfill({ json: { ok: false, error } });
      return route.continue();
    }
    log.calls.push({ name: call.name.slice("plugin:".length), args: call.args });
    let value: unknown = null;
    switch (call.name) {
      case "plugin:dialog|open":
        value = log.answers.open ?? null;
        break;
      case "plugin:dialog|save":
        value = log.answers.save ?? null;
        break;
      case "plugin:dialog|confirm":
        value = log.answers.confirm ?? false;
        break;
      case "plugin:dialog|message":
        log.messages.push(String(call.args.message));
        break;
    }
    await route.fulfill({ json: { ok: true, value } });
  });
  return log;
}
