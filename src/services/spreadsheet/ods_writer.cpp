// An OpenDocument spreadsheet: a ZIP archive whose first entry is the uncompressed "mimetype",
// followed by content.xml with the table and META-INF/manifest.xml listing the parts.
#include <libxml/xmlwriter.h>
#include <zip.h>

#include <memory>

#include "core/error.hpp"
#include "platform/files.hpp"
#include "services/file_io.hpp"
#include "services/spreadsheet/text_decode.hpp"
#include "services/spreadsheet/writers.hpp"

namespace talmora::spreadsheet {

namespace {

// Written uncompressed as the first archive entry and again as the media type of the manifest's
// root entry.
constexpr const char* kMimeType = "application/vnd.oasis.opendocument.spreadsheet";

using Chars = const xmlChar*;
// libxml2 takes xmlChar pointers; this only reinterprets the char pointer, the bytes stay UTF-8.
Chars x(const char* s) {
  return reinterpret_cast<Chars>(s);
}

// Thin wrapper that turns any libxml2 writer failure into one exception.
class Xml {
 public:
  // The buffer is made first because the writer writes into it; a missing buffer leaves writer_
  // null and so ends in the exception.
  Xml() : buffer_(xmlBufferCreate()), writer_(nullptr) {
    if (buffer_) writer_ = xmlNewTextWriterMemory(buffer_, 0);
    if (!writer_) throw CommandError("XML-Schreiber konnte nicht angelegt werden");
    check(xmlTextWriterStartDocument(writer_, nullptr, "UTF-8", nullptr));
  }
  // The writer goes before the buffer it writes into; finish() nulls writer_ so it is not freed
  // twice.
  ~Xml() {
    if (writer_) xmlFreeTextWriter(writer_);
    if (buffer_) xmlBufferFree(buffer_);
  }
  Xml(const Xml&) = delete;
  Xml& operator=(const Xml&) = delete;

  void start(const char* name) { check(xmlTextWriterStartElement(writer_, x(name))); }
  void attr(const char* name, const std::string& value) {
    check(xmlTextWriterWriteAttribute(writer_, x(name), x(value.c_str())));
  }
  void end() { check(xmlTextWriterEndElement(writer_)); }
  void text(const std::string& s) { check(xmlTextWriterWriteString(writer_, x(s.c_str()))); }
  void empty(const char* name) {
    start(name);
    end();
  }

  std::string finish() {
    check(xmlTextWriterEndDocument(writer_));
    xmlFreeTextWriter(writer_);  // flushes into the buffer
    writer_ = nullptr;
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer_)),
                       static_cast<size_t>(xmlBufferLength(buffer_)));
  }

 private:
  // libxml2 writer calls report failure with a negative return; every call goes through here, so
  // no failure passes unnoticed.
  static void check(int rc) {
    if (rc < 0) throw CommandError("Fehler beim Schreiben der ODS-Datei (XML)");
  }
  xmlBufferPtr buffer_;
  xmlTextWriterPtr writer_;
};

// Characters XML 1.0 cannot hold at all; spreadsheet programs reject files containing them.
bool xml_forbidden(unsigned char c) {
  // Only bytes below 0x20 are dropped, except tab, LF and CR; bytes of multi-byte UTF-8 characters
  // are all 0x80 or above and stay.
  return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// Cell text as OpenDocument paragraphs: a line break starts a new paragraph, and because XML
// readers collapse white space, runs of spaces and tabs are written as <text:s>/<text:tab>.
void write_cell_text(Xml& xml, const std::string& value) {
  std::string clean;
  // Invalid UTF-8 is repaired first, then forbidden control bytes are removed, so the XML writer
  // only sees text it can store.
  for (char c : sanitize_utf8(value)) {
    if (!xml_forbidden(static_cast<unsigned char>(c))) clean += c;
  }
  size_t start = 0;
  for (;;) {
    size_t nl = clean.find('\n', start);
    // With npos the substring runs to the end; a text ending in "\n" therefore gives a last, empty
    // paragraph.
    std::string line = clean.substr(start, nl == std::string::npos ? nl : nl - start);
    // A "\r\n" pair gives one paragraph break, not a stray carriage return.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    xml.start("text:p");
    std::string run;
    size_t i = 0;
    while (i < line.size()) {
      char c = line[i];
      if (c == '\t') {
        xml.text(run), run.clear();
        xml.empty("text:tab");
        ++i;
      } else if (c == ' ') {
        size_t n = 0;
        while (i + n < line.size() && line[i + n] == ' ') ++n;
        // A leading or trailing run is written whole as <text:s>; inside the text the first
        // space stays ordinary and only the rest of the run needs the element.
        bool edge = i == 0 || i + n == line.size();
        // Example: "a   b" writes "a " then <text:s text:c="2"/> then "b"; a single inner space
        // needs no element; "  x" writes <text:s text:c="2"/> then "x".
        size_t spaces = n;
        if (!edge) {
          run += ' ';
          --spaces;
        }
        if (spaces > 0) {
          xml.text(run), run.clear();
          xml.start("text:s");
          // Without text:c the element counts one space, which is also what the reader assumes for
          // a missing count.
          if (spaces > 1) xml.attr("text:c", std::to_string(spaces));
          xml.end();
        }
        i += n;
      } else {
        run += c;
        ++i;
      }
    }
    xml.text(run);
    xml.end();
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
}

// An empty value gets neither value type nor paragraph, so the cell reads back as empty; header
// cells take the bold style declared in content_xml.
void text_cell(Xml& xml, const std::string& value, bool header) {
  xml.start("table:table-cell");
  if (header) xml.attr("table:style-name", "bold_header");
  if (!value.empty()) {
    xml.attr("office:value-type", "string");
    write_cell_text(xml, value);
  }
  xml.end();
}

// Element names carry their prefixes literally, so every prefix used must be declared on the root
// element here.
std::string content_xml(const TextTable& table) {
  Xml xml;
  xml.start("office:document-content");
  xml.attr("xmlns:office", "urn:oasis:names:tc:opendocument:xmlns:office:1.0");
  xml.attr("xmlns:style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0");
  xml.attr("xmlns:text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0");
  xml.attr("xmlns:table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0");
  xml.attr("xmlns:fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
  xml.attr("office:version", "1.2");

  xml.start("office:automatic-styles");
  xml.start("style:style");
  xml.attr("style:name", "bold_header");
  xml.attr("style:family", "table-cell");
  xml.start("style:text-properties");
  xml.attr("fo:font-weight", "bold");
  xml.attr("style:font-weight-asian", "bold");
  xml.attr("style:font-weight-complex", "bold");
  xml.end();
  xml.end();
  xml.end();

  xml.start("office:body");
  xml.start("office:spreadsheet");
  xml.start("table:table");
  xml.attr("table:name", sanitize_utf8(table.sheet_name));
  xml.start("table:table-column");
  // One column element repeated once per header field, and at least once, so even a table without
  // header declares a column.
  xml.attr("table:number-columns-repeated",
           std::to_string(std::max<size_t>(1, table.header.size())));
  xml.end();
  xml.start("table:table-row");
  for (const auto& h : table.header) text_cell(xml, h, true);
  xml.end();
  for (const auto& row : table.rows) {
    xml.start("table:table-row");
    for (const auto& v : row) text_cell(xml, v, false);
    xml.end();
  }
  xml.end();  // table
  xml.end();  // spreadsheet
  xml.end();  // body
  xml.end();  // document-content
  return xml.finish();
}

// The root entry "/" carries the spreadsheet media type and version; content.xml is listed as
// text/xml.
std::string manifest_xml() {
  Xml xml;
  xml.start("manifest:manifest");
  xml.attr("xmlns:manifest", "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
  xml.attr("manifest:version", "1.2");
  auto entry = [&](const char* path, const char* type, bool version) {
    xml.start("manifest:file-entry");
    xml.attr("manifest:full-path", path);
    if (version) xml.attr("manifest:version", "1.2");
    xml.attr("manifest:media-type", type);
    xml.end();
  };
  entry("/", kMimeType, true);
  entry("content.xml", "text/xml", false);
  xml.end();
  return xml.finish();
}

std::string zip_error_text(zip_t* archive) {
  return zip_error_strerror(zip_get_error(archive));
}

void add_entry(zip_t* archive, const char* name, const std::string& data, bool store) {
  // With freep 0 libzip neither copies nor frees data; it reads the buffer later, while zip_close
  // runs.
  zip_source_t* src = zip_source_buffer(archive, data.data(), data.size(), 0);
  if (!src) throw CommandError(zip_error_text(archive));
  zip_int64_t index = zip_file_add(archive, name, src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    // The source passes to the archive only when zip_file_add succeeds, so on failure it is freed
    // here.
    zip_source_free(src);
    throw CommandError(zip_error_text(archive));
  }
  auto idx = static_cast<zip_uint64_t>(index);
  // store selects no compression, used for mimetype; the other parts are deflated.
  if (zip_set_file_compression(archive, idx, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0) {
    throw CommandError(zip_error_text(archive));
  }
}

}  // namespace

void write_ods(const std::filesystem::path& path, const TextTable& table) {
  // The parts are built first, so a failure leaves no half-written archive behind.
  std::string mimetype = kMimeType;
  std::string content = content_xml(table);
  std::string manifest = manifest_xml();

  SafeFile file(path);
  int error = 0;
  // ZIP_TRUNCATE discards whatever an earlier attempt left at the temporary path.
  zip_t* archive =
      zip_open(platform::c_path(file.temp_path()).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) {
    // zip_open gives only an error code, not an archive, so the message is built from the code.
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    std::string text = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw CommandError(text);
  }
  try {
    add_entry(archive, "mimetype", mimetype, true);
    add_entry(archive, "content.xml", content, false);
    add_entry(archive, "META-INF/manifest.xml", manifest, false);
  } catch (...) {
    // zip_discard closes the archive without writing it, so a failed entry leaves no archive
    // behind.
    zip_discard(archive);
    throw;
  }
  // The buffers above must live until here: libzip reads them while closing.
  if (zip_close(archive) != 0) {
    // The text is taken before zip_discard frees the archive that holds the error.
    std::string text = zip_error_text(archive);
    zip_discard(archive);
    throw CommandError(text);
  }
  // commit() runs only once the archive is completely written and closed.
  file.commit();
}

}  // namespace talmora::spreadsheet
