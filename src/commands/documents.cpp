#include "commands/documents.hpp"

#include <array>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "commands/ownership.hpp"
#include "commands/stored_files.hpp"
#include "core/error.hpp"
#include "services/file_io.hpp"

namespace talmora {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 14> kDocumentFields = {
    "id",        "club_id",  "title", "description", "file_path",   "file_name",  "file_size",
    "mime_type", "category", "tags",  "visibility",  "uploaded_by", "created_at", "updated_at"};

constexpr const char* kNotInStore =
    "Die Datei dieses Dokuments liegt nicht im Dokumentordner von Talmora und wird nicht "
    "geöffnet. Bitte legen Sie das Dokument neu ab.";

// The extension a stored copy gets when its source has none.
constexpr const char* kFallbackExtension = "bin";

// All clubs share one folder; the club is recorded in the row, the copy is named by its id.
fs::path documents_dir(const AppDb& app) {
  return app.data_dir / "documents";
}

// "<id>.<source extension>", the extension's case kept.
std::string stored_name(const std::string& id, const fs::path& source) {
  std::string ext = source.filename().extension().string();
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  if (ext.empty()) ext = kFallbackExtension;
  return id + "." + ext;
}

// The size shown on the card when the caller does not know it (the interface sends 0). The copy
// is measured rather than the source: it is the file the record names.
int64_t measured_size(const fs::path& stored) {
  std::error_code ec;
  auto size = fs::file_size(stored, ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

Json create_document(AppDb& app, const Args& args) {
  Record d = args.record("doc");
  std::string club_id = d.str("club_id");
  std::string title = d.str("title");
  auto description = d.opt_str("description");
  std::string file_name = d.str("file_name");
  std::optional<int64_t> given_size = d.opt_i64("file_size");
  auto mime_type = d.opt_str("mime_type");
  auto category = d.opt_str("category");
  auto tags = d.opt_str("tags");
  std::string visibility = d.opt_str("visibility").value_or("all");
  auto uploaded_by = d.opt_str("uploaded_by");
  fs::path source = args.str("sourcePath");
  app.require_writable();

  std::string id = new_uuid();
  std::string now = app.timestamp();

  fs::path dir = documents_dir(app);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw CommandError(ec.message());

  fs::path target = dir / stored_name(id, source);
  copy_regular_file(source, target, "Datei konnte nicht kopiert werden: ");
  int64_t file_size = given_size.value_or(0);
  if (file_size == 0) file_size = measured_size(target);

  // The copy above ran without AppDb's mutex (Locking::by_command); only the row needs it.
  std::lock_guard lock(app.mutex);
  try {
    require_same_club(app.db(), club_id, Owned::member, uploaded_by);
    app.db().execute(
        "INSERT INTO documents (id, club_id, title, description, file_path, file_name, file_size, "
        "mime_type, category, tags, visibility, uploaded_by, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)",
        {id, club_id, title, sql_opt(description), target.string(), file_name, file_size,
         sql_opt(mime_type), sql_opt(category), sql_opt(tags), visibility, sql_opt(uploaded_by),
         now, now});
  } catch (const CommandError&) {
    // No row names the copy, so nothing could ever open or delete it.
    std::error_code ignored;
    fs::remove(target, ignored);
    throw;
  }

  Json rec = Json::object();
  rec["id"] = id;
  rec["club_id"] = club_id;
  rec["title"] = title;
  rec["description"] = opt_json(description);
  rec["file_path"] = target.string();
  rec["file_name"] = file_name;
  rec["file_size"] = file_size;
  rec["mime_type"] = opt_json(mime_type);
  rec["category"] = opt_json(category);
  rec["tags"] = opt_json(tags);
  rec["visibility"] = visibility;
  rec["uploaded_by"] = opt_json(uploaded_by);
  rec["created_at"] = now;
  rec["updated_at"] = now;
  return rec;
}

JsonText list_documents(AppDb& app, const Args& args) {
  return app.db().records_json(
      "SELECT id, club_id, title, description, file_path, file_name, file_size, mime_type, "
      "category, tags, visibility, uploaded_by, created_at, updated_at "
      "FROM documents WHERE club_id = ?1 ORDER BY created_at DESC",
      kDocumentFields, {args.str("clubId")});
}

Json delete_document(AppDb& app, const Args& args) {
  std::string id = args.str("documentId");
  Db db = app.db();
  std::optional<std::string> path;
  try {
    path = db.query_opt_text("SELECT file_path FROM documents WHERE id = ?1", {id});
  } catch (const CommandError&) {
    // Without a path the row is still deleted; only the file stays.
  }
  db.execute("DELETE FROM documents WHERE id = ?1", {id});
  // Only a copy inside the document folder is ever removed: a stored path that leads elsewhere
  // (from a restored or edited database) loses its row, and the file it names stays untouched.
  if (path) {
    if (auto stored = inside_store(app.data_dir, kDocumentsFolder, *path)) {
      // A file that is already gone or locked does not undo the delete.
      std::error_code ignored;
      fs::remove(*stored, ignored);
    }
  }
  return nullptr;
}

// The club's stored document whose file has exactly the content of `sourcePath`, or null: asked
// before an upload, so the same file is not stored twice by mistake. Only stored files of the same
// size are read, so a large store costs little.
Json find_same_document(AppDb& app, const Args& args) {
  std::string club_id = args.str("clubId");
  fs::path source = args.str("sourcePath");
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return nullptr;
  auto size = fs::file_size(source, ec);
  if (ec) return nullptr;
  std::string content;
  std::vector<std::pair<std::string, std::string>> candidates;  // id, stored path
  Stmt rows = app.db().prepare(
      "SELECT id, file_path FROM documents WHERE club_id = ?1 ORDER BY created_at");
  rows.bind(1, club_id);
  while (rows.step()) {
    std::string path = rows.text(1);
    if (measured_size(path) == static_cast<int64_t>(size)) {
      candidates.emplace_back(rows.text(0), path);
    }
  }
  if (candidates.empty()) return nullptr;
  content = read_file_bytes(source, "Datei konnte nicht gelesen werden: ");
  for (const auto& [id, path] : candidates) {
    std::string stored;
    try {
      stored = read_file_bytes(path);
    } catch (const CommandError&) {
      continue;  // a stored file that is gone is no duplicate
    }
    if (stored == content) {
      return app.db().query_record(
          "SELECT id, club_id, title, description, file_path, file_name, file_size, mime_type, "
          "category, tags, visibility, uploaded_by, created_at, updated_at FROM documents "
          "WHERE id = ?1",
          kDocumentFields, {id});
    }
  }
  return nullptr;
}

Json get_document_path(AppDb& app, const Args& args) {
  std::string id = args.str("documentId");
  Json stored;
  try {
    stored = app.db().query_record("SELECT file_path FROM documents WHERE id = ?1",
                                   std::array<std::string_view, 1>{"file_path"}, {id})["file_path"];
  } catch (const CommandError& e) {
    throw CommandError(std::string("Dokument nicht gefunden: ") + e.what());
  }
  std::string path = stored.is_string() ? stored.get<std::string>() : std::string();
  if (!inside_store(app.data_dir, kDocumentsFolder, path)) throw CommandError(kNotInStore);
  return path;
}

}  // namespace

std::span<const Command> document_commands() {
  static const Command table[] = {
      {"create_document", "Legt ein Dokument ab (die Datei wird kopiert)", create_document,
       Locking::by_command},
      {"list_documents", "Listet die Dokumente eines Vereins, neueste zuerst", list_documents},
      {"delete_document", "Löscht ein Dokument samt abgelegter Datei", delete_document},
      {"get_document_path", "Pfad der abgelegten Datei eines Dokuments", get_document_path},
      {"find_same_document", "Sucht ein abgelegtes Dokument mit genau diesem Dateiinhalt",
       find_same_document},
  };
  return table;
}

}  // namespace talmora
