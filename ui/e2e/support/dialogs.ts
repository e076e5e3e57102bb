import type { Page } from "@playwright/test";

// Without a screen the program cannot show its own file dialogs and message boxes. The tests
// stand in for the user at exactly that point: they answer the file dialogs with a path and read
// the message boxes; every other call goes to the program unchanged.

export interface DialogAnswers {
  /** The file the user picks in file-open dialogs (null: cancelled). Read at each dialog, so a
   * test may change it between actions. */
  open?: string | null;
  /** The path the user picks in the file-save dialogs (null: cancelled). */
  save?: string | null;
}

export interface DialogLog {
  /** Texts of the message boxes shown, in order. */
  messages: string[];
  /** The file dialogs asked for, with their arguments. */
  asked: Array<{ name: string; args: Record<string, unknown> }>;
}

export async function answerDialogs(page: Page, answers: DialogAnswers): Promise<DialogLog> {
  const log: DialogLog = { messages: [], asked: [] };
  await page.route("**/api/invoke", async (route) => {
    const call = route.request().postDataJSON() as { name: string; args: Record<string, unknown> };
    switch (call.name) {
      case "plugin:dialog|message":
        log.messages.push(String(call.args.message));
        return route.fulfill({ json: { ok: true, value: null } });
      case "plugin:dialog|open":
        log.asked.push(call);
        return route.fulfill({ json: { ok: true, value: answers.open ?? null } });
      case "plugin:dialog|save":
        log.asked.push(call);
        return route.fulfill({ json: { ok: true, value: answers.save ?? null } });
      default:
        return route.continue();
    }
  });
  return log;
}
