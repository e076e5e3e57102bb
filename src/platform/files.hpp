// File-system calls whose form differs per operating system.
//
// File identity: two names are the same file when device and inode agree, whatever links,
// relative parts or hard links lie between them. Comparing names would let a symbolic link or a
// second hard link pass for a different file.
//
// Unnamed temporary files: on Linux a file made with O_TMPFILE has no name until it is linked in
// with linkat(), so a writer killed before that leaves nothing behind. Where the system has no
// such files, unnamed_temp_file() says so and the caller falls back to a named temporary.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace talmora::platform {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file `path` names, links followed; nullopt when nothing (reachable) is there.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

// How many names (hard links) the file `path` names has, links followed; 0 when none is there.
uint64_t link_count(const std::filesystem::path& path);

// A new file without a name in `folder`, open for reading and writing, mode 0600; -1 with errno
// set when the system or the file system offers none (the caller then uses a named file).
int unnamed_temp_file(const std::filesystem::path& folder);

// Gives the unnamed file `fd` the new name `path` (which must not exist). False with errno set.
bool link_unnamed_file(int fd, const std::filesystem::path& path);

// Seconds since the file `path` (not followed when a link) was last changed; nullopt when it
// cannot be read.
std::optional<int64_t> age_seconds(const std::filesystem::path& path);

// True when this process may write `path`: create files in it when it is a folder, change it
// when it is a file (also false on a read-only medium, where even the administrator cannot).
bool can_write(const std::filesystem::path& path);

// The running program's own file (empty when the system does not tell).
std::filesystem::path own_executable();

// Everything the process creates from now on is readable by the user only (POSIX: umask 077;
// Windows: the user's profile folders are private already).
void keep_new_files_private();

// A folder for this user's temporary files of the program, private to the user (0700, owned by
// the user, not a link), made when missing: "talmora-UID" in the system's temporary folder.
// Empty when it cannot be made safely.
std::filesystem::path private_temp_folder();

// A path as C libraries take their file names (`const char*`): UTF-8. libzip, libxml2 and
// libxlsxwriter read such names as UTF-8 on Windows too; for the others the program's manifest
// makes UTF-8 the process code page there.
std::string c_path(const std::filesystem::path& path);

// std::fopen for a path of any letters (on Windows through the wide-string call).
std::FILE* open_c_file(const std::filesystem::path& path, const char* mode);

// Gives `from` the name `to`, replacing a file there in one step (POSIX rename; on Windows
// MoveFileExW with MOVEFILE_REPLACE_EXISTING, as the C runtime's rename refuses an existing
// target). Sets `ec` on failure.
void rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::error_code& ec);

// C runtime descriptors (POSIX dup, dup2, close; Windows _dup, _dup2, _close). -1 / false with
// errno set on failure.
int duplicate_descriptor(int fd);
bool redirect_descriptor(int from, int to);
void close_descriptor(int fd);

}  // namespace talmora::platform
