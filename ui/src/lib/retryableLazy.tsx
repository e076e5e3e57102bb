import { lazy, type ComponentType } from "react";

// React keeps a screen whose code failed to load failed for good. When the program was stopped
// for a moment (browser mode) the user retries; these screens then fetch their code anew.

type Module = { default: ComponentType };

const failed = new Set<() => void>();

/** A lazily loaded screen whose failed load can be tried again with `retryFailedScreens`. */
export function retryableLazy(load: () => Promise<Module>): ComponentType {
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
    const Current = current;
    return <Current />;
  }
  return Screen;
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
