// The interface's record types against the back end's record descriptions. records.json is
// written by the back end's test from the descriptions (tests/commands/records_test.cpp); here
// the declared TypeScript interfaces are read from their source and compared field by field, so
// a field added on one side only fails one of the two tests.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

interface FieldDescription {
  name: string;
  json: string;
  type: "text" | "integer";
  nullable: boolean;
  insertable: boolean;
  required: boolean;
  updatable: boolean;
}

interface DeclaredField {
  optional: boolean;
  type: string;
}

/** The fields of `export interface <name> { … }` in a source file: key, optional mark, type. */
function declaredFields(source: string, name: string): Map<string, DeclaredField> {
  const start = source.search(new RegExp(`export interface ${name}\\s*\\{`));
  if (start < 0) throw new Error(`interface ${name} not found`);
  const open = source.indexOf("{", start);
  let depth = 0;
  let end = open;
  for (; end < source.length; end++) {
    if (source[end] === "{") depth++;
    if (source[end] === "}" && --depth === 0) break;
  }
  const body = source
    .slice(open + 1, end)
    .replace(/\/\*[\s\S]*?\*\//g, "")
    .replace(/\/\/.*$/gm, "");
  const out = new Map<string, DeclaredField>();
  for (const m of body.matchAll(/^\s*([A-Za-z_][A-Za-z0-9_]*)(\??)\s*:\s*([^;]+);/gm)) {
    out.set(m[1], { optional: m[2] === "?", type: m[3].trim() });
  }
  return out;
}

const tsType = { text: "string", integer: "number" } as const;

/** Where each record's types are declared: the record, the create argument (none for a record
 * no caller creates) and optional fields some replies add beside the record (`extras`). */
const declared: Record<string, { file: string; record: string; create?: string; extras?: string[] }> = {
  member: { file: "./members.ts", record: "Member", create: "CreateMemberDto" },
  group: { file: "./groups.ts", record: "Group", create: "CreateGroupDto" },
  event: { file: "./events.ts", record: "Event", create: "CreateEventDto" },
  fee_item: { file: "./fees.ts", record: "MemberFeeDetail" },
  cashbook_entry: {
    file: "./cashbook.ts",
    record: "CashbookEntry",
    create: "CreateCashbookEntryDto",
    extras: ["amount_invalid", "stored_amount"],
  },
};

const source = (file: string) => readFileSync(fileURLToPath(new URL(file, import.meta.url)), "utf8");
const records = JSON.parse(source("./records.json")) as Record<string, FieldDescription[]>;

describe("record types", () => {
  it("declares every described record and no other", () => {
    expect(Object.keys(declared).sort()).toEqual(Object.keys(records).sort());
  });

  for (const [name, fields] of Object.entries(records)) {
    const where = declared[name];
    if (!where) continue;
    const text = source(where.file);

    it(`${where.record} has the described fields, types and nulls`, () => {
      const record = declaredFields(text, where.record);
      const extras = where.extras ?? [];
      expect([...record.keys()].filter((k) => !extras.includes(k))).toEqual(fields.map((f) => f.json));
      for (const extra of extras) expect(record.get(extra)?.optional, extra).toBe(true);
      for (const f of fields) {
        const type = tsType[f.type] + (f.nullable ? " | null" : "");
        expect(`${f.json}: ${record.get(f.json)?.type}`).toBe(`${f.json}: ${type}`);
        expect(record.get(f.json)?.optional, f.json).toBe(false);
      }
    });

    it(`${where.create ?? "no create argument"}: the insertable fields, required ones without "?"`, () => {
      const insertable = fields.filter((f) => f.insertable);
      if (!where.create) {
        expect(insertable.map((f) => f.json)).toEqual([]);
        return;
      }
      const create = declaredFields(text, where.create);
      expect([...create.keys()].sort()).toEqual(insertable.map((f) => f.json).sort());
      for (const f of insertable) {
        expect(`${f.json}${create.get(f.json)?.optional ? "?" : ""}`).toBe(`${f.json}${f.required ? "" : "?"}`);
      }
    });
  }
});

describe("declaredFields", () => {
  it("reads keys, optional marks and types and skips comments", () => {
    const fields = declaredFields(
      `export interface A {\n  /** doc: x: y; */\n  a: string;\n  b?: number | null; // c: d;\n}\nexport interface B { z: string; }`,
      "A",
    );
    expect([...fields.entries()]).toEqual([
      ["a", { optional: false, type: "string" }],
      ["b", { optional: true, type: "number | null" }],
    ]);
    expect(() => declaredFields("interface A {}", "A")).toThrow("interface A not found");
  });
});
