#include "core/progress.hpp"

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace talmora {

namespace {

struct Entry {
  std::string what;
  int64_t done = 0;
  int64_t total = 0;
  bool cancellable = false;
  bool cancel = false;
};

std::mutex board_mutex;
std::map<std::string, Entry>& board() {
  static std::map<std::string, Entry> tasks;
  return tasks;
}

std::string grouped(int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

// Test hook: TALMORA_SLOW_STEP_MS makes every step of a task with progress this much slower,
// so that a browser test can see the progress and press "Abbrechen". Unset in normal use; read at
// each step (only tasks with an id step), so a test can set it at any time.
std::chrono::milliseconds slow_step() {
  const char* text = std::getenv("TALMORA_SLOW_STEP_MS");
  if (!text) return std::chrono::milliseconds(0);
  long ms = std::strtol(text, nullptr, 10);
  return std::chrono::milliseconds(ms > 0 && ms <= 10000 ? ms : 0);
}

}  // namespace

std::string count_of(int64_t done, int64_t total) {
  return grouped(done) + " von " + grouped(total);
}

TaskProgress::TaskProgress(const Args& args, std::string what, bool cancellable) {
  id_ = args.opt_str("taskId");
  if (!id_ || id_->empty() || id_->size() > 200) {
    id_.reset();
    return;
  }
  std::lock_guard lock(board_mutex);
  // A second call under a running task's id reports as its own task; the first keeps running.
  board()[*id_] = Entry{std::move(what), 0, 0, cancellable, false};
}

TaskProgress::~TaskProgress() {
  if (!id_) return;
  std::lock_guard lock(board_mutex);
  board().erase(*id_);
}

void TaskProgress::set_total(int64_t total) {
  if (!id_) return;
  std::lock_guard lock(board_mutex);
  board()[*id_].total = total;
}

void TaskProgress::step(bool check_cancel) {
  if (!id_) return;
  if (auto pause = slow_step(); pause.count() > 0) std::this_thread::sleep_for(pause);
  std::lock_guard lock(board_mutex);
  Entry& e = board()[*id_];
  ++e.done;
  if (check_cancel && e.cancellable && e.cancel) throw TaskCancelled();
}

void TaskProgress::reach(int64_t done, bool check_cancel) {
  if (!id_) return;
  for (;;) {
    {
      std::lock_guard lock(board_mutex);
      if (board()[*id_].done >= done) return;
    }
    step(check_cancel);
  }
}

bool TaskProgress::cancel_requested() const {
  if (!id_) return false;
  std::lock_guard lock(board_mutex);
  auto it = board().find(*id_);
  return it != board().end() && it->second.cancel;
}

void TaskProgress::commit_point() {
  if (!id_) return;
  std::lock_guard lock(board_mutex);
  Entry& e = board()[*id_];
  if (e.cancellable && e.cancel) throw TaskCancelled();
  e.cancellable = false;
}

Json progress_of(const std::string& task_id) {
  std::lock_guard lock(board_mutex);
  auto it = board().find(task_id);
  if (it == board().end()) return nullptr;
  const Entry& e = it->second;
  std::string label = e.what + " …";
  if (e.total > 0) label += " " + count_of(e.done, e.total);
  return Json{{"label", label},
              {"done", e.done},
              {"total", e.total},
              {"cancellable", e.cancellable},
              {"cancelling", e.cancel}};
}

bool request_cancel(const std::string& task_id) {
  std::lock_guard lock(board_mutex);
  auto it = board().find(task_id);
  if (it == board().end() || !it->second.cancellable) return false;
  it->second.cancel = true;
  return true;
}

}  // namespace talmora
