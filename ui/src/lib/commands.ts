import { invoke } from "./bridge";

/**
 * Calls a back-end command. Argument keys are camelCase as the command expects them; record
 * arguments carry snake_case fields. Fails with the command's German error text.
 */
export function invokeCommand<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(name, args);
}
