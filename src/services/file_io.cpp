// The parts of services/file_io.hpp that are the same on every system: which files are the
// program's own, and its work folder.
#include "services/file_io.hpp"

#include <mutex>
#include <utility>
#include <vector>

#include "app_db.hpp"
#include "core/error.hpp"
#include "platform/files.hpp"

namespace talmora {

namespace {

// The open data folders, each with the number of AppDbs holding it.
std::mutex g_protected_mutex;
std::vector<std::pair<std::filesystem::path, int>> g_protected;

// Names of the program's own files in the data folder root: the database with SQLite's side
// files, the copy from before the last restore, and the working files of backup and restore.
std::vector<std::string> own_file_names() {
  std::vector<std::string> names;
  for (const char* base : {kDatabaseFile, kRestorePreviousFile, kBackupTempFile, kRestoreTempFile,
                           kRestorePreviousTempFile}) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      names.push_back(std::string(base) + suffix);
    }
  }
  return names;
}

// The folders whose every file is the program's own: the stored copies and restore's staging.
constexpr const char* kOwnFolders[] = {"receipts", "documents", kRestoreFilesFolder, kWorkFolder};

// True when `file` is, by identity, one of the files anywhere below `folder`.
bool found_below(const std::filesystem::path& folder, const platform::FileIdentity& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (platform::file_identity(it->path()) == file) return true;
  }
  return false;
}

}  // namespace

void protect_data_folder(const std::filesystem::path& data_dir) {
  std::lock_guard lock(g_protected_mutex);
  for (auto& [dir, count] : g_protected) {
    if (dir == data_dir) {
      ++count;
      return;
    }
  }
  g_protected.emplace_back(data_dir, 1);
}

void unprotect_data_folder(const std::filesystem::path& data_dir) {
  std::lock_guard lock(g_protected_mutex);
  for (auto it = g_protected.begin(); it != g_protected.end(); ++it) {
    if (it->first == data_dir && --it->second == 0) {
      g_protected.erase(it);
      return;
    }
  }
}

namespace {

// The first of `folders` that is or can be made a private folder this process can write in.
std::filesystem::path first_writable(std::vector<std::filesystem::path> folders) {
  namespace fs = std::filesystem;
  folders.push_back(platform::private_temp_folder());
  for (const fs::path& folder : folders) {
    if (folder.empty()) continue;
    std::error_code ec;
    fs::create_directory(folder, ec);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (platform::can_write(folder)) return folder;
  }
  throw CommandError("Kein beschreibbarer Ordner für Zwischendateien gefunden");
}

}  // namespace

std::filesystem::path work_folder() {
  std::vector<std::filesystem::path> folders;
  std::lock_guard lock(g_protected_mutex);
  for (const auto& entry : g_protected) folders.push_back(entry.first / kWorkFolder);
  return first_writable(std::move(folders));
}

std::filesystem::path work_folder(const std::filesystem::path& data_dir, bool writable) {
  if (!writable) return first_writable({});
  return first_writable({data_dir / kWorkFolder});
}

void remove_old_work_files(const std::filesystem::path& folder, int64_t older_than_seconds) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    auto age = platform::age_seconds(it->path());
    if (age && *age > older_than_seconds) {
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
  }
}

std::optional<std::string> own_file_refusal(const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  std::vector<fs::path> folders;
  {
    std::lock_guard lock(g_protected_mutex);
    for (const auto& entry : g_protected) folders.push_back(entry.first);
  }
  if (folders.empty()) return std::nullopt;

  const std::string refused = "\"" + target.string() +
                              "\" ist eine eigene Datei von Talmora (die Datenbank, ihre "
                              "Sicherheitskopie oder ein abgelegter Beleg bzw. ein abgelegtes "
                              "Dokument) und wird nicht überschrieben. Bitte einen anderen "
                              "Speicherort wählen.";
  // The file at the target (links followed), and the folder the name would be made in.
  std::optional<platform::FileIdentity> file = platform::file_identity(target);
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(fs::absolute(target, ec), ec);
  if (ec) resolved = target;
  fs::path parent = resolved.parent_path();
  std::optional<platform::FileIdentity> parent_id = platform::file_identity(parent);
  const std::string name = resolved.filename().string();
  const std::vector<std::string> names = own_file_names();

  for (const fs::path& dir : folders) {
    std::optional<platform::FileIdentity> dir_id = platform::file_identity(dir);
    for (const std::string& own : names) {
      // The same file under any name, or a new file of that name in the data folder.
      if (file && platform::file_identity(dir / own) == file) return refused;
      if (own == name && dir_id && parent_id == dir_id) return refused;
    }
    for (const char* sub : kOwnFolders) {
      std::optional<platform::FileIdentity> store = platform::file_identity(dir / sub);
      if (!store) continue;
      // Inside the folder, at any depth.
      for (fs::path p = parent; !p.empty(); p = p.parent_path()) {
        if (platform::file_identity(p) == store) return refused;
        if (p == p.root_path()) break;
      }
      // A second name (hard link) of a stored file elsewhere.
      if (file && platform::link_count(target) > 1 && found_below(dir / sub, *file)) {
        return refused;
      }
    }
  }
  return std::nullopt;
}

}  // namespace talmora
