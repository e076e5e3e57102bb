/** The last part of a path written with either kind of slash ("C:\Daten/Beleg.pdf" → "Beleg.pdf");
 * empty for a path that ends in a slash. */
export function lastPathPart(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}
