import { spawn, execFileSync, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

export const TALMORA_BIN = path.resolve(import.meta.dirname, "../../../build/talmora");

/**
 * The Windows program under Wine instead of the Linux one, when scripts/windows/test.sh names it
 * (with the Wine prefix of scripts/windows/env.sh in the environment). It keeps its data in the
 * prefix's roaming application data, which is emptied before each start and after each stop: the
 * Windows tests therefore run one at a time (playwright.wine.config.ts).
 */
export const WINE_EXE = process.env.TALMORA_WINE_EXE ? path.resolve(process.env.TALMORA_WINE_EXE) : "";

/** The program and the arguments before the command's own. */
const program = (): [string, string[]] => (WINE_EXE ? ["wine", [WINE_EXE]] : [TALMORA_BIN, []]);

let wineDataFolder = "";
/** The Linux path of %APPDATA%\de.talmora.app inside the Wine prefix. */
function wineData(): string {
  if (!wineDataFolder) {
    const appdata = execFileSync("wine", ["cmd", "/c", "echo %APPDATA%"], { encoding: "utf8" }).trim();
    wineDataFolder = execFileSync("winepath", ["-u", `${appdata}\\de.talmora.app`], { encoding: "utf8" }).trim();
    if (!path.isAbsolute(wineDataFolder)) throw new Error(`no data folder in the Wine prefix: ${appdata}`);
  }
  return wineDataFolder;
}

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
      // Under Wine only the program itself: its group may hold the shared wineserver.
      process.kill(WINE_EXE ? pid : -pid, "SIGTERM");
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
export async function startServer(
  clubs: string[] = [],
  { exchange = true, extraEnv = {} }: { exchange?: boolean; extraEnv?: Record<string, string> } = {},
): Promise<RunningServer> {
  const dataHome = WINE_EXE ? wineData() : mkdtempSync(path.join(tmpdir(), "talmora-e2e-"));
  if (WINE_EXE) rmSync(dataHome, { recursive: true, force: true });
  const env = { ...environment(dataHome), ...extraEnv };
  const [bin, before] = program();
  const call = <T>(name: string, args: Record<string, unknown>): T =>
    JSON.parse(execFileSync(bin, [...before, "call", name, JSON.stringify(args)], { env, encoding: "utf8" })) as T;
  for (const name of clubs) call("create_club", { club: { name, club_type: "sportverein" } });

  // On Windows the program would open the default browser without --no-browser.
  const serve = WINE_EXE ? ["serve", "--no-browser", "--port", "0"] : ["serve", "--port", "0"];
  const child: ChildProcess = spawn(bin, [...before, ...serve], { env, stdio: ["ignore", "pipe", "pipe"], detached: true });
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
        process.kill(WINE_EXE ? child.pid! : -child.pid!, "SIGTERM");
        await exited;
      }
      rmSync(dataHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    },
  };
}
