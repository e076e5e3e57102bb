// The interface's record types against the back end's record descriptions. records.json is
// written by the back end's test from the descriptions (tests/commands/records_test.cpp); here
// the declared TypeScript interfaces are read from their source and compared field by field, so
// a field added on one side only fails one of the two tests.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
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
const declared: Record<string, { file: string; record: string; create?: string; update?: string; extras?: string[] }> = {
  member: { file: "./members.ts", record: "Member", create: "CreateMemberDto", update: "UpdateMemberDto" },
  group: { file: "./groups.ts", record: "Group", create: "CreateGroupDto", update: "UpdateGroupDto" },
  event: { file: "./events.ts", record: "Event", create: "CreateEventDto", update: "UpdateEventDto" },
  fee_category: { file: "./fees.ts", record: "FeeCategory", create: "CreateFeeCategoryDto", update: "UpdateFeeCategoryDto" },
  fee_item: { file: "./fees.ts", record: "MemberFeeDetail" },
  cashbook_entry: {
    file: "./cashbook.ts",
    record: "CashbookEntry",
    create: "CreateCashbookEntryDto",
    update: "UpdateCashbookEntryDto",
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

/**
 * The update arguments are mapped types (`Partial<Omit<…>>`), which only the compiler reads: a
 * small file of type assertions, one pair per record, is compiled with the interface's own
 * settings. Each update type has exactly the updatable fields as keys, all optional.
 */
function updateTypeCheck(apiDir: string): string {
  const lines = [
    "type Same<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false;",
    "type AllOptional<T> = {} extends T ? true : false;",
  ];
  for (const [name, fields] of Object.entries(records)) {
    const where = declared[name];
    const updatable = fields.filter((f) => f.updatable).map((f) => JSON.stringify(f.json));
    if (!where?.update) {
      lines.push(`export const ${name}_updates_nothing: Same<${updatable.join(" | ") || "never"}, never> = true;`);
      continue;
    }
    const module = path.join(apiDir, where.file.replace(/\.ts$/, ""));
    lines.push(`import type { ${where.update} } from ${JSON.stringify(module)};`);
    lines.push(`export const ${where.update}_has_the_updatable_fields: Same<keyof ${where.update}, ${updatable.join(" | ") || "never"}> = true;`);
    lines.push(`export const ${where.update}_all_optional: AllOptional<${where.update}> = true;`);
  }
  return lines.join("\n") + "\n";
}

/** Compiles `source` with the interface's compiler settings; returns the compiler's complaints. */
function compile(source: string): string {
  const ui = fileURLToPath(new URL("../../", import.meta.url));
  const dir = mkdtempSync(path.join(tmpdir(), "records-types-"));
  try {
    writeFileSync(path.join(dir, "check.ts"), source);
    writeFileSync(
      path.join(dir, "tsconfig.json"),
      JSON.stringify({
        extends: path.join(ui, "tsconfig.json"),
        compilerOptions: { typeRoots: [path.join(ui, "node_modules", "@types")], noUnusedLocals: false },
        include: [],
        files: [path.join(dir, "check.ts")],
      }),
    );
    const run = spawnSync(path.join(ui, "node_modules", ".bin", "tsc"), ["-p", path.join(dir, "tsconfig.json")], { encoding: "utf8" });
    return `${run.stdout}${run.stderr}${run.error ? String(run.error) : ""}`.trim();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

describe("update types", () => {
  const apiDir = fileURLToPath(new URL(".", import.meta.url));

  it("take exactly the updatable fields, each optional", { timeout: 60_000 }, () => {
    const source = updateTypeCheck(apiDir);
    expect(source).toContain('Same<keyof UpdateMemberDto, "member_number" | "first_name"');
    const out = compile(source);
    // The assertion lines the compiler refused name the type and what is wrong with it.
    const refused = [...out.matchAll(/check\.ts\((\d+),\d+\)/g)].map((m) => source.split("\n")[Number(m[1]) - 1]);
    expect(refused).toEqual([]);
    expect(out).toBe("");
  });

  it("the check itself fails for a field too many, a field too few and a required field", { timeout: 60_000 }, () => {
    const wrong = [
      "type Same<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false;",
      "type AllOptional<T> = {} extends T ? true : false;",
      'interface Extra { a?: string; b?: string }',
      'interface Required { a: string }',
      'export const extra: Same<keyof Extra, "a"> = true;',
      'export const missing: Same<keyof Extra, "a" | "b" | "c"> = true;',
      "export const required: AllOptional<Required> = true;",
    ].join("\n");
    // One complaint on each of the last three lines, none elsewhere.
    const lines = [...compile(wrong).matchAll(/check\.ts\((\d+),\d+\): error/g)].map((m) => Number(m[1]));
    expect(lines).toEqual([5, 6, 7]);
  });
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
