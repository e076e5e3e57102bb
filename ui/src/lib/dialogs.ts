import { reportFailure } from "./failures";
import { invoke } from "./bridge";
import { explainError } from "./errors";

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  filters: FileFilter[];
  multiple?: false;
}

export interface SaveDialogOptions {
  filters: FileFilter[];
  defaultPath?: string;
}

/** The system's file-open dialog; null when the user cancels. */
export async function openFileDialog(options: OpenDialogOptions): Promise<string | null> {
  const path = await invoke<string | null>("plugin:dialog|open", {
    filters: options.filters,
    multiple: false,
    directory: false,
  });
  return typeof path === "string" && path !== "" ? path : null;
}

/** The system's folder dialog; null when the user cancels. */
export async function openFolderDialog(): Promise<string | null> {
  const path = await invoke<string | null>("plugin:dialog|open", { filters: [], multiple: false, directory: true });
  return typeof path === "string" && path !== "" ? path : null;
}

/** The system's file-save dialog; null when the user cancels. */
export async function saveFileDialog(options: SaveDialogOptions): Promise<string | null> {
  const args: Record<string, unknown> = { filters: options.filters };
  if (options.defaultPath) args.defaultPath = options.defaultPath;
  const path = await invoke<string | null>("plugin:dialog|save", args);
  return typeof path === "string" && path !== "" ? path : null;
}

/** Opens a stored file with the program the desktop associates with it. */
export function openWithDefaultApp(path: string): Promise<void> {
  return invoke<null>("plugin:shell|open", { path }).then(() => undefined);
}

/**
 * Opens a mailto: draft in the user's mail program. In the program's window the program starts
 * the desktop's default mail program (and refuses anything but a mailto: address); in browser
 * mode the browser does, as for any mail link, by following the address.
 */
export async function openMailDraft(url: string): Promise<void> {
  if (!url.startsWith("mailto:")) throw "Nur E-Mail-Entwürfe (mailto:) können hier geöffnet werden.";
  if (window.webkit?.messageHandlers?.talmora) {
    await invoke<null>("plugin:shell|mail", { url });
    return;
  }
  window.location.href = url;
}

/** The native message box with one OK button; resolves when the user has closed it. */
export async function messageBox(message: string): Promise<void> {
  try {
    await invoke<null>("plugin:dialog|message", { message });
  } catch (e) {
    // Without the native box (browser mode without a screen) the text still reaches the user.
    console.error(e);
    reportFailure(message, explainError(e, "load"));
  }
}
