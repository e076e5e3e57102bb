// Progress of long commands (imports, bulk changes, files of many rows), read while they run.
//
// The page passes a task id of its choosing (`taskId`) with the long call and asks for that id
// with get_progress while it waits; "Abbrechen" asks for the task to stop (cancel_task). A
// command that can stop safely runs its work in one transaction and, when asked, rolls it back
// and ends with TaskCancelled, so the data is as before. Both front ends (the window's bridge and
// the browser server) reach these commands alike; they never wait for the database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/args.hpp"
#include "core/error.hpp"
#include "core/json.hpp"

namespace talmora {

// What a cancelled task ends with; nothing it did stays.
class TaskCancelled : public CommandError {
 public:
  TaskCancelled() : CommandError("Abgebrochen. Es wurde nichts geändert.") {}
};

// The progress of one running command. Without a `taskId` argument nothing is registered and
// every call does nothing (a caller that does not ask for progress).
class TaskProgress {
 public:
  // `what` is the label's beginning ("Mitglieder werden importiert"); `cancellable` whether
  // the page may offer "Abbrechen".
  TaskProgress(const Args& args, std::string what, bool cancellable);
  ~TaskProgress();
  TaskProgress(const TaskProgress&) = delete;
  TaskProgress& operator=(const TaskProgress&) = delete;

  void set_total(int64_t total);
  // One more unit done. With `check_cancel`, throws TaskCancelled when the user asked to stop
  // (call it only where stopping leaves the data whole).
  void step(bool check_cancel = true);
  // Moves the count up to `done` (for work that reports a share, one step per unit).
  void reach(int64_t done, bool check_cancel = true);
  bool cancel_requested() const;
  // The point after which the work can no longer stop whole (a file renamed into place, the
  // restored data copied in): throws TaskCancelled when the user asked to stop before it, else
  // withdraws "Abbrechen" for the rest of the task, so a later request is refused.
  void commit_point();

 private:
  std::optional<std::string> id_;
};

// {label, done, total, cancellable, cancelling} of a running task; null when none runs under
// the id (not yet started, or finished).
Json progress_of(const std::string& task_id);
// Asks the task to stop; false when none runs under the id or it cannot stop.
bool request_cancel(const std::string& task_id);

// "1.200 von 2.000": counts with the German thousands point.
std::string count_of(int64_t done, int64_t total);

}  // namespace talmora
