import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke, refusedRequestReply, refusedRequestText } from "./bridge";
import { CommandFailure } from "./errors";

describe("refusedRequestText", () => {
  it.each<[string, number, string, string]>([
    ["the error of a JSON reply", 413, '{"ok":false,"error":"Die Anfrage ist zu groß (höchstens 16 MiB)"}', "Die Anfrage ist zu groß (höchstens 16 MiB)"],
    ["a plain refusal", 403, "Zugriff verweigert: Der Zugangsschlüssel fehlt oder ist falsch.\n", "Zugriff verweigert: Der Zugangsschlüssel fehlt oder ist falsch."],
    ["an empty 413", 413, "", "Die Anfrage ist zu groß."],
    ["an empty answer", 500, "  ", "Anfrage abgelehnt (500)"],
    ["broken JSON, shown as it is", 400, "{kaputt", "{kaputt"],
    ["JSON without an error", 400, '{"ok":true}', '{"ok":true}'],
  ])("%s", (_what, status, body, text) => {
    expect(refusedRequestText(status, body)).toBe(text);
  });
});

describe("refusedRequestReply", () => {
  it.each<[string, number, string, { ok: false; error: string; kind?: string }]>([
    ["a JSON reply with its kind", 413, '{"ok":false,"error":"Zu groß","kind":"invalid_args"}', { ok: false, error: "Zu groß", kind: "invalid_args" }],
    ["a JSON reply without one", 503, '{"ok":false,"error":"Ausgelastet"}', { ok: false, error: "Ausgelastet" }],
    ["a plain refusal", 403, "Zugriff verweigert", { ok: false, error: "Zugriff verweigert" }],
  ])("%s", (_what, status, body, reply) => {
    expect(refusedRequestReply(status, body)).toEqual(reply);
  });
});

describe("invoke", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  // Browser mode: no window message handler, the answer comes from the local server.
  function answer(reply: string): void {
    vi.stubGlobal("window", {});
    vi.stubGlobal("fetch", () => Promise.resolve(new Response(reply, { status: 200, headers: { "Content-Type": "application/json" } })));
  }

  async function failure(): Promise<unknown> {
    try {
      await invoke("get_club", { id: "x" });
    } catch (e) {
      return e;
    }
    throw new Error("the call did not fail");
  }

  it.each<[string, string, string, string | undefined]>([
    ["with the program's kind", '{"ok":false,"error":"Query returned no rows","kind":"not_found"}', "Query returned no rows", "not_found"],
    ["an unknown kind is dropped", '{"ok":false,"error":"Fehler","kind":"neu"}', "Fehler", undefined],
    ["without a kind", '{"ok":false,"error":"Fehler"}', "Fehler", undefined],
  ])("throws a failed reply %s", async (_what, reply, text, kind) => {
    answer(reply);
    const e = await failure();
    expect(e).toBeInstanceOf(CommandFailure);
    expect((e as CommandFailure).message).toBe(text);
    expect((e as CommandFailure).kind).toBe(kind);
  });

  it("returns the value of a good reply", async () => {
    answer('{"ok":true,"value":[1,2]}');
    await expect(invoke("list_clubs")).resolves.toEqual([1, 2]);
  });
});

describe("startKeepAlive", () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  function calls(fetch: ReturnType<typeof vi.fn>): string[] {
    return fetch.mock.calls.map((c) => (JSON.parse(String((c[1] as RequestInit).body)) as { name: string }).name);
  }

  it("calls in every 15 s in browser mode until stopped", async () => {
    vi.useFakeTimers();
    const fetch = vi.fn(() => Promise.resolve(new Response('{"ok":true,"value":null}', { status: 200 })));
    vi.stubGlobal("fetch", fetch);
    vi.stubGlobal("window", { setInterval, clearInterval });
    const { startKeepAlive, keepAliveMs } = await import("./bridge");
    const stop = startKeepAlive();
    vi.advanceTimersByTime(keepAliveMs - 1);
    expect(fetch).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(calls(fetch)).toEqual(["plugin:app|alive"]);
    vi.advanceTimersByTime(3 * keepAliveMs);
    expect(fetch).toHaveBeenCalledTimes(4);
    stop();
    vi.advanceTimersByTime(10 * keepAliveMs);
    expect(fetch).toHaveBeenCalledTimes(4);
  });

  it("keeps quiet when the server is gone", async () => {
    vi.useFakeTimers();
    const fetch = vi.fn(() => Promise.reject(new TypeError("Failed to fetch")));
    vi.stubGlobal("fetch", fetch);
    vi.stubGlobal("window", { setInterval, clearInterval });
    const { startKeepAlive, keepAliveMs } = await import("./bridge");
    const stop = startKeepAlive();
    vi.advanceTimersByTime(2 * keepAliveMs);
    await vi.runAllTicks();
    expect(fetch).toHaveBeenCalledTimes(2);
    stop();
  });

  it("does nothing inside the program window", async () => {
    vi.useFakeTimers();
    const fetch = vi.fn();
    vi.stubGlobal("fetch", fetch);
    const postMessage = vi.fn();
    vi.stubGlobal("window", { setInterval, clearInterval, webkit: { messageHandlers: { talmora: { postMessage } } } });
    const { startKeepAlive, keepAliveMs } = await import("./bridge");
    startKeepAlive();
    vi.advanceTimersByTime(5 * keepAliveMs);
    expect(fetch).not.toHaveBeenCalled();
    expect(postMessage).not.toHaveBeenCalled();
  });
});
