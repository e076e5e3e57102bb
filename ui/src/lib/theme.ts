export type Theme = "light" | "dark" | "system";

function systemPrefersDark(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia("(prefers-color-scheme: dark)").matches;
}

/**
 * Applies a theme to the document root. "system" follows the system setting as it is at this
 * moment; a later change of the system setting is not followed.
 */
export function applyTheme(
  theme: Theme,
  root: { classList: { toggle(name: string, force: boolean): unknown } } = document.documentElement,
  prefersDark: () => boolean = systemPrefersDark,
): void {
  const dark = theme === "dark" || (theme === "system" && prefersDark());
  root.classList.toggle("dark", dark);
}
