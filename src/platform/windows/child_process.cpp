// The reader process on Windows: CreateProcessW with the file as standard input and a pipe as
// standard output, started suspended inside a job object that limits its memory and processor
// time and kills it when the job handle closes. Only the two handles given are inherited.
// clang-format off
#include <windows.h>
#include <fcntl.h>
#include <io.h>
// clang-format on

#include "platform/child_process.hpp"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/text.hpp"

namespace talmora::platform {

namespace {

// Owns one Win32 handle and closes it when leaving scope; null and INVALID_HANDLE_VALUE both count
// as holding nothing.
struct Handle {
  HANDLE h = nullptr;
  ~Handle() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// One argument as CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& arg) {
  // A non-empty argument without blank, tab or quote goes through bare; an empty one is quoted so
  // it still reaches the child as an argument.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    // Backslashes are only counted here, because their meaning depends on the character that
    // follows them.
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    // Before a quote every backslash is doubled and one more escapes the quote, so a\"b becomes
    // a\\\"b; before any other character the backslashes are kept as they are.
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

[[noreturn]] void fail(const char* what) {
  // GetLastError must still hold the code of the failing call, so nothing may run between that
  // call and fail.
  throw std::runtime_error(std::string(what) + ": " + windows_error_text(GetLastError()));
}

}  // namespace

ChildOutcome run_child(const std::filesystem::path& program,
                       const std::vector<std::string>& arguments, int input_fd,
                       const ChildLimits& limits) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle read_end, write_end, input;
  // Both pipe ends start out inheritable; the read end is then made non-inheritable so that only
  // the parent holds it.
  if (!CreatePipe(&read_end.h, &write_end.h, &inherit, 0)) fail("CreatePipe");
  SetHandleInformation(read_end.h, HANDLE_FLAG_INHERIT, 0);
  // The child gets its own handle to the file, positioned at the start.
  HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(input_fd));
  // The child gets an inheritable duplicate of the descriptor's handle; duplicates share one file
  // position, so the rewind below also moves the position seen through input_fd.
  if (!DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &input.h, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    fail("DuplicateHandle");
  }
  LARGE_INTEGER zero{};
  SetFilePointerEx(input.h, zero, nullptr, FILE_BEGIN);

  Handle job;
  job.h = CreateJobObjectW(nullptr, nullptr);
  if (!job.h) fail("CreateJobObject");
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
  info.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION |
      JOB_OBJECT_LIMIT_PROCESS_TIME | JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
  // One active process means the child cannot start further processes inside the job; with
  // cpu_seconds 30 the user-time limit below is 300,000,000 units.
  info.BasicLimitInformation.ActiveProcessLimit = 1;
  // 100-ns units.
  info.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
      static_cast<LONGLONG>(limits.cpu_seconds) * 10'000'000;
  // A memory_bytes of 0 sets no memory limit at all.
  if (limits.memory_bytes) {
    info.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    info.ProcessMemoryLimit = static_cast<SIZE_T>(limits.memory_bytes);
  }
  if (!SetInformationJobObject(job.h, JobObjectExtendedLimitInformation, &info, sizeof info)) {
    fail("SetInformationJobObject");
  }

  // Only the file and the pipe reach the child; not the database, not the server's sockets.
  SIZE_T size = 0;
  // This first call only reports the buffer size needed for one attribute; it fails by design, so
  // its result is ignored.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> attr_buf(size);
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buf.data());
  if (!InitializeProcThreadAttributeList(attrs, 1, 0, &size))
    fail("InitializeProcThreadAttributeList");
  HANDLE inherited[] = {input.h, write_end.h};
  // PROC_THREAD_ATTRIBUTE_HANDLE_LIST confines inheritance to these two handles, even though
  // CreateProcessW is told to inherit handles.
  UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                            sizeof inherited, nullptr, nullptr);

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = input.h;
  si.StartupInfo.hStdOutput = write_end.h;
  si.StartupInfo.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  si.lpAttributeList = attrs;

  // The program path is also the first word of the command line, which the child reads back as its
  // argv[0].
  std::wstring command = quoted(program.native());
  for (const std::string& a : arguments) command += L" " + quoted(widen(a));
  PROCESS_INFORMATION pi{};
  BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                                nullptr, nullptr, &si.StartupInfo, &pi);
  // The error is saved before DeleteProcThreadAttributeList can overwrite it, and restored for
  // fail.
  DWORD start_error = GetLastError();
  DeleteProcThreadAttributeList(attrs);
  if (!started) {
    SetLastError(start_error);
    fail("CreateProcess");
  }
  // The handles are taken over only after a successful start, so they are closed on every return
  // and every throw below.
  Handle process{pi.hProcess}, thread{pi.hThread};
  // The child is still suspended, so none of its code runs before the job's limits apply; if the
  // assignment fails it is killed before it ever runs.
  if (!AssignProcessToJobObject(job.h, pi.hProcess)) {
    TerminateProcess(pi.hProcess, 1);
    fail("AssignProcessToJobObject");
  }
  ResumeThread(pi.hThread);
  // The parent's copy of the write end must be closed, or the pipe never reports closed after the
  // child ends and reading lasts until the deadline.
  CloseHandle(write_end.h);
  write_end.h = nullptr;

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.wall_seconds);
  ChildOutcome result;
  char buf[65536];
  for (;;) {
    if (std::chrono::steady_clock::now() >= deadline) {
      result.timed_out = true;
      break;
    }
    DWORD available = 0;
    // PeekNamedPipe fails once no write end is left open, which ends reading when the child exits
    // or closes its output.
    if (!PeekNamedPipe(read_end.h, nullptr, 0, nullptr, &available, nullptr)) break;  // closed
    if (available == 0) {
      // Polling with a short sleep, instead of a blocking ReadFile, lets the loop keep checking
      // the deadline.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    DWORD n = 0;
    if (!ReadFile(read_end.h, buf, available < sizeof buf ? available : sizeof buf, &n, nullptr) ||
        n == 0) {
      break;
    }
    result.output.append(buf, n);
    // The limit is checked after appending, so the output may go past max_output_bytes by up to
    // one 64 KiB read; 0 disables the check.
    if (limits.max_output_bytes && result.output.size() > limits.max_output_bytes) {
      result.too_much_output = true;
      break;
    }
  }
  if (result.timed_out || result.too_much_output) {
    TerminateJobObject(job.h, 1);
  } else {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The time left until the deadline, clamped to 0 once it has passed.
    DWORD wait = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
    if (WaitForSingleObject(pi.hProcess, wait) == WAIT_TIMEOUT) {
      TerminateJobObject(job.h, 1);
      result.timed_out = true;
    }
  }
  // Waits up to 5 seconds for a killed process to end, so that the exit code read next is final.
  WaitForSingleObject(pi.hProcess, 5000);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION used{};
  if (!result.timed_out && QueryInformationJobObject(job.h, JobObjectBasicAccountingInformation,
                                                     &used, sizeof used, nullptr)) {
    // A CPU overrun is inferred from a non-zero exit code together with user time at or above the
    // limit, since the job ends a process that exceeds it.
    result.cpu_exceeded =
        code != 0 &&
        used.TotalUserTime.QuadPart >= info.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart;
  }
  // A clean exit needs exit code 0 and neither a timeout nor too much output.
  result.exited_cleanly = !result.timed_out && !result.too_much_output && code == 0;
  return result;
}

// The job object the parent made holds the limits.
void limit_own_process(int, uint64_t) {
  // These error modes suppress the critical-error and fault dialog boxes, so a failing reader ends
  // instead of waiting for someone to click.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
}

// The file comes as standard input; it is copied into a temporary file the libraries open by
// name, removed again when the reader ends.
std::filesystem::path standard_input_path() {
  struct Copy {
    std::wstring name;
    ~Copy() {
      if (!name.empty()) DeleteFileW(name.c_str());
    }
  };
  // The copy is made once per process: later calls return the same name, and the static's
  // destructor deletes the file at exit.
  static Copy copy;
  if (!copy.name.empty()) return copy.name;
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  // GetTempFileNameW with 0 as the unique number creates an empty file with the tsr prefix, which
  // CREATE_ALWAYS below opens again and truncates.
  if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"tsr", 0, name)) {
    return {};
  }
  copy.name = name;
  HANDLE out = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY,
                           nullptr);
  if (out == INVALID_HANDLE_VALUE) return {};
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char buf[65536];
  DWORD n = 0;
  // Copies standard input until end of file or a read error; a failed or short write stops the
  // copy.
  while (ReadFile(in, buf, sizeof buf, &n, nullptr) && n > 0) {
    DWORD written = 0;
    if (!WriteFile(out, buf, n, &written, nullptr) || written != n) break;
  }
  CloseHandle(out);
  return copy.name;
}

bool write_standard_output(std::string_view data) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  while (!data.empty()) {
    // Writes in chunks of at most 1 MiB so each length fits a DWORD; after a partial write the
    // loop goes on from where it stopped.
    DWORD chunk = data.size() > (1u << 20) ? (1u << 20) : static_cast<DWORD>(data.size());
    DWORD n = 0;
    if (!WriteFile(out, data.data(), chunk, &n, nullptr)) return false;
    data.remove_prefix(n);
  }
  return true;
}

}  // namespace talmora::platform
