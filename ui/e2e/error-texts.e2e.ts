import { execFileSync } from "node:child_process";
import { expect, test } from "@playwright/test";
import { explainError, type ActionKind } from "../src/lib/errors";
import { TALMORA_BIN } from "./support/server";

// Every technical text the program can fail with reaches the user as German. The program lists
// them itself (`talmora error-texts`); a new one without an explanation fails here.

interface ErrorText {
  source: string;
  text: string;
}

function programTexts(): ErrorText[] {
  return JSON.parse(execFileSync(TALMORA_BIN, ["error-texts"], { encoding: "utf8" })) as ErrorText[];
}

// Words that only an English text holds; an explanation must contain none of them.
const ENGLISH = /\b(the|is|not|no|file|error|failed|such|database|invalid|denied|too|of|or)\b/i;

test.describe("technical failure texts", () => {
  const texts = programTexts();

  test("the program lists the texts of every source", () => {
    expect(new Set(texts.map((t) => t.source))).toEqual(new Set(["sqlite", "system", "zip", "xlsx", "frame"]));
    expect(texts.map((t) => t.text)).toEqual(
      expect.arrayContaining(["no such table: member_fees", "Is a directory", "Not a zip archive"]),
    );
  });

  for (const action of ["load", "save", "restore", "export"] satisfies ActionKind[]) {
    test(`each has a German explanation while doing "${action}"`, () => {
      const unexplained = texts
        .map((t) => ({ ...t, explained: explainError(t.text, action) }))
        .filter((t) => t.explained.detail === null || ENGLISH.test(t.explained.message));
      expect(unexplained.map((t) => `${t.source}: ${t.text} → ${t.explained.message}`)).toEqual([]);
    });
  }

  test("the texts the issue named read German, with the program's own words as detail", () => {
    for (const [raw, action, german] of [
      ["Datei konnte nicht kopiert werden: Is a directory", "save", /ein Ordner, keine Datei/],
      ["no such table: member_fees", "load", /passt nicht zu dieser Programmversion/],
      ["invalid args `x` for command `list_members`: missing field", "load", /unvollständige Angaben/],
      ["Not a zip archive", "restore", /kein lesbares Talmora-Backup/],
    ] as const) {
      const e = explainError(raw, action);
      expect(e.message).toMatch(german);
      expect(e.detail).toBe(raw);
    }
  });

  test("the program's own German texts stay as they are", () => {
    for (const own of ["Testdaten wurden bereits erstellt.", "Backup-Datei nicht gefunden", "Keine Verbindung zum Programm."]) {
      expect(explainError(own, "save")).toEqual({ message: own, detail: null });
    }
  });
});
