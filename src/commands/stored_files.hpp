// Stored receipt and document paths: only a file directly inside the data folder's own
// `receipts/` or `documents/` is ever opened or deleted through a stored path.
//
// The paths are kept in the database as absolute texts, so a restored backup (or a database
// edited elsewhere) can name any file of the machine. Every command that acts on a stored path
// asks inside_store() first, and restore clears paths that point elsewhere.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sqlite.hpp"

namespace talmora {

inline constexpr std::string_view kReceiptsFolder = "receipts";
inline constexpr std::string_view kDocumentsFolder = "documents";

// The stored path when it names a file directly inside `data_dir`/`folder` (absolute, no "."
// or ".." on the way, not a link and not a folder when it exists); nullopt otherwise.
std::optional<std::filesystem::path> inside_store(const std::filesystem::path& data_dir,
                                                  std::string_view folder,
                                                  const std::string& stored);

// Clears every receipt and document path of `db` that inside_store() refuses (receipts lose
// their path, documents keep their row with an empty path) and returns, per cleared row, how the
// user knows it ("Beleg der Buchung 3/2025 (/etc/passwd)").
std::vector<std::string> clear_paths_outside_store(const Db& db,
                                                   const std::filesystem::path& data_dir);

}  // namespace talmora
