import { describe, expect, it } from "vitest";
import { refusedRequestText } from "./bridge";

describe("refusedRequestText", () => {
  it.each<[string, number, string, string]>([
    ["the error of a JSON reply", 413, '{"ok":false,"error":"Die Anfrage ist zu groß (höchstens 16 MiB)"}', "Die Anfrage ist zu groß (höchstens 16 MiB)"],
    ["a plain refusal", 403, "Zugriff verweigert: Der Zugangsschlüssel fehlt oder ist falsch.\n", "Zugriff verweigert: Der Zugangsschlüssel fehlt oder ist falsch."],
    ["an empty 413", 413, "", "Die Anfrage ist zu groß."],
    ["an empty answer", 500, "  ", "Anfrage abgelehnt (500)"],
    ["broken JSON, shown as it is", 400, "{kaputt", "{kaputt"],
    ["JSON without an error", 400, '{"ok":true}', '{"ok":true}'],
  ])("%s", (_what, status, body, text) => {
    expect(refusedRequestText(status, body)).toBe(text);
  });
});
