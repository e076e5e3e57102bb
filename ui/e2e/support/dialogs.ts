import type { Page } from "@playwright/test";

// Without a screen the program cannot show its own file dialogs and message boxes. The tests
// stand in for the user at exactly that point, at the bridge, as the window would after the
// user's click: they answer the file dialogs and record the message boxes, the
// dialogs asked for and the paths handed to the default program; every other call goes to the
// program unchanged.

export interface DialogAnswers {
  /** Path the file-save dialog returns; null is "Abbrechen". Read at each dialog, so a test may
   * change it between actions. */
  save: string | null;
  /** Path the file-open dialog returns; null is "Abbrechen". */
  open: string | null;
  /** Texts of the message boxes shown, in order. */
  messages: string[];
  /** The file dialogs asked for, with their arguments, in order. */
  asked: Array<{ name: string; args: Record<string, unknown> }>;
  /** Suggested names the save dialogs offered, in order. */
  suggested: string[];
  /** Paths handed to the desktop's default program. */
  opened: string[];
  /** Every dialog or shell call, in order: name without "plugin:" and its arguments. */
  calls: Array<{ name: string; args: Record<string, unknown> }>;
  /** Names of the program's own commands called through the bridge, in order. */
  commands: string[];
  /** Commands that fail with the given text instead of reaching the program. */
  fail: Record<string, string>;
  /** The object itself, for tests that read it as a log and change its answers. */
  answers: DialogAnswers;
}

/** Answers the page's dialogs from `answers` (filled with defaults: cancel); the
 * same object, returned, records what happened. */
export async function answerDialogs(page: Page, initial: Partial<DialogAnswers> = {}): Promise<DialogAnswers> {
  const answers = initial as DialogAnswers;
  answers.save ??= null;
  answers.open ??= null;
  answers.messages ??= [];
  answers.asked ??= [];
  answers.suggested ??= [];
  answers.opened ??= [];
  answers.calls ??= [];
  answers.commands ??= [];
  answers.fail ??= {};
  answers.answers = answers;
  await page.route("**/api/invoke", async (route) => {
    const call = route.request().postDataJSON() as { name: string; args: Record<string, unknown> };
    const reply = (value: unknown) => route.fulfill({ json: { ok: true, value } });
    if (call.name.startsWith("plugin:")) {
      answers.calls.push({ name: call.name.slice("plugin:".length), args: call.args });
    } else {
      answers.commands.push(call.name);
      const error = answers.fail[call.name];
      if (error !== undefined) return route.fulfill({ json: { ok: false, error } });
    }
    switch (call.name) {
      case "plugin:dialog|message":
        answers.messages.push(String(call.args.message));
        return reply(null);
      case "plugin:dialog|confirm":
        // Screens ask in their own dialog, which the tests answer by clicking. A native box
        // would be an old way back: it gets "no", so the action behind it never runs.
        return reply(false);
      case "plugin:dialog|save":
        answers.asked.push(call);
        answers.suggested.push(String(call.args.defaultPath ?? ""));
        return reply(answers.save);
      case "plugin:dialog|open":
        answers.asked.push(call);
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
