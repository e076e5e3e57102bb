// A short-lived helper program run with a file as its standard input and its standard output
// read back through a pipe, under limits: the spreadsheet reader (services/spreadsheet).
//
// POSIX: posix_spawn, a pipe read with poll() against the deadline, SIGKILL past it; the child
// lowers its own rlimits. Windows: CreateProcessW with the file handle as standard input, inside
// a job object that limits the process's memory and processor time and kills it with the job.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace talmora::platform {

struct ChildLimits {
  int wall_seconds = 60;        // killed after this, also while still sending
  int cpu_seconds = 30;         // processor time
  uint64_t memory_bytes = 0;    // 0: no limit
  size_t max_output_bytes = 0;  // killed when it sends more
};

struct ChildOutcome {
  std::string output;
  bool timed_out = false;  // wall time exceeded and killed
  bool too_much_output = false;
  bool cpu_exceeded = false;         // ended by the processor-time limit
  bool exited_cleanly = false;       // ended on its own with status 0
  bool killed_from_outside = false;  // ended by another program or the system, not by us
  int signal = 0;                    // the signal (POSIX) that ended it, 0 otherwise
};

// Starts `program` with `arguments`, the open descriptor `input_fd` as its standard input (at its
// start), nothing else of this process inherited, and collects its standard output. Throws
// std::runtime_error with the system's text when the program cannot be started.
ChildOutcome run_child(const std::filesystem::path& program,
                       const std::vector<std::string>& arguments, int input_fd,
                       const ChildLimits& limits);

// In the child: lowers its own limits where the system lets a process do that itself (POSIX
// rlimits; on Windows the parent's job object holds them). No core dumps.
void limit_own_process(int cpu_seconds, uint64_t memory_bytes);

// In the child: a path under which the file given as standard input can be opened by name.
std::filesystem::path standard_input_path();

// In the child: writes all of `data` to standard output; false on failure.
bool write_standard_output(std::string_view data);

}  // namespace talmora::platform
