import { describe, expect, it } from "vitest";
import { screenFor } from "./routes";

describe("screenFor", () => {
  // The start preloads the screen the address names; a wrong match would load the wrong code
  // (harmless but useless), a miss on a record screen would leave the wait in place.
  const cases: Array<{ path: string; route: string | undefined }> = [
    { path: "/", route: "/" },
    { path: "/members", route: "/members" },
    { path: "/members/abc-123", route: "/members/:id" },
    { path: "/members/abc-123/", route: "/members/:id" },
    { path: "/calendar/7", route: "/calendar/:id" },
    { path: "/settings", route: "/settings" },
    { path: "/members/abc/fees", route: undefined },
    { path: "/onboarding", route: undefined },
    { path: "/unknown", route: undefined },
  ];
  for (const { path, route } of cases) {
    it(`${path} -> ${route ?? "none"}`, () => {
      expect(screenFor(path)?.path).toBe(route);
    });
  }
});
