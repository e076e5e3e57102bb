import { describe, expect, it } from "vitest";
import { CLUB_TYPES, eventTypeLabel, messageTypeLabel, roleLabel, statusLabel } from "./labels";

describe("label tables", () => {
  it.each<[string, (v: string | null | undefined) => string, string | null | undefined, string]>([
    ["status", statusLabel, "active", "Aktiv"],
    ["status", statusLabel, "inactive", "Inaktiv"],
    ["status", statusLabel, "pending", "Ausstehend"],
    ["status", statusLabel, "exited", "Ausgetreten"],
    ["status", statusLabel, "suspended", "suspended"],
    ["status", statusLabel, "Active", "Active"],
    ["status", statusLabel, "toString", "toString"], // names of object members are values too
    ["role", roleLabel, "admin", "Administrator"],
    ["role", roleLabel, "board", "Vorstand"],
    ["role", roleLabel, "treasurer", "Kassenwart"],
    ["role", roleLabel, "member", "Mitglied"],
    ["role", roleLabel, "honorary", "Ehrenmitglied"],
    ["role", roleLabel, "trainer", "trainer"],
    ["role", roleLabel, null, ""],
    ["message", messageTypeLabel, "announcement", "Ankündigung"],
    ["message", messageTypeLabel, "info", "Info"],
    ["message", messageTypeLabel, "urgent", "Dringend"],
    ["message", messageTypeLabel, "poll", "poll"],
    ["event", eventTypeLabel, "general", "Allgemein"],
    ["event", eventTypeLabel, "meeting", "Sitzung"],
    ["event", eventTypeLabel, "assembly", "Versammlung"],
    ["event", eventTypeLabel, "training", "Training"],
    ["event", eventTypeLabel, "social", "Gesellig"],
    ["event", eventTypeLabel, "sports", "Sport"],
    ["event", eventTypeLabel, "competition", "Wettkampf"],
    ["event", eventTypeLabel, "party", "party"],
    ["event", eventTypeLabel, "", ""],
  ])("%s %j → %j", (_table, label, value, shown) => {
    expect(label(value)).toBe(shown);
  });

  it("offers the club types in their order", () => {
    expect(CLUB_TYPES.map((t) => `${t.value}=${t.label}`)).toEqual([
      "sportverein=Sportverein",
      "kulturverein=Kulturverein",
      "foerderverein=Förderverein",
      "musikverein=Musikverein",
      "schuetzenverein=Schützenverein",
      "freiwillige_feuerwehr=Freiwillige Feuerwehr",
      "sonstig=Sonstiger Verein",
    ]);
  });
});
