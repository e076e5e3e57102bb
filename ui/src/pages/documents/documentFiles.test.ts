import { describe, expect, it } from "vitest";
import { categoryOptions, fileKind, fileNameOf, fileSizeText, filterDocuments, type FileKind } from "./documentFiles";

describe("fileKind", () => {
  it.each<[string, FileKind]>([
    ["foto.JPG", "image"],
    ["plan.webp", "image"],
    ["logo.svg", "image"],
    ["liste.xlsx", "spreadsheet"],
    ["export.CSV", "spreadsheet"],
    ["archiv.tar.gz", "archive"],
    ["paket.7z", "archive"],
    ["Protokoll 2025.PDF", "text"],
    ["brief.odt", "text"],
    ["musik.mp3", "file"],
    // the last dot decides
    ["tabelle.xlsx.pdf", "text"],
    ["bild.png.bak", "file"],
    ["LIESMICH", "file"],
    ["pdf", "file"],
    ["endet.", "file"],
  ])("%s → %s", (name, kind) => {
    expect(fileKind(name)).toBe(kind);
  });
});

describe("fileSizeText", () => {
  it.each<[number, string | null]>([
    [0, null],
    [-5, null],
    [1, "1 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [2560, "2.5 KB"],
    [1024 * 1024 - 1, "1024.0 KB"],
    [1048576, "1.0 MB"],
    [5 * 1024 * 1024 + 512 * 1024, "5.5 MB"],
  ])("%d bytes → %s", (bytes, text) => {
    expect(fileSizeText(bytes)).toBe(text);
  });
});

describe("fileNameOf", () => {
  it.each([
    ["/home/anna/Protokoll 2025.pdf", "Protokoll 2025.pdf"],
    ["C:\\Users\\Anna\\Vertrag.docx", "Vertrag.docx"],
    ["C:\\Users/Anna\\gemischt/Foto.png", "Foto.png"],
    ["nur-name.txt", "nur-name.txt"],
    ["/home/anna/ordner/", "unknown"],
    ["C:\\Daten\\", "unknown"],
    ["", "unknown"],
  ])("%s → %s", (path, name) => {
    expect(fileNameOf(path)).toBe(name);
  });
});

describe("categoryOptions", () => {
  const fixed = ["Protokolle", "Verträge", "Formulare", "Fotos", "Rechnungen", "Sonstiges"];
  it("lists the fixed six, then others once in order of first appearance", () => {
    const docs = [
      { category: "Satzung" },
      { category: null },
      { category: "Fotos" },
      { category: "Presse" },
      { category: "Satzung" },
      { category: "" },
    ];
    expect(categoryOptions(docs)).toEqual([...fixed, "Satzung", "Presse"]);
  });
  it("without documents only the fixed six", () => {
    expect(categoryOptions([])).toEqual(fixed);
  });
});

describe("filterDocuments", () => {
  const docs = [
    { id: "a", title: "Protokoll März", file_name: "protokoll-maerz.pdf", category: "Protokolle" },
    { id: "b", title: "Mietvertrag", file_name: "Halle.PDF", category: "Verträge" },
    { id: "c", title: "Sommerfest", file_name: "fest.jpg", category: null },
  ];
  it.each<[string, string, string[]]>([
    ["", "", ["a", "b", "c"]],
    ["PROTOKOLL", "", ["a"]],
    ["halle", "", ["b"]],
    [".pdf", "", ["a", "b"]],
    ["", "Verträge", ["b"]],
    ["protokoll", "Verträge", []],
    ["", "Fotos", []],
    ["nichts", "", []],
  ])("search %j, category %j → %j", (search, category, ids) => {
    expect(filterDocuments(docs, search, category).map((d) => d.id)).toEqual(ids);
  });
});
