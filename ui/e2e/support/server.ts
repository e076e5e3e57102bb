import { spawn, execFileSync, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

export const TALMORA_BIN = path.resolve(import.meta.dirname, "../../../build/talmora");

export interface RunningServer {
  /** The bare address of the page (http://127.0.0.1:PORT/); the browser context of every test
   * holds the session cookie already. */
  url: string;
  origin: string;
  /** The session key (the cookie's value; other programs send it as X-Talmora-Key). */
  key: string;
  /** The address as the program printed it, with its one-time code (already used unless the
   * server was started with `{ exchange: false }`). */
  printed: string;
  /** The session cookie, as the printed address's one-time code was exchanged for it. */
  cookie: { name: string; value: string; url: string; httpOnly: boolean; sameSite: "Strict" };
  dataHome: string;
  /** Runs a command on the same data folder through the command line. */
  call<T>(name: string, args: Record<string, unknown>): T;
  stop(): Promise<void>;
}

// Servers still running when the test process ends are stopped with it.
const running = new Set<number>();
process.once("exit", () => {
  for (const pid of running) {
    try {
      process.kill(-pid, "SIGTERM");
    } catch {
      // already gone
    }
  }
});

function environment(dataHome: string): NodeJS.ProcessEnv {
  const env: NodeJS.ProcessEnv = { ...process.env, XDG_DATA_HOME: dataHome };
  // Without a display the program answers file dialogs itself instead of opening windows.
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return env;
}

/** Starts the program in browser mode on a fresh data folder, with the given clubs in it. */
export async function startServer(clubs: string[] = [], { exchange = true } = {}): Promise<RunningServer> {
  const dataHome = mkdtempSync(path.join(tmpdir(), "talmora-e2e-"));
  const env = environment(dataHome);
  const call = <T>(name: string, args: Record<string, unknown>): T =>
    JSON.parse(execFileSync(TALMORA_BIN, ["call", name, JSON.stringify(args)], { env, encoding: "utf8" })) as T;
  for (const name of clubs) call("create_club", { club: { name, club_type: "sportverein" } });

  const child: ChildProcess = spawn(TALMORA_BIN, ["serve", "--port", "0"], { env, stdio: ["ignore", "pipe", "pipe"], detached: true });
  running.add(child.pid!);
  child.once("exit", () => running.delete(child.pid!));
  let output = "";
  const url = await new Promise<string>((resolve, reject) => {
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      const m = /http:\/\/127\.0\.0\.1:\d+\/\?code=[0-9a-f]+/.exec(output);
      if (m) resolve(m[0]);
    };
    child.stdout!.on("data", onData);
    child.stderr!.on("data", onData);
    child.on("exit", (code) => reject(new Error(`talmora serve ended (${code}) before printing its address:\n${output}`)));
    child.on("error", reject);
  });
  const parsed = new URL(url);
  // The printed address opens once: its code is exchanged here, as a browser would, and the
  // cookie handed to each test's browser context.
  let m: RegExpExecArray | null = null;
  if (exchange) {
    const opened = await fetch(url, { redirect: "manual" });
    const setCookie = opened.headers.get("set-cookie") ?? "";
    m = /^([^=;]+)=([^;]*)/.exec(setCookie);
    if (opened.status !== 303 || !m) throw new Error(`the address's code was not taken (${opened.status}): ${setCookie}`);
  }
  m ??= ["", `talmora_${parsed.port}`, ""] as unknown as RegExpExecArray;
  return {
    url: `${parsed.origin}/`,
    printed: url,
    origin: parsed.origin,
    key: m[2],
    cookie: { name: m[1], value: m[2], url: parsed.origin, httpOnly: true, sameSite: "Strict" },
    dataHome,
    call,
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((r) => child.once("exit", r));
        process.kill(-child.pid!, "SIGTERM");
        await exited;
      }
      rmSync(dataHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    },
  };
}
