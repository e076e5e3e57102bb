// posix_spawn, not fork: the parent has worker threads, and a forked copy of a threaded process
// may only call async-signal-safe functions, while parsing allocates all the time.
#include "platform/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

#if defined(__SANITIZE_ADDRESS__)
#define TALMORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALMORA_ADDRESS_SANITIZER 1
#endif
#endif

namespace talmora::platform {

namespace {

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

ChildOutcome run_child(const std::filesystem::path& program,
                       const std::vector<std::string>& arguments, int input_fd,
                       const ChildLimits& limits) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error(std::strerror(errno));
  FdCloser read_end{pipe_fds[0]};
  FdCloser write_end{pipe_fds[1]};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input_fd, STDIN_FILENO);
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

  std::string path = program.string();
  std::vector<std::string> args{path};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = child_environment();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(write_end.fd);
  write_end.fd = -1;
  if (rc != 0) throw std::runtime_error(std::strerror(rc));

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.wall_seconds);
  ChildOutcome result;
  char buf[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      break;
    }
    struct pollfd p {
      read_end.fd, POLLIN, 0
    };
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      result.timed_out = true;
      break;
    }
    ssize_t n = ::read(read_end.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buf, static_cast<size_t>(n));
    if (limits.max_output_bytes && result.output.size() > limits.max_output_bytes) {
      result.too_much_output = true;
      break;
    }
  }
  bool killed = false;
  if (result.timed_out || result.too_much_output) {
    ::kill(pid, SIGKILL);
    killed = true;
  }
  int status = reap(pid, deadline, killed);
  if (killed && !result.too_much_output) result.timed_out = true;
  result.cpu_exceeded = !result.timed_out && WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU;
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.killed_from_outside = !result.timed_out && !result.too_much_output &&
                               WIFSIGNALED(status) &&
                               (WTERMSIG(status) == SIGKILL || WTERMSIG(status) == SIGTERM ||
                                WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGHUP);
  result.exited_cleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

void limit_own_process(int cpu_seconds, uint64_t memory_bytes) {
  limit(RLIMIT_CORE, 0, 0);
  auto cpu = static_cast<rlim_t>(cpu_seconds);
  limit(RLIMIT_CPU, cpu, cpu + 1);
#ifndef TALMORA_ADDRESS_SANITIZER
  // AddressSanitizer reserves terabytes of address space up front and cannot run under this.
  if (memory_bytes) limit(RLIMIT_AS, memory_bytes, memory_bytes);
#else
  (void)memory_bytes;
#endif
}

std::filesystem::path standard_input_path() {
  return "/proc/self/fd/0";
}

bool write_standard_output(std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace talmora::platform
