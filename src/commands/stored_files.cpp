/*
 * Keeps stored receipt and document paths confined to the data directory's store folders.
 * inside_store accepts a path only when it names a regular or not yet existing file directly in
 * data_dir/folder. clear_paths_outside_store clears every stored path it rejects, in one
 * transaction, and returns a German line for each.
 */
#include "commands/stored_files.hpp"

#include <system_error>

#include "core/transaction.hpp"

namespace talmora {

namespace fs = std::filesystem;

std::optional<fs::path> inside_store(const fs::path& data_dir, std::string_view folder,
                                     const std::string& stored) {
  if (stored.empty()) return std::nullopt;
  fs::path path(stored);
  if (!path.is_absolute()) return std::nullopt;
  // The text itself must end in "<folder>/<name>", not only its normalised form:
  // "documents/../../x" and "documents/sub/../x" are out.
  std::string name = path.filename().string();
  // For example, "/d/documents/../x" has the name "x" but the parent name "..", so it is refused
  // before any normalising.
  if (name.empty() || name == "." || name == ".." ||
      path.parent_path().filename() != fs::path(folder)) {
    return std::nullopt;
  }
  fs::path root = (data_dir / folder).lexically_normal();
  fs::path normal = path.lexically_normal();
  if (normal.parent_path() != root) return std::nullopt;
  std::error_code ec;
  // A store folder that is a link may lead anywhere.
  if (fs::is_symlink(root, ec)) return std::nullopt;
  // symlink_status does not follow links, so a link placed at the file's own position is refused
  // too, while a missing file is accepted.
  fs::file_status st = fs::symlink_status(normal, ec);
  if (st.type() != fs::file_type::not_found && st.type() != fs::file_type::regular) {
    return std::nullopt;
  }
  return normal;
}

std::vector<std::string> clear_paths_outside_store(const Db& db, const fs::path& data_dir) {
  std::vector<std::string> cleared;
  // Ids are collected while each query runs, and the updates wait until both statements are closed
  // by their scopes.
  atomic(db, [&] {
    std::vector<std::string> receipts, documents;
    {
      Stmt rows = db.prepare(
          "SELECT id, receipt_path, entry_number, fiscal_year FROM cashbook_entries "
          "WHERE receipt_path IS NOT NULL AND receipt_path <> ''");
      while (rows.step()) {
        std::string path = rows.text(1);
        if (inside_store(data_dir, kReceiptsFolder, path)) continue;
        receipts.push_back(rows.text(0));
        cleared.push_back("Beleg der Buchung " + rows.text(2) + "/" + rows.text(3) + " (" + path +
                          ")");
      }
    }
    {
      Stmt rows = db.prepare("SELECT id, file_path, title FROM documents WHERE file_path <> ''");
      while (rows.step()) {
        std::string path = rows.text(1);
        if (inside_store(data_dir, kDocumentsFolder, path)) continue;
        documents.push_back(rows.text(0));
        cleared.push_back("Dokument „" + rows.text(2) + "“ (" + path + ")");
      }
    }
    for (const std::string& id : receipts) {
      db.execute("UPDATE cashbook_entries SET receipt_path = NULL WHERE id = ?1", {id});
    }
    for (const std::string& id : documents) {
      // Documents get an empty path rather than NULL, matching the file_path <> '' test that
      // selected them.
      db.execute("UPDATE documents SET file_path = '' WHERE id = ?1", {id});
    }
  });
  return cleared;
}

}  // namespace talmora
