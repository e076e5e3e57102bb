// Reading a statement file by its content: a ZIP archive (German banks hand out a day's or a
// month's camt files packed), camt.053 XML, or MT940 text.
//
// An archive is read entry by entry with its own limits: at most kMaxArchiveEntries entries, at
// most kMaxStatementBytes unpacked in all (counted while unpacking, not from the sizes the
// archive claims), folders and links skipped, nested archives refused. Entries that are neither
// XML nor MT940 (a PDF copy of the statement, a readme) are passed over; an archive without any
// statement is refused.
#include <algorithm>
#include <cstring>

#include "services/archive/zip_archive.hpp"
#include "services/bank_statement/bank_statement.hpp"
#include "services/bank_statement/statement_text.hpp"
#include "services/file_io.hpp"

namespace talmora::bank {

namespace {

bool looks_like_xml(std::string_view bytes) {
  std::string_view s = bytes;
  if (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
  size_t first = s.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && s[first] == '<';
}

bool looks_like_mt940(std::string_view bytes) {
  return bytes.find(":20:") != std::string_view::npos &&
         bytes.find(":25:") != std::string_view::npos;
}

bool is_zip(std::string_view bytes) {
  return bytes.starts_with(std::string_view("PK\x03\x04", 4)) ||
         bytes.starts_with(std::string_view("PK\x05\x06", 4));
}

std::string not_a_statement_text(const std::string& name) {
  return "Die Datei „" + name +
         "“ ist kein Kontoauszug, den Talmora lesen kann (erwartet: camt.053 als XML, MT940 "
         "oder ein ZIP-Archiv solcher Dateien).";
}

std::vector<Statement> read_archive(const InputFile& file, const std::string& name) {
  archive::ZipReader zip = archive::ZipReader::open_fd(file.fd());
  size_t count = zip.entry_count();
  if (count > kMaxArchiveEntries) {
    throw BankStatementError("Das Archiv „" + name + "“ enthält mehr als " +
                             std::to_string(kMaxArchiveEntries) +
                             " Dateien und wird nicht gelesen.");
  }
  std::vector<Statement> out;
  uint64_t unpacked = 0;
  for (size_t i = 0; i < count; ++i) {
    auto entry_name = zip.name(i);
    if (!entry_name || zip.is_link_or_folder(i) || entry_name->ends_with("/")) continue;
    std::string label = name + "/" + *entry_name;
    std::string bytes;
    archive::ZipEntryReader reader = zip.open_entry(i);
    char buf[65536];
    for (;;) {
      size_t n = reader.read(buf, sizeof buf);
      if (n == 0) break;
      unpacked += n;
      if (unpacked > kMaxStatementBytes) throw BankStatementError(too_large_text(name));
      bytes.append(buf, n);
    }
    if (is_zip(bytes)) {
      throw BankStatementError("Das Archiv „" + name + "“ enthält ein weiteres Archiv („" +
                               *entry_name + "“); bitte zuerst entpacken.");
    }
    if (!looks_like_xml(bytes) && !looks_like_mt940(bytes)) continue;
    for (Statement& st : parse_bank_statement(bytes, label)) out.push_back(std::move(st));
  }
  if (out.empty()) {
    throw BankStatementError("Das Archiv „" + name + "“ enthält keinen Kontoauszug.");
  }
  return out;
}

}  // namespace

std::vector<Statement> parse_bank_statement(std::string_view bytes, const std::string& name) {
  if (bytes.size() > kMaxStatementBytes) throw BankStatementError(too_large_text(name));
  if (is_zip(bytes)) {
    throw BankStatementError("Das Archiv „" + name + "“ kann nur als Datei gelesen werden.");
  }
  if (looks_like_xml(bytes)) return read_camt053(bytes, name);
  if (looks_like_mt940(bytes)) return read_mt940(bytes, name);
  throw BankStatementError(not_a_statement_text(name));
}

std::vector<Statement> read_bank_statement(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  const std::string prefix = "Der Kontoauszug konnte nicht geöffnet werden: ";
  InputFile file = [&] {
    try {
      return InputFile::open(path, kMaxStatementBytes, prefix);
    } catch (const BankStatementError&) {
      throw;
    } catch (const CommandError& e) {
      throw BankStatementError(e.what());
    }
  }();
  char head[4] = {};
  size_t got = file.size() >= 4 ? file.read_at(head, 4, 0) : 0;
  if (got == 4 && is_zip(std::string_view(head, 4))) return read_archive(file, name);
  return parse_bank_statement(file.read_all(prefix), name);
}

}  // namespace talmora::bank
