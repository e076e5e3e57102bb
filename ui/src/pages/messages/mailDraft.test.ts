import { describe, expect, it } from "vitest";
import {
  MAIL_MAX_ADDRESSES,
  MAIL_MAX_URL_LENGTH,
  batchLabel,
  invalidAddressText,
  isMailAddress,
  mailtoUrl,
  missingAddressText,
  planMailBatches,
} from "./mailDraft";

const addresses = (n: number, width = 0) =>
  Array.from({ length: n }, (_, i) => `m${String(i).padStart(width, "0")}@example.org`);

// What a mail program reads back from a draft link.
function parse(url: string) {
  expect(url.startsWith("mailto:?")).toBe(true);
  const params = new URLSearchParams(url.slice("mailto:?".length));
  return {
    bcc: (params.get("bcc") ?? "").split(",").filter((a) => a !== ""),
    subject: params.get("subject"),
    body: params.get("body"),
  };
}

describe("mailtoUrl", () => {
  it("puts the recipients in blind copy and keeps umlauts, symbols and line breaks of the text", () => {
    const url = mailtoUrl(["a@example.org", "b.c+d@example.org"], "Grillfest & Ümläüte?", "Zeile 1\nZeile 2 = 100 %");
    expect(url).toContain("bcc=a@example.org,b.c%2Bd@example.org&");
    expect(url).toContain("%0D%0A");
    expect(parse(url)).toEqual({
      bcc: ["a@example.org", "b.c+d@example.org"],
      subject: "Grillfest & Ümläüte?",
      body: "Zeile 1\r\nZeile 2 = 100 %",
    });
  });
});

describe("isMailAddress", () => {
  it.each([
    ["vera@example.org", true],
    ["v.e-ra+club@sub.example.de", true],
    ["vera@localhost", false],
    ["vera.example.org", false],
    ["vera@exa mple.org", false],
    ["a@b.de,c@d.de", false],
    ["a@b.de;c@d.de", false],
    ["<a@b.de>", false],
    ["", false],
  ])("%s → %s", (address, ok) => expect(isMailAddress(address)).toBe(ok));
});

describe("planMailBatches", () => {
  it("gives no part without a valid address", () => {
    expect(planMailBatches([], "Betreff", "Text")).toEqual({ batches: [], invalid: [], shortened: false });
    expect(planMailBatches(["kaputt"], "Betreff", "Text")).toEqual({ batches: [], invalid: ["kaputt"], shortened: false });
  });

  it.each([
    [1, [1]],
    [MAIL_MAX_ADDRESSES, [MAIL_MAX_ADDRESSES]],
    [MAIL_MAX_ADDRESSES + 1, [MAIL_MAX_ADDRESSES, 1]],
    [2 * MAIL_MAX_ADDRESSES + 1, [MAIL_MAX_ADDRESSES, MAIL_MAX_ADDRESSES, 1]],
  ])("%i short addresses give parts of %j, each address exactly once", (n, sizes) => {
    // 5-character local parts: 50 of them stay under the length limit.
    const all = addresses(n, 3);
    const plan = planMailBatches(all, "Kurz", "Text");
    expect(plan.batches.map((b) => b.addresses.length)).toEqual(sizes);
    expect(plan.batches.flatMap((b) => parse(b.url).bcc)).toEqual(all);
    expect(plan.batches.flatMap((b) => b.addresses)).toEqual(all);
  });

  it("starts a new part when the next address would pass the length limit, not one address earlier", () => {
    const limits = { maxAddresses: 1000, maxLength: 300 };
    const all = addresses(40, 3); // "m000@example.org" = 16 characters, 17 with the comma
    const plan = planMailBatches(all, "Betreff", "Text", limits);
    for (const b of plan.batches) expect(b.url.length).toBeLessThanOrEqual(limits.maxLength);
    // Every part but the last is full: one more address would have passed the limit.
    for (let i = 0; i < plan.batches.length - 1; i++) {
      const withNext = [...plan.batches[i].addresses, plan.batches[i + 1].addresses[0]];
      expect(mailtoUrl(withNext, "Betreff", "Text").length).toBeGreaterThan(limits.maxLength);
    }
    expect(plan.batches.flatMap((b) => b.addresses)).toEqual(all);
    expect(plan.shortened).toBe(false);
  });

  it("takes a link of exactly the limit and splits at one character more", () => {
    const two = ["a@example.org", "b@example.org"];
    const exact = mailtoUrl(two, "S", "T").length;
    expect(planMailBatches(two, "S", "T", { maxAddresses: 50, maxLength: exact }).batches).toHaveLength(1);
    expect(planMailBatches(two, "S", "T", { maxAddresses: 50, maxLength: exact - 1 }).batches).toHaveLength(2);
  });

  it("keeps every part under the real limits for 2,000 long addresses", () => {
    const all = Array.from({ length: 2000 }, (_, i) => `vorname.nachname.${i}@ein-recht-langer-vereinsname.example.org`);
    const plan = planMailBatches(all, "Einladung zur Mitgliederversammlung", "Liebe Mitglieder,\nwir laden ein.");
    for (const b of plan.batches) {
      expect(b.url.length).toBeLessThanOrEqual(MAIL_MAX_URL_LENGTH);
      expect(b.addresses.length).toBeLessThanOrEqual(MAIL_MAX_ADDRESSES);
    }
    expect(plan.batches.flatMap((b) => b.addresses)).toEqual(all);
  });

  it("leaves invalid addresses out and names them", () => {
    const plan = planMailBatches(["a@example.org", "ohne-at", "x@y.de,z@w.de"], "S", "T");
    expect(plan.batches.map((b) => b.addresses)).toEqual([["a@example.org"]]);
    expect(plan.invalid).toEqual(["ohne-at", "x@y.de,z@w.de"]);
  });

  it("cuts a text too long for a link, marks the cut and still fits the limit", () => {
    const body = "Ä".repeat(3000); // 6 characters each once encoded
    const plan = planMailBatches(["a@example.org"], "Protokoll", body);
    expect(plan.shortened).toBe(true);
    const url = plan.batches[0].url;
    expect(url.length).toBeLessThanOrEqual(MAIL_MAX_URL_LENGTH);
    const read = parse(url);
    expect(read.subject).toBe("Protokoll");
    expect(read.body?.endsWith(" […]")).toBe(true);
    expect(read.body?.startsWith("ÄÄÄ")).toBe(true);
    // As long as fits: one more character would not.
    expect(mailtoUrl(["a@example.org"], "Protokoll", "Ä".repeat(Array.from(read.body!).length - 4 + 1) + " […]").length).toBeGreaterThan(MAIL_MAX_URL_LENGTH);
  });

  it("cuts an overlong subject too", () => {
    const plan = planMailBatches(["a@example.org"], "B".repeat(5000), "Text");
    expect(plan.shortened).toBe(true);
    expect(plan.batches[0].url.length).toBeLessThanOrEqual(MAIL_MAX_URL_LENGTH);
  });
});

describe("texts", () => {
  it("labels one part and several parts", () => {
    expect(batchLabel(0, 1, 12)).toBe("E-Mail-Programm öffnen (12 Empfänger)");
    expect(batchLabel(0, 3, 50)).toBe("Teil 1 von 3 öffnen (50 Empfänger)");
    expect(batchLabel(2, 3, 1)).toBe("Teil 3 von 3 öffnen (1 Empfänger)");
  });
  it.each([
    [0, "Alle Empfänger haben eine E-Mail-Adresse."],
    [1, "1 Mitglied hat keine E-Mail-Adresse und erhält diese Nachricht nicht per E-Mail."],
    [2, "2 Mitglieder haben keine E-Mail-Adresse und erhalten diese Nachricht nicht per E-Mail."],
  ])("%i without address", (n, text) => expect(missingAddressText(n)).toBe(text));
  it("names invalid addresses", () => {
    expect(invalidAddressText([])).toBeNull();
    expect(invalidAddressText(["x"])).toBe("1 gespeicherte Adresse ist ungültig und wurde weggelassen: x");
    expect(invalidAddressText(["x", "y"])).toBe("2 gespeicherte Adressen sind ungültig und wurden weggelassen: x, y");
  });
});
