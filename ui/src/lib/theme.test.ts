import { describe, expect, it } from "vitest";
import { applyTheme, type Theme } from "./theme";

function fakeRoot(initial: string[]) {
  const classes = new Set(initial);
  return {
    classes,
    classList: {
      toggle(name: string, force: boolean) {
        if (force) classes.add(name);
        else classes.delete(name);
        return force;
      },
    },
  };
}

describe("applyTheme", () => {
  it.each<[Theme, boolean, string[], boolean]>([
    // theme, system prefers dark, classes before, dark afterwards
    ["dark", false, [], true],
    ["dark", false, ["dark"], true],
    ["light", true, ["dark"], false],
    ["light", false, [], false],
    ["system", true, [], true],
    ["system", false, ["dark"], false],
  ])("%s (system dark: %s, before %j) → dark %s", (theme, systemDark, before, dark) => {
    const root = fakeRoot([...before, "other"]);
    applyTheme(theme, root, () => systemDark);
    expect(root.classes.has("dark")).toBe(dark);
    expect(root.classes.has("other")).toBe(true);
  });
});
