#include "commands/task_progress.hpp"

#include "core/progress.hpp"

namespace talmora {

namespace {

// get_progress: {taskId} → {label, done, total, cancellable, cancelling} while the task runs,
// null before it starts and after it ends. Never waits for the database.
Json get_progress(AppDb&, const Args& args) {
  return progress_of(args.str("taskId"));
}

// cancel_task: {taskId} → whether the task was asked to stop. It ends with "Abgebrochen. Es
// wurde nichts geändert." once it reaches a point where stopping leaves the data whole.
Json cancel_task(AppDb&, const Args& args) {
  return request_cancel(args.str("taskId"));
}

}  // namespace

std::span<const Command> progress_commands() {
  // Locking::by_command: neither touches the database, so neither waits for the task it asks
  // about.
  static const Command table[] = {
      {"get_progress", "Meldet, wie weit eine lange Aktion ist", get_progress, Locking::by_command},
      {"cancel_task", "Bittet eine lange Aktion, abzubrechen", cancel_task, Locking::by_command},
  };
  return table;
}

}  // namespace talmora
