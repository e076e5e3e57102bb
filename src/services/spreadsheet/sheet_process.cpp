// Spreadsheets from elsewhere are parsed in a short-lived process of their own.
//
// The libraries behind XLSX and XLS were not written for hostile input: liborcus ends the whole
// process on a failed assertion, libfreexl reads outside its buffers on some damaged files.
// Browser mode serves every caller from one process, so either would take the program down.
// The parent opens the file (regular files only), starts the sheet-reader program with the file
// as standard input and a pipe as standard output, and reads the result with a deadline. The
// child limits its own memory, processor time and core dumps before it touches the file.
// Starting the program and its limits are the platform's (platform/child_process.hpp).
//
// Result stream (child to parent, this machine's byte order): "TSR1", one status byte (0 rows,
// 1 cannot open, 2 no sheets, 3 sheet unreadable); after status 0 the row count and per row its
// number, its cell count and each cell as length + UTF-8 bytes; otherwise the error as length +
// text. All numbers are 32-bit unsigned.
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/child_process.hpp"
#include "services/spreadsheet/sheet.hpp"

namespace talmora::spreadsheet {

namespace {

constexpr std::string_view kMagic = "TSR1";
enum Status : char { kRows = 0, kCannotOpen = 1, kNoSheets = 2, kUnreadable = 3 };
// More than the reader can send within its limits (kMaxCells cells of together at most
// kMaxCellTextBytes, each cell with its 4-byte length, each row with 8 bytes): anything beyond is
// not read, and the reader is stopped.
constexpr size_t kMaxResultBytes = kMaxCellTextBytes + 4 * kMaxCells + 8 * kMaxCells + 4096;

const char* kind_name(WorkbookKind kind) {
  switch (kind) {
    case WorkbookKind::xlsx:
      return "xlsx";
    case WorkbookKind::xls:
      return "xls";
    case WorkbookKind::ods:
      return "ods";
  }
  return "";
}

std::optional<WorkbookKind> kind_from(std::string_view name) {
  for (WorkbookKind k : {WorkbookKind::xlsx, WorkbookKind::xls, WorkbookKind::ods}) {
    if (name == kind_name(k)) return k;
  }
  return std::nullopt;
}

void put_u32(std::string& out, size_t value) {
  auto v = static_cast<uint32_t>(value);
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void put_text(std::string& out, std::string_view text) {
  put_u32(out, text.size());
  out.append(text);
}

std::string encode_rows(const Sheet& sheet) {
  std::string out(kMagic);
  out += static_cast<char>(kRows);
  put_u32(out, sheet.rows.size());
  for (const SheetRow& row : sheet.rows) {
    put_u32(out, static_cast<size_t>(row.number));
    put_u32(out, row.cells.size());
    for (const std::string& cell : row.cells) put_text(out, cell);
  }
  return out;
}

std::string encode_error(Status status, std::string_view text) {
  std::string out(kMagic);
  out += static_cast<char>(status);
  put_text(out, text);
  return out;
}

// Whatever the child sent that does not follow the format counts as a failed read.
struct Malformed {};

class Decoder {
 public:
  explicit Decoder(std::string_view data) : data_(data) {}
  uint32_t u32() {
    if (data_.size() - pos_ < sizeof(uint32_t)) throw Malformed{};
    uint32_t v;
    std::memcpy(&v, data_.data() + pos_, sizeof v);
    pos_ += sizeof v;
    return v;
  }
  std::string text() { return std::string(view()); }
  // The next text as a view into the data.
  std::string_view view() {
    uint32_t n = u32();
    if (data_.size() - pos_ < n) throw Malformed{};
    std::string_view s = data_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  char byte() {
    if (pos_ >= data_.size()) throw Malformed{};
    return data_[pos_++];
  }
  bool prefix(std::string_view p) {
    if (!data_.substr(pos_).starts_with(p)) return false;
    pos_ += p.size();
    return true;
  }
  bool done() const { return pos_ == data_.size(); }
  size_t left() const { return data_.size() - pos_; }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

// Checks the whole stream first, then hands over the rows one at a time as views into it.
void decode(std::string_view data, const RowVisitor& on_row,
            const std::function<void(size_t)>& on_count) {
  Decoder in(data);
  if (!in.prefix(kMagic)) throw Malformed{};
  char status = in.byte();
  if (status != kRows) {
    std::string text = in.text();
    if (!in.done()) throw Malformed{};
    switch (status) {
      case kCannotOpen:
        throw OpenError(text);
      case kNoSheets:
        throw NoSheetsError();
      case kUnreadable:
        throw SheetReadError(text);
      default:
        throw Malformed{};
    }
  }
  auto walk = [&](Decoder in, bool visit) {
    uint32_t rows = in.u32();
    // Every row takes at least 8 bytes: a count beyond that is not a real one.
    if (rows > in.left() / 8) throw Malformed{};
    std::vector<std::string_view> cells;
    for (uint32_t r = 0; r < rows; ++r) {
      int number = static_cast<int>(in.u32());
      uint32_t count = in.u32();
      if (count > in.left() / 4) throw Malformed{};
      cells.clear();
      for (uint32_t c = 0; c < count; ++c) cells.push_back(in.view());
      if (visit) on_row(number, cells);
    }
    if (!in.done()) throw Malformed{};
  };
  walk(in, false);
  if (on_count) {
    Decoder counter = in;
    on_count(counter.u32());
  }
  walk(in, true);
}

// Runs the reader on `file` and returns what it sent; throws the reading errors.
std::string run_reader(const InputFile& file, WorkbookKind kind,
                       const std::filesystem::path& reader, int timeout_seconds) {
  platform::ChildLimits limits;
  limits.wall_seconds = timeout_seconds;
  limits.cpu_seconds = kReaderCpuSeconds;
  limits.memory_bytes = kReaderMemoryBytes;
  limits.max_output_bytes = kMaxResultBytes;
  platform::ChildOutcome run;
  try {
    run = platform::run_child(reader, {kind_name(kind)}, file.fd(), limits);
  } catch (const std::runtime_error& e) {
    throw OpenError("Das Leseprogramm für Tabellen (" + reader.string() +
                    ") konnte nicht gestartet werden: " + e.what());
  }
  if (run.timed_out) {
    throw OpenError("Das Lesen der Datei dauerte länger als " + std::to_string(timeout_seconds) +
                    " Sekunden und wurde abgebrochen");
  }
  if (run.too_much_output) throw SheetReadError("Das Tabellenblatt ist zu groß");
  if (run.cpu_exceeded) {
    throw OpenError("Das Lesen der Datei brauchte mehr als " + std::to_string(kReaderCpuSeconds) +
                    " Sekunden Rechenzeit und wurde abgebrochen");
  }
  // Not by us and not for its processor time: another program or the system (out of memory)
  // ended the reader. The file may be fine.
  if (run.killed_from_outside) {
    throw OpenError("Das Leseprogramm für Tabellen wurde von außen beendet (Signal " +
                    std::to_string(run.signal) +
                    ", zum Beispiel durch ein anderes Programm oder weil der Arbeitsspeicher "
                    "knapp war). Bitte erneut versuchen.");
  }
  if (!run.exited_cleanly) {
    throw OpenError(
        "Die Datei ist beschädigt oder manipuliert; das Leseprogramm ist an ihr gescheitert");
  }
  return std::move(run.output);
}

}  // namespace

void for_each_row_isolated(const InputFile& file, WorkbookKind kind,
                           const std::filesystem::path& reader, const RowVisitor& on_row,
                           int timeout_seconds, const std::function<void(size_t)>& on_count) {
  std::string output = run_reader(file, kind, reader, timeout_seconds);
  try {
    decode(output, on_row, on_count);
  } catch (const Malformed&) {
    throw OpenError(
        "Die Datei ist beschädigt oder manipuliert; das Leseprogramm ist an ihr gescheitert");
  }
}

Sheet read_first_sheet_isolated(const InputFile& file, WorkbookKind kind,
                                const std::filesystem::path& reader, int timeout_seconds) {
  Sheet sheet;
  for_each_row_isolated(
      file, kind, reader,
      [&](int number, const std::vector<std::string_view>& cells) {
        sheet.rows.push_back({number, std::vector<std::string>(cells.begin(), cells.end())});
      },
      timeout_seconds);
  return sheet;
}

int sheet_reader_main(int argc, char** argv, SheetReadFunction read) {
  std::optional<WorkbookKind> kind = argc == 2 ? kind_from(argv[1]) : std::nullopt;
  if (!kind) {
    std::fprintf(stderr, "Aufruf: talmora-sheet-reader xlsx|xls|ods < DATEI\n");
    return 2;
  }
  platform::limit_own_process(kReaderCpuSeconds, kReaderMemoryBytes);
  std::string out;
  try {
    out = encode_rows(read(platform::standard_input_path(), *kind));
  } catch (const NoSheetsError&) {
    out = encode_error(kNoSheets, "");
  } catch (const SheetReadError& e) {
    out = encode_error(kUnreadable, e.what());
  } catch (const std::bad_alloc&) {
    out = encode_error(kCannotOpen, "Die Datei braucht zum Lesen mehr als " +
                                        std::to_string(kReaderMemoryBytes >> 30) +
                                        " GB Arbeitsspeicher");
  } catch (const std::exception& e) {
    out = encode_error(kCannotOpen, e.what());
  }
  return platform::write_standard_output(out) ? 0 : 1;
}

}  // namespace talmora::spreadsheet
