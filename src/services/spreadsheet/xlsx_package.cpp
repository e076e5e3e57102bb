/*
 * Prepares an XLSX package for a reader that needs relative relationship targets. The archive is
 * opened read-only with libzip, and the root and workbook relationship parts are parsed with
 * libxml2's tree API. Any Target given as an absolute package path is rewritten in place, relative
 * to its part's folder. Before that rewrite, the workbook's first sheet element is followed
 * through its r:id to a sheet part, and workbookPr supplies the date system. The first sheet is
 * then scanned with libxml2's streaming reader for inline-string cells, and when a relationship
 * part changed, replace_entries builds a new archive in memory that carries the reserialized
 * parts.
 */
#include "services/spreadsheet/xlsx_package.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <zip.h>

#include <cstring>
#include <memory>

#include "services/spreadsheet/sheet.hpp"

namespace talmora::spreadsheet::detail {

namespace {

// kMainNs is used only by the streaming reader to recognise sheet elements. kRelNs qualifies the
// r:id of a sheet element, and kOfficeDocument is the relationship type that points from the root
// to the workbook.
constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

using Zip = std::unique_ptr<zip_t, decltype(&zip_discard)>;
using Doc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Returns nullopt when the entry is absent, its size is unknown, or opening or reading falls
// short. A declared size above kMaxUnpackedBytes throws before any buffer is allocated, since that
// size decides the allocation.
std::optional<std::string> read_entry(zip_t* z, const std::string& name) {
  zip_stat_t st;
  if (zip_stat(z, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
  if (st.size > kMaxUnpackedBytes) throw OpenError("Die Datei ist entpackt größer als 256 MB");
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> f(zip_fopen(z, name.c_str(), 0), zip_fclose);
  if (!f) return std::nullopt;
  std::string data(static_cast<size_t>(st.size), '\0');
  zip_int64_t n = zip_fread(f.get(), data.data(), st.size);
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) return std::nullopt;
  return data;
}

// Gives a null Doc both for an absent entry and for XML libxml2 cannot parse, so callers test one
// thing. XML_PARSE_NONET keeps the parser from fetching anything over the network, and the other
// two flags silence its console output.
Doc parse(const std::optional<std::string>& xml) {
  if (!xml) return Doc(nullptr, xmlFreeDoc);
  return Doc(xmlReadMemory(xml->data(), static_cast<int>(xml->size()), nullptr, nullptr,
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
             xmlFreeDoc);
}

// An absent attribute and an empty one both give "". With `ns`, the attribute is matched by
// namespace URI, so the prefix the file uses does not matter.
std::string attr(xmlNode* n, const char* name, const char* ns = nullptr) {
  xmlChar* v = ns ? xmlGetNsProp(n, BAD_CAST name, BAD_CAST ns) : xmlGetProp(n, BAD_CAST name);
  std::string out = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return out;
}

// Compares the local name only and ignores the namespace, so prefixed and unprefixed elements both
// match.
bool named(xmlNode* n, const char* name) {
  return n->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// For example, "xl/workbook.xml" gives "xl/" with its trailing slash kept for joining; a name
// without a slash gives "", the package root.
std::string folder_of(const std::string& part) {
  size_t slash = part.rfind('/');
  return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

// A target resolved against the folder of its source part, as a package path without "/".
std::string resolve(const std::string& folder, const std::string& target) {
  // For example, folder "xl/" with target "../customXml/item1.xml" joins to
  // "xl/../customXml/item1.xml". The ".." pops "xl", leaving "customXml/item1.xml". An absolute
  // "/xl/worksheets/sheet1.xml" ignores the folder and gives "xl/worksheets/sheet1.xml".
  std::string joined = target.starts_with("/") ? target.substr(1) : folder + target;
  std::vector<std::string> parts;
  size_t start = 0;
  // The test is `<=` so that the segment after the last slash is also taken. Empty segments from
  // "//" or a trailing slash are dropped, and a ".." at the root is ignored.
  while (start <= joined.size()) {
    size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    std::string part = joined.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// `path` (a package path) written relative to `folder`.
std::string relative(const std::string& folder, const std::string& path) {
  // For example, folder "xl/" and path "xl/worksheets/sheet1.xml" give "worksheets/sheet1.xml".
  // Path "docProps/core.xml" does not start with "xl/", so base climbs to "" and the result is
  // "../docProps/core.xml". With folder "" the path is returned unchanged.
  std::string rel = path;
  std::string up;
  std::string base = folder;
  // Each pass moves base up one folder and adds one "../". The loop ends at the latest when base
  // is empty, which every path starts with.
  while (!base.empty() && !rel.starts_with(base)) {
    base = folder_of(base.substr(0, base.size() - 1));
    up += "../";
  }
  return up + rel.substr(base.size());
}

// Rewrites absolute internal targets of a relationship part; true when any changed.
bool make_targets_relative(xmlDoc* doc, const std::string& folder) {
  bool changed = false;
  for (xmlNode* n = xmlDocGetRootElement(doc) ? xmlDocGetRootElement(doc)->children : nullptr; n;
       n = n->next) {
    // External targets are URLs, not package paths, and are left as they are.
    if (!named(n, "Relationship") || attr(n, "TargetMode") == "External") continue;
    std::string target = attr(n, "Target");
    if (!target.starts_with("/")) continue;
    // The absolute target is first normalised against the root and then expressed from `folder`,
    // for example "/xl/styles.xml" seen from "xl/" becomes "styles.xml".
    xmlSetProp(n, BAD_CAST "Target", BAD_CAST relative(folder, resolve("", target)).c_str());
    changed = true;
  }
  return changed;
}

// Returns the resolved target of the first Relationship whose Type equals `type` or whose Id
// equals `id`. An empty `type` or `id` never matches, and External relationships are matched too.
// Returns "" when nothing matches or `rels` is null.
std::string target_of(xmlDoc* rels, const std::string& folder, const std::string& type,
                      const std::string& id) {
  xmlNode* root = rels ? xmlDocGetRootElement(rels) : nullptr;
  for (xmlNode* n = root ? root->children : nullptr; n; n = n->next) {
    if (!named(n, "Relationship")) continue;
    if ((!type.empty() && attr(n, "Type") == type) || (!id.empty() && attr(n, "Id") == id)) {
      return resolve(folder, attr(n, "Target"));
    }
  }
  return {};
}

// Writes the whole document back as UTF-8 text, the form the rewritten relationship parts take in
// the new archive. A failed dump gives an empty string.
std::string serialize(xmlDoc* doc) {
  xmlChar* out = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(doc, &out, &size, "UTF-8");
  std::string s = out ? std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(size))
                      : std::string();
  xmlFree(out);
  return s;
}

// "B7" -> column 1, row 6; false when it is not a cell reference.
bool cell_ref(const std::string& ref, int& row, int& col) {
  int c = 0, r = 0;
  size_t i = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && c <= 16384)
    c = c * 26 + (ref[i++] - 'A' + 1);
  size_t digits = i;
  while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && r <= 1048576)
    r = r * 10 + (ref[i++] - '0');
  // `digits == ref.size()` means no digits followed the letters. Lowercase letters or any other
  // character leave `i` short of the end and are also rejected.
  if (c == 0 || r == 0 || i != ref.size() || digits == ref.size() || c > 16384 || r > 1048576) {
    return false;
  }
  row = r - 1;
  col = c - 1;
  return true;
}

// Owns a string returned by xmlTextReaderGetAttribute and frees it when it leaves scope. str()
// gives "" when the attribute was absent.
struct XmlChars {
  xmlChar* p;
  ~XmlChars() { xmlFree(p); }
  std::string str() const { return p ? reinterpret_cast<const char*>(p) : ""; }
};

// Checks the namespace URI as well as the local name, so an element named "c" or "t" from another
// namespace is not taken for a sheet element.
bool element_is(xmlTextReaderPtr r, const char* name) {
  const xmlChar* uri = xmlTextReaderConstNamespaceUri(r);
  return uri && std::strcmp(reinterpret_cast<const char*>(uri), kMainNs) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(xmlTextReaderConstLocalName(r)), name) == 0;
}

// Streams the sheet XML once without building a tree. It follows the current row and column the
// way cell references define them, and collects the text of each non-empty inlineStr cell as a
// 0-based (row, column, text) entry.
std::vector<InlineString> read_inline_strings(const std::string& sheet_xml) {
  std::vector<InlineString> out;
  xmlTextReaderPtr r =
      xmlReaderForMemory(sheet_xml.data(), static_cast<int>(sheet_xml.size()), nullptr, nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!r) return out;
  std::unique_ptr<xmlTextReader, decltype(&xmlFreeTextReader)> guard(r, xmlFreeTextReader);
  // -1 means no row has started, so a first <row> without "r" becomes row 0.
  int row = -1, col = -1;
  bool in_inline = false, in_text = false, in_phonetic = false;
  std::string text;
  while (xmlTextReaderRead(r) == 1) {
    int type = xmlTextReaderNodeType(r);
    bool empty = xmlTextReaderIsEmptyElement(r);
    if (type == XML_READER_TYPE_ELEMENT) {
      if (element_is(r, "row")) {
        XmlChars v{xmlTextReaderGetAttribute(r, BAD_CAST "r")};
        int n = std::atoi(v.str().c_str());
        // A valid "r" attribute sets the row, otherwise the row follows the previous one: after
        // r="3" (0-based 2), a <row> without "r" becomes 3.
        row = n > 0 && n <= 1048576 ? n - 1 : row + 1;
        col = -1;
      } else if (element_is(r, "c")) {
        XmlChars ref{xmlTextReaderGetAttribute(r, BAD_CAST "r")};
        XmlChars t{xmlTextReaderGetAttribute(r, BAD_CAST "t")};
        // Without a readable reference the cell keeps the current row and takes the next column. A
        // reference overrides both; cell_ref writes rr and cc only when it succeeds.
        int rr = row, cc = col + 1;
        if (cell_ref(ref.str(), rr, cc)) row = rr;
        col = cc;
        // A self-closing <c t="inlineStr"/> has no text and yields no entry.
        in_inline = t.str() == "inlineStr" && !empty;
        text.clear();
      } else if (in_inline && element_is(r, "rPh")) {
        // Text inside a phonetic run (rPh) is excluded from the cell's text.
        in_phonetic = !empty;
      } else if (in_inline && !in_phonetic && element_is(r, "t")) {
        in_text = !empty;
      }
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      if (element_is(r, "c") && in_inline) {
        // The entry is added even when its text is empty. Because `text` is cleared only when a
        // cell starts, several <t> runs of a rich-text cell are joined.
        if (row >= 0 && col >= 0 && col < 16384) out.push_back({row, col, text});
        in_inline = false;
      } else if (element_is(r, "rPh")) {
        in_phonetic = false;
      } else if (element_is(r, "t")) {
        in_text = false;
      }
    } else if (in_text &&
               (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
                type == XML_READER_TYPE_WHITESPACE || type == XML_READER_TYPE_CDATA)) {
      const xmlChar* v = xmlTextReaderConstValue(r);
      if (v) text += reinterpret_cast<const char*>(v);
      // The cell limit is checked as text arrives, so a sheet full of inline strings throws
      // instead of growing `out` without bound.
      if (out.size() > kMaxCells)
        throw SheetReadError("Das Tabellenblatt hat mehr als 2 Millionen Zellen");
    }
  }
  return out;
}

// The package with some entries replaced, built in memory by libzip in a new archive (the other
// entries are copied as they are, without unpacking them).
std::string replace_entries(zip_t* original,
                            const std::vector<std::pair<std::string, std::string>>& entries) {
  // Builds a complete copy of the package in a memory buffer. It throws OpenError with one message
  // on every failure, including when the result comes out empty.
  const std::string failed = "Die XLSX-Datei konnte nicht umgeschrieben werden";
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!target) throw OpenError(failed);
  // zip_close would otherwise free the buffer source together with the archive. The extra
  // reference keeps its bytes readable after the archive has been written into it.
  zip_source_keep(target);
  std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(target, zip_source_free);
  zip_t* out = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  if (!out) throw OpenError(failed);
  zip_int64_t count = zip_get_num_entries(original, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(original, static_cast<zip_uint64_t>(i), 0);
    if (!name) continue;
    zip_source_t* s = nullptr;
    for (const auto& [replaced, data] : entries) {
      // The replacement buffer is not copied or freed (freep 0). It reads from the strings in
      // `entries`, which outlive the zip_close below.
      if (replaced == name) s = zip_source_buffer(out, data.data(), data.size(), 0);
    }
    // Entries that are not replaced are taken from the original archive by index.
    if (!s) s = zip_source_zip(out, original, static_cast<zip_uint64_t>(i), 0, 0, -1);
    if (!s || zip_file_add(out, name, s, ZIP_FL_ENC_GUESS) < 0) {
      // On success zip_file_add owns the source, so it is freed here only when the add failed.
      if (s) zip_source_free(s);
      zip_discard(out);
      throw OpenError(failed);
    }
  }
  // Closing writes the archive into `target`'s buffer. After a failed close the archive still has
  // to be discarded.
  if (zip_close(out) != 0) {
    zip_discard(out);
    throw OpenError(failed);
  }
  std::string bytes;
  // The written bytes are read back from the kept source in 64 KiB chunks.
  if (zip_source_open(target) == 0) {
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_source_read(target, buf, sizeof buf)) > 0) {
      bytes.append(buf, static_cast<size_t>(n));
    }
    zip_source_close(target);
  }
  if (bytes.empty()) throw OpenError(failed);
  return bytes;
}

}  // namespace

XlsxPackage prepare_xlsx(const std::filesystem::path& path) {
  int code = 0;
  // The archive is only read, so it is discarded rather than closed and nothing is written back to
  // the file.
  Zip z(zip_open(path.c_str(), ZIP_RDONLY, &code), zip_discard);
  if (!z) throw OpenError("Die Datei ist keine gültige XLSX-Datei (kein lesbares ZIP-Archiv)");

  std::vector<std::pair<std::string, std::string>> rewritten;
  // Targets in the root relationships are relative to the package root, hence the folder "".
  Doc root_rels = parse(read_entry(z.get(), "_rels/.rels"));
  if (root_rels && make_targets_relative(root_rels.get(), "")) {
    rewritten.emplace_back("_rels/.rels", serialize(root_rels.get()));
  }
  // If the root relationships are missing or name no workbook, the usual location is assumed.
  std::string workbook = target_of(root_rels.get(), "", kOfficeDocument, "");
  if (workbook.empty()) workbook = "xl/workbook.xml";
  std::string folder = folder_of(workbook);
  // For example, workbook "xl/workbook.xml" gives folder "xl/" and "xl/_rels/workbook.xml.rels".
  std::string rels_name = folder + "_rels/" + workbook.substr(folder.size()) + ".rels";
  Doc workbook_rels = parse(read_entry(z.get(), rels_name));
  // The first sheet's part, before the targets are rewritten (resolve handles both forms).
  std::string first_sheet;
  bool date1904 = false;
  Doc book = parse(read_entry(z.get(), workbook));
  if (xmlNode* root = book ? xmlDocGetRootElement(book.get()) : nullptr) {
    for (xmlNode* n = root->children; n && first_sheet.empty(); n = n->next) {
      // SpreadsheetML places workbookPr before sheets, so the loop, which stops once the first
      // sheet's part is known, still reads it.
      if (named(n, "workbookPr")) date1904 = is_date1904(attr(n, "date1904", nullptr));
      if (!named(n, "sheets")) continue;
      for (xmlNode* s = n->children; s; s = s->next) {
        if (!named(s, "sheet")) continue;
        // Only the first <sheet> is looked up, by its r:id in the workbook relationships. An
        // unknown id leaves first_sheet empty and inline strings unread.
        first_sheet = target_of(workbook_rels.get(), folder, "", attr(s, "id", kRelNs));
        break;
      }
    }
  }
  // The workbook relationships are rewritten only after first_sheet has been resolved from them.
  if (workbook_rels && make_targets_relative(workbook_rels.get(), folder)) {
    rewritten.emplace_back(rels_name, serialize(workbook_rels.get()));
  }

  XlsxPackage out;
  out.date1904 = date1904;
  if (!first_sheet.empty()) {
    if (auto xml = read_entry(z.get(), first_sheet)) {
      // Most packages have none; the search is much cheaper than a second parse.
      if (xml->find("inlineStr") != std::string::npos) out.inline_cells = read_inline_strings(*xml);
    }
  }
  // `rewritten` stays empty, and `out.rewritten` stays nullopt, when no absolute internal target
  // was found.
  if (!rewritten.empty()) out.rewritten = replace_entries(z.get(), rewritten);
  return out;
}

}  // namespace talmora::spreadsheet::detail
