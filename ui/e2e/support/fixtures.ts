import { test as base, expect } from "@playwright/test";
import { startServer, type RunningServer } from "./server";

interface Fixtures {
  /** Names of clubs created on the data folder before the program starts. */
  clubs: string[];
  /** More environment for the program, e.g. TALMORA_SLOW_STEP_MS to slow long work down. */
  serverEnv: Record<string, string>;
  server: RunningServer;
}

export const test = base.extend<Fixtures>({
  clubs: [[], { option: true }],
  serverEnv: [{}, { option: true }],
  server: async ({ clubs, serverEnv }, use) => {
    const server = await startServer(clubs, { extraEnv: serverEnv });
    try {
      await use(server);
    } finally {
      await server.stop();
    }
  },
  // Every page of a test starts with the session its server's address opened.
  context: async ({ context, server }, use) => {
    await context.addCookies([server.cookie]);
    await use(context);
  },
});

export { expect };
