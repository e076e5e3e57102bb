import { invoke } from "../lib/bridge";

/**
 * The one place where the API modules reach the program. Argument keys are camelCase as the
 * command expects them; record arguments carry snake_case fields. Fails with the command's own
 * (German or SQLite) error text.
 */
export function call<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(name, args);
}

/** Lists come back as arrays; anything else (never expected) is read as an empty list. */
export async function callList<T>(name: string, args: Record<string, unknown> = {}): Promise<T[]> {
  const value = await invoke<T[]>(name, args);
  return Array.isArray(value) ? value : [];
}
