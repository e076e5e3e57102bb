// Spreadsheets from elsewhere are parsed in a short-lived process of their own.
//
// The libraries behind XLSX and XLS were not written for hostile input: liborcus ends the whole
// process on a failed assertion, libfreexl reads outside its buffers on some damaged files.
// Browser mode serves every caller from one process, so either would take the program down.
// The parent opens the file (regular files only), starts the sheet-reader program with the file
// as standard input and a pipe as standard output, and reads the result with a deadline. The
// child limits its own memory, processor time and core dumps before it touches the file.
// posix_spawn, not fork: the parent has worker threads, and a forked copy of a threaded process
// may only call async-signal-safe functions, while parsing allocates all the time.
//
// Result stream (child to parent, this machine's byte order): "TSR1", one status byte (0 rows,
// 1 cannot open, 2 no sheets, 3 sheet unreadable); after status 0 the row count and per row its
// number, its cell count and each cell as length + UTF-8 bytes; otherwise the error as length +
// text. All numbers are 32-bit unsigned.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "services/spreadsheet/sheet.hpp"

extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
#define TALMORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALMORA_ADDRESS_SANITIZER 1
#endif
#endif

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
  std::string text() {
    uint32_t n = u32();
    if (data_.size() - pos_ < n) throw Malformed{};
    std::string s(data_.substr(pos_, n));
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

Sheet decode(std::string_view data) {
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
  Sheet sheet;
  uint32_t rows = in.u32();
  // Every row takes at least 8 bytes: a count beyond that is not a real one.
  if (rows > in.left() / 8) throw Malformed{};
  sheet.rows.reserve(rows);
  for (uint32_t r = 0; r < rows; ++r) {
    SheetRow row;
    row.number = static_cast<int>(in.u32());
    uint32_t cells = in.u32();
    if (cells > in.left() / 4) throw Malformed{};
    row.cells.reserve(cells);
    for (uint32_t c = 0; c < cells; ++c) row.cells.push_back(in.text());
    sheet.rows.push_back(std::move(row));
  }
  if (!in.done()) throw Malformed{};
  return sheet;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void limit(int resource, rlim_t soft, rlim_t hard) {
  struct rlimit current {};
  if (::getrlimit(resource, &current) != 0) return;
  // Only ever lower a limit: the hard limit may already be below ours.
  struct rlimit wanted {
    std::min(soft, current.rlim_max), std::min(hard, current.rlim_max)
  };
  ::setrlimit(resource, &wanted);
}

// The child's environment: ours, with glibc's allocator asked to back the heap with huge pages
// where the kernel allows it on request. A fresh process pays a page fault for every 4 KiB it
// touches, and parsing a 10,000-row workbook touches tens of megabytes: this halves the reader's
// processor time. Where the kernel or glibc has no such setting it is ignored.
std::vector<std::string> child_environment() {
  constexpr std::string_view kKey = "GLIBC_TUNABLES=";
  constexpr std::string_view kHugePages = "glibc.malloc.hugetlb=1";
  std::vector<std::string> env;
  bool tuned = false;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    if (entry.starts_with(kKey)) {
      entry += (entry.size() > kKey.size() ? ":" : "") + std::string(kHugePages);
      tuned = true;
    }
    env.push_back(std::move(entry));
  }
  if (!tuned) env.push_back(std::string(kKey) + std::string(kHugePages));
  return env;
}

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Waits for the child until `deadline`; kills it then. Returns its wait status.
int reap(pid_t pid, std::chrono::steady_clock::time_point deadline, bool& killed) {
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(pid, &status, killed ? 0 : WNOHANG);
    if (r == pid) return status;
    if (r < 0 && errno != EINTR) return 0;
    if (r == 0 && std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      killed = true;
      continue;
    }
    if (r == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

Sheet read_first_sheet_isolated(const InputFile& file, WorkbookKind kind,
                                const std::filesystem::path& reader, int timeout_seconds) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw OpenError(std::strerror(errno));
  FdCloser read_end{pipe_fds[0]};
  FdCloser write_end{pipe_fds[1]};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, file.fd(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  // Nothing else of this process (database, sockets) reaches the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string program = reader.string();
  std::string kind_arg = kind_name(kind);
  char* argv[] = {program.data(), kind_arg.data(), nullptr};
  std::vector<std::string> env = child_environment();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(write_end.fd);
  write_end.fd = -1;
  if (rc != 0) {
    throw OpenError("Das Leseprogramm für Tabellen (" + program +
                    ") konnte nicht gestartet werden: " + std::strerror(rc));
  }

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  std::string data;
  bool overrun = false, too_big = false;
  char buf[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      overrun = true;
      break;
    }
    struct pollfd p {
      read_end.fd, POLLIN, 0
    };
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      overrun = true;
      break;
    }
    ssize_t n = ::read(read_end.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
    if (data.size() > kMaxResultBytes) {
      too_big = true;
      break;
    }
  }
  bool killed = false;
  if (overrun || too_big) {
    ::kill(pid, SIGKILL);
    killed = true;
  }
  int status = reap(pid, deadline, killed);

  if (overrun || (killed && !too_big)) {
    throw OpenError("Das Lesen der Datei dauerte länger als " + std::to_string(timeout_seconds) +
                    " Sekunden und wurde abgebrochen");
  }
  if (too_big) throw SheetReadError("Das Tabellenblatt ist zu groß");
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
    throw OpenError("Das Lesen der Datei brauchte mehr als " + std::to_string(kReaderCpuSeconds) +
                    " Sekunden Rechenzeit und wurde abgebrochen");
  }
  // Not by us and not for its processor time: another program or the system (out of memory)
  // ended the reader. The file may be fine.
  if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGKILL || WTERMSIG(status) == SIGTERM ||
                              WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGHUP)) {
    throw OpenError("Das Leseprogramm für Tabellen wurde von außen beendet (Signal " +
                    std::to_string(WTERMSIG(status)) +
                    ", zum Beispiel durch ein anderes Programm oder weil der Arbeitsspeicher "
                    "knapp war). Bitte erneut versuchen.");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw OpenError(
        "Die Datei ist beschädigt oder manipuliert; das Leseprogramm ist an ihr gescheitert");
  }
  try {
    return decode(data);
  } catch (const Malformed&) {
    throw OpenError(
        "Die Datei ist beschädigt oder manipuliert; das Leseprogramm ist an ihr gescheitert");
  }
}

int sheet_reader_main(int argc, char** argv) {
  std::optional<WorkbookKind> kind = argc == 2 ? kind_from(argv[1]) : std::nullopt;
  if (!kind) {
    std::fprintf(stderr, "Aufruf: talmora-sheet-reader xlsx|xls|ods < DATEI\n");
    return 2;
  }
  limit(RLIMIT_CORE, 0, 0);
  limit(RLIMIT_CPU, kReaderCpuSeconds, kReaderCpuSeconds + 1);
#ifndef TALMORA_ADDRESS_SANITIZER
  // AddressSanitizer reserves terabytes of address space up front and cannot run under this.
  limit(RLIMIT_AS, kReaderMemoryBytes, kReaderMemoryBytes);
#endif
  std::string out;
  try {
    out = encode_rows(read_first_sheet("/proc/self/fd/0", *kind));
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
  return write_all(STDOUT_FILENO, out) ? 0 : 1;
}

}  // namespace talmora::spreadsheet
