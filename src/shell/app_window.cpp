/*
 * Turns what the Windows layer finds into plain strings and decisions: Edge's path and command
 * line, per-folder instance names, native dialog requests, and the idle timer for browser mode.
 * edge_candidates gathers places from the registry and environment values, and find_edge asks the
 * caller's is_file about each in order. edge_app_arguments and windows_command_line then build the
 * line that starts Edge. instance_mutex_name and instance_event_name share folder_key and fnv_hex,
 * so two spellings of one data folder give one name. IdleWatch keeps its call counter and last
 * contact under one mutex, and RunningCall brackets each command with call_started and
 * call_finished.
 */
#include "shell/app_window.hpp"

#include <cstdint>
#include <string>
#include <tuple>

#include "platform/data_dir.hpp"

namespace talmora::shell {

namespace {

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares only the last end.size() bytes, with ASCII letters folded, so "C:\X\MSEDGE.EXE" ends
// with "\msedge.exe"; a text shorter than the ending never matches.
bool ends_with_ci(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    if (ascii_lower(text[text.size() - end.size() + i]) != ascii_lower(end[i])) return false;
  }
  return true;
}

// "C:\..." or "\\server\share\...".
bool absolute_windows_path(std::string_view p) {
  // The drive form needs a letter, a colon and a slash of either kind, so "C:" or "C:x" is not
  // absolute; the UNC form refuses a third leading backslash.
  bool drive = p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) &&
               p[1] == ':' && (p[2] == '\\' || p[2] == '/');
  bool unc = p.size() >= 3 && p[0] == '\\' && p[1] == '\\' && p[2] != '\\';
  return drive || unc;
}

std::string trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  // The early return is needed: with b at npos the substr below would be out of range.
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// A registry value naming Edge, or nullopt when it names something else.
std::optional<std::string> edge_from_registry(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string v = trim(*value);
  // Only one pair of surrounding quotes is dropped; a quote still inside afterwards rejects the
  // value on the next line, as does a relative path.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  if (v.find('"') != std::string::npos || !absolute_windows_path(v)) return std::nullopt;
  // Either slash kind may stand before the file name, so "C:/Edge/msedge.exe" counts as well.
  if (!ends_with_ci(v, "\\msedge.exe") && !ends_with_ci(v, "/msedge.exe")) return std::nullopt;
  return v;
}

std::string fnv_hex(std::string_view text) {
  // FNV-1a, 64 bits, as application_id() uses.
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  static const char* hex = "0123456789abcdef";
  std::string out;
  // Sixteen hex digits from the highest nibble down, so the hash always has the same length, with
  // leading zeros kept.
  for (int shift = 60; shift >= 0; shift -= 4) out += hex[(h >> shift) & 0xf];
  return out;
}

std::string folder_key(std::string_view data_dir) {
  std::string key;
  // Slashes become backslashes and ASCII letters are lowered; trailing backslashes go while more
  // than three characters remain, so "C:/Data/" becomes "c:\data" but "C:\" stays whole.
  for (char c : data_dir) key += c == '/' ? '\\' : ascii_lower(c);
  while (key.size() > 3 && key.back() == '\\') key.pop_back();
  return key;
}

}  // namespace

std::string quote_windows_argument(std::string_view arg) {
  // An empty argument is quoted as "" because left bare it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos)
    return std::string(arg);
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Backslashes matter only before a quote: there each is doubled and one more escapes the
    // quote, so \" becomes \\\"; elsewhere the run is copied as it was.
    out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, '\\');
  return out + "\"";
}

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
  std::string line = quote_windows_argument(program);
  for (const std::string& a : args) line += " " + quote_windows_argument(a);
  return line;
}

std::string join_windows_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  while (!out.empty() && (out.back() == '\\' || out.back() == '/')) out.pop_back();
  return out + "\\" + std::string(name);
}

std::vector<std::string> edge_app_arguments(const std::string& url, const std::string& data_dir,
                                            const WindowState& geometry) {
  std::vector<std::string> args = {
      "--app=" + url,
      "--user-data-dir=" + join_windows_path(data_dir, kEdgeProfileFolder),
      "--no-first-run",
      "--no-default-browser-check",
      "--window-size=" + std::to_string(geometry.width) + "," + std::to_string(geometry.height),
  };
  // The position is passed only when both coordinates are known; one alone is ignored.
  if (geometry.x && geometry.y) {
    args.push_back("--window-position=" + std::to_string(*geometry.x) + "," +
                   std::to_string(*geometry.y));
  }
  if (geometry.maximized) args.push_back("--start-maximized");
  return args;
}

std::vector<std::string> edge_candidates(const EdgeSearch& search) {
  std::vector<std::string> out;
  // Keeps the first of two paths with equal folder_key, so the same file spelled with other case
  // or slashes is tried once.
  auto add = [&](const std::optional<std::string>& p) {
    if (!p) return;
    for (const std::string& have : out) {
      if (folder_key(have) == folder_key(*p)) return;
    }
    out.push_back(*p);
  };
  // The order sets the preference: the user's registry entry, then the machine's, then the install
  // folders, the per-user one last.
  add(edge_from_registry(search.app_path_user));
  add(edge_from_registry(search.app_path_machine));
  auto in_folder = [&](const std::optional<std::string>& base) -> std::optional<std::string> {
    // An environment folder counts only when it is absolute after trimming; a blank or relative
    // value adds nothing.
    if (!base || !absolute_windows_path(trim(*base))) return std::nullopt;
    return join_windows_path(trim(*base), "Microsoft\\Edge\\Application\\msedge.exe");
  };
  add(in_folder(search.program_files_x86));
  add(in_folder(search.program_files));
  add(in_folder(search.local_app_data));
  return out;
}

std::optional<std::string> find_edge(const EdgeSearch& search,
                                     const std::function<bool(const std::string&)>& is_file) {
  for (const std::string& candidate : edge_candidates(search)) {
    if (is_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::string instance_mutex_name(std::string_view data_dir) {
  // The ".instance." and ".show." parts keep the mutex and the event of one folder apart while
  // both share the same hash.
  return std::string("Local\\") + kAppIdentifier + ".instance." + fnv_hex(folder_key(data_dir));
}

std::string instance_event_name(std::string_view data_dir) {
  return std::string("Local\\") + kAppIdentifier + ".show." + fnv_hex(folder_key(data_dir));
}

namespace {

std::pair<std::string, std::string> split_path(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return {"", path};
  // A cut just after a drive letter keeps the backslash, so "C:\a.csv" gives ("C:\", "a.csv"); a
  // name without any slash has an empty folder.
  return {path.substr(0, cut == 2 && path[1] == ':' ? 3 : cut), path.substr(cut + 1)};
}

void add_filters(NativeFileDialog& out, const std::vector<FileFilter>& filters) {
  for (const FileFilter& f : filters) {
    std::string patterns;
    for (const std::string& ext : f.extensions) {
      if (!patterns.empty()) patterns += ";";
      // A lone "*" becomes "*.*", other extensions become "*.csv", joined with ";".
      patterns += ext == "*" ? "*.*" : "*." + ext;
    }
    // A filter left without patterns is skipped; one with no name shows its patterns as the label.
    if (patterns.empty()) continue;
    out.filters.emplace_back(f.name.empty() ? patterns : f.name, patterns);
  }
}

}  // namespace

NativeFileDialog native_open_dialog(const OpenDialog& dialog) {
  NativeFileDialog out;
  add_filters(out, dialog.filters);
  out.title = dialog.title.value_or(dialog.directory ? "Ordner wählen" : "Datei öffnen");
  out.multiple = dialog.multiple;
  out.directory = dialog.directory;
  // A folder, or a file whose folder the dialog opens in.
  if (dialog.default_path && !dialog.default_path->empty()) {
    const std::string& p = *dialog.default_path;
    // A path counts as a file when it has a slash and its last part has a dot; then the dialog
    // opens in its folder, so "C:\Data\a.csv" opens "C:\Data" while "C:\Data" is used as it is.
    bool names_file = p.find_last_of("\\/") != std::string::npos &&
                      split_path(p).second.find('.') != std::string::npos;
    out.folder = names_file ? split_path(p).first : p;
  }
  return out;
}

NativeFileDialog native_save_dialog(const SaveDialog& dialog) {
  NativeFileDialog out;
  add_filters(out, dialog.filters);
  out.title = dialog.title.value_or("Speichern unter");
  // Folder and suggested name both come from default_path; without one both stay empty.
  if (dialog.default_path) std::tie(out.folder, out.file_name) = split_path(*dialog.default_path);
  for (const FileFilter& f : dialog.filters) {
    for (const std::string& ext : f.extensions) {
      // The first extension other than "*" across all filters becomes the default, so filters
      // [csv, xlsx] give "csv".
      if (out.default_extension.empty() && ext != "*") out.default_extension = ext;
    }
  }
  return out;
}

IdleWatch::IdleWatch(std::chrono::milliseconds limit, Clock now)
    : limit_(limit), now_(std::move(now)), last_(now_()) {}

void IdleWatch::contact() {
  std::lock_guard lock(mutex_);
  // A contact only moves the deadline later, so no waiter needs waking; wait sees it at its next
  // poll.
  last_ = now_();
}

void IdleWatch::call_started() {
  std::lock_guard lock(mutex_);
  ++running_;
  last_ = now_();
}

void IdleWatch::call_finished() {
  {
    std::lock_guard lock(mutex_);
    // The counter never goes below zero, even when call_finished comes without a matching
    // call_started.
    if (running_ > 0) --running_;
    last_ = now_();
  }
  // Notified after the lock is released, so a woken waiter can take the mutex at once.
  changed_.notify_all();
}

bool IdleWatch::idle() const {
  std::lock_guard lock(mutex_);
  return running_ == 0 && now_() - last_ >= limit_;
}

bool IdleWatch::wait(std::chrono::milliseconds poll) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopped_) return false;
    // Becoming idle needs only time to pass, which nothing signals; the timed wait below is what
    // lets this check come round again.
    if (running_ == 0 && now_() - last_ >= limit_) return true;
    changed_.wait_for(lock, poll);
  }
}

void IdleWatch::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

}  // namespace talmora::shell
