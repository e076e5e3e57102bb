import { describe, expect, it } from "vitest";
import { lastPathPart } from "./paths";

describe("lastPathPart", () => {
  it.each([
    ["/home/kasse/Belege/Quittung 12.pdf", "Quittung 12.pdf"],
    ["C:\\Users\\Kasse\\Beleg.png", "Beleg.png"],
    ["/mixed\\path/beleg.jpg", "beleg.jpg"],
    ["C:\\Users/Anna\\gemischt/Foto.png", "Foto.png"],
    ["Beleg.pdf", "Beleg.pdf"],
    ["/home/anna/ordner/", ""],
    ["C:\\Daten\\", ""],
    ["", ""],
  ])("%j → %j", (path, part) => {
    expect(lastPathPart(path)).toBe(part);
  });
});
