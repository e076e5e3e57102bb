/**
 * Whether a sidebar entry belongs to the current path: the entry's own path and every path
 * below it ("/members/abc" belongs to "/members"); the dashboard only on "/" itself.
 */
export function isEntryActive(entryPath: string, currentPath: string): boolean {
  if (entryPath === "/") return currentPath === "/";
  return currentPath === entryPath || currentPath.startsWith(entryPath + "/");
}
