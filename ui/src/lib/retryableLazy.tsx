import { lazy, type ComponentType } from "react";

// React keeps a screen whose code failed to load failed for good. When the program was stopped
// for a moment (browser mode) the user retries; these screens then fetch their code anew.
// A screen whose code has arrived (fetched ahead, or shown before) is shown at once, without
// suspending: React holds a suspended screen's reveal back for a while, which the user would
// see as a pause after every click.

type Module = { default: ComponentType };

const failed = new Set<() => void>();

export interface LazyScreen {
  /** The screen: its code is fetched when it is first shown. */
  Screen: ComponentType;
  /** Fetches the screen's code without showing it (the same fetch `Screen` uses). */
  load: () => Promise<Module>;
}

/** A lazily loaded screen whose failed load can be tried again with `retryFailedScreens`. */
export function retryableLazy(fetchCode: () => Promise<Module>): LazyScreen {
  let arrived: ComponentType | undefined;
  const load = () =>
    fetchCode().then((m) => {
      arrived = m.default;
      return m;
    });
  const make = () =>
    lazy(() =>
      load().catch((e: unknown) => {
        failed.add(reset);
        throw e;
      }),
    );
  let current = make();
  function reset() {
    failed.delete(reset);
    current = make();
  }
  function Screen() {
    const Current = arrived ?? current;
    return <Current />;
  }
  return { Screen, load };
}

/** Lets every screen whose code failed to load fetch it again at its next showing. */
export function retryFailedScreens(): void {
  for (const reset of [...failed]) reset();
}

/** True for the browser's failure to fetch a screen's code (the program does not answer). */
export function isCodeLoadFailure(error: unknown): boolean {
  const text = error instanceof Error ? `${error.name} ${error.message}` : String(error);
  return /dynamically imported module|Importing a module script failed|module script|ChunkLoadError|Failed to fetch/i.test(text);
}
