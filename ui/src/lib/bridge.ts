// The one door to the program: every figure and every change goes through invoke().
// In the program window the web view offers a message handler; in browser mode the
// page talks to the local server, proving itself with the session cookie the server set when
// the start address was opened (HttpOnly: the page itself never sees the key).

import { reportFailure } from "./failures";
import { CommandFailure, errorKindOf, explainError } from "./errors";
import { callEnded, callStarted } from "./pendingCalls";

type Reply = { ok: true; value: unknown } | { ok: false; error: string; kind?: string };

interface TalmoraHandler {
  // The window answers with the reply as JSON text (cheaper than an object graph for long lists).
  postMessage(message: { name: string; args: Record<string, unknown> }): Promise<Reply | string>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { talmora?: TalmoraHandler } };
  }
}

/** The failure a refused request's answer names: the error of a JSON reply, the plain text of
 * any other, or the status when the answer says nothing. */
export function refusedRequestText(status: number, body: string): string {
  return refusedRequestReply(status, body).error;
}

/** The same as a failed reply, with the kind when the answer names one. */
export function refusedRequestReply(status: number, body: string): { ok: false; error: string; kind?: string } {
  const text = body.trim();
  if (text.startsWith("{")) {
    try {
      const reply = JSON.parse(text) as Partial<Reply>;
      if (reply && reply.ok === false && typeof reply.error === "string") {
        return typeof reply.kind === "string" ? { ok: false, error: reply.error, kind: reply.kind } : { ok: false, error: reply.error };
      }
    } catch {
      // not JSON after all: shown as it is
    }
  }
  if (text) return { ok: false, error: text };
  return { ok: false, error: status === 413 ? "Die Anfrage ist zu groß." : `Anfrage abgelehnt (${status})` };
}

async function postToServer(name: string, args: Record<string, unknown>): Promise<Reply> {
  let response: Response;
  try {
    response = await fetch("/api/invoke", {
      method: "POST",
      credentials: "same-origin",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ name, args }),
    });
  } catch {
    return { ok: false, error: "Keine Verbindung zum Programm." };
  }
  if (!response.ok) {
    return refusedRequestReply(response.status, await response.text());
  }
  return (await response.json()) as Reply;
}

async function postToWindow(handler: TalmoraHandler, name: string, args: Record<string, unknown>): Promise<Reply> {
  const raw = await handler.postMessage({ name, args });
  if (typeof raw !== "string") return raw;
  try {
    return JSON.parse(raw) as Reply;
  } catch {
    return { ok: false, error: "Unbekannte Antwort des Programms." };
  }
}

export async function invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = window.webkit?.messageHandlers?.talmora;
  callStarted();
  let reply: Reply;
  try {
    reply = handler ? await postToWindow(handler, name, args) : await postToServer(name, args);
  } finally {
    callEnded();
  }
  if (reply && reply.ok) return reply.value as T;
  // A failure reads as its text (String(), `${}`, .message) and carries the program's kind.
  if (reply && !reply.ok) throw new CommandFailure(reply.error, errorKindOf(reply.kind));
  throw new CommandFailure("Unbekannte Antwort des Programms.");
}

const externalSchemes = new Set(["http:", "https:", "mailto:", "tel:"]);

/** Replaces the page's own boxes and new-window links by the program's native ones. */
export function installBridgeOverrides(): void {
  window.alert = (message?: unknown) => {
    invoke("plugin:dialog|message", { message: String(message) }).catch((e: unknown) => {
      console.error(e);
      reportFailure(String(message), explainError(e, "load"));
    });
  };
  document.addEventListener(
    "click",
    (event) => {
      const target = event.target as Element | null;
      const link = target?.closest?.('a[target="_blank"]') as HTMLAnchorElement | null;
      if (!link || !link.href) return;
      let scheme: string;
      try {
        scheme = new URL(link.href).protocol;
      } catch {
        return;
      }
      if (!externalSchemes.has(scheme)) return;
      event.preventDefault();
      invoke("plugin:shell|open", { path: link.href }).catch((e: unknown) => {
        console.error(e);
        reportFailure(`${link.href} konnte nicht geöffnet werden.`, explainError(e, "openFile"));
      });
    },
    true,
  );
}

/** How often the page calls in while it is open in a browser (not in the program window). */
export const keepAliveMs = 15_000;

/** In browser mode the page tells the program every keepAliveMs that it is still open: where the
 * program shows it in the default browser, nothing else tells it when the user has closed the
 * page, and it ends after a minute without a call. Quiet: a failed call is not the user's concern
 * (the next real call reports it). Returns the function that stops it. */
export function startKeepAlive(): () => void {
  if (window.webkit?.messageHandlers?.talmora) return () => {};
  const timer = window.setInterval(() => {
    postToServer("plugin:app|alive", {}).catch(() => undefined);
  }, keepAliveMs);
  return () => window.clearInterval(timer);
}

/** The text to show for a failure: commands fail with a German text, anything else is coerced. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}
