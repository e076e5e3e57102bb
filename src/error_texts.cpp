#include "error_texts.hpp"

#include <sqlite3.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cerrno>
#include <cstring>

namespace talmora {

std::vector<ErrorText> technical_error_texts() {
  std::vector<ErrorText> out;
  auto add = [&](const char* source, std::string text) {
    out.push_back({source, std::move(text)});
  };

  // SQLite: the text of every primary result code that is a failure, and the messages a
  // statement gives with the names of the table or column filled in.
  for (int rc = SQLITE_ERROR; rc <= SQLITE_WARNING; ++rc) add("sqlite", sqlite3_errstr(rc));
  for (const char* text : {
           "no such table: member_fees",
           "no such column: fiscal_year",
           "table events has no column named recurrence_rule",
           "UNIQUE constraint failed: group_memberships.group_id, group_memberships.member_id",
           "NOT NULL constraint failed: club_members.first_name",
           "CHECK constraint failed: response IN ('accepted', 'declined', 'tentative')",
           "FOREIGN KEY constraint failed",
           "Query returned no rows",
           "database disk image is malformed",
           "file is not a database",
           "attempt to write a readonly database",
           "unable to open database file",
           "output file already exists",
           "too many SQL variables",
           "string or blob too big",
           "interrupted",
           "out of memory",
           "disk I/O error",
           "database is locked",
           "database table is locked",
           "empty SQL statement",
       }) {
    add("sqlite", text);
  }

  // The operating system, for the failures a file can meet on the way in or out.
  for (int e : {EPERM,  ENOENT,    EIO,       ENXIO,  EBADF,     EAGAIN,    ENOMEM, EACCES,
                EBUSY,  EEXIST,    EXDEV,     ENODEV, ENOTDIR,   EISDIR,    EINVAL, ENFILE,
                EMFILE, ETXTBSY,   EFBIG,     ENOSPC, ESPIPE,    EROFS,     EMLINK, ENAMETOOLONG,
                ELOOP,  ENOTEMPTY, EOVERFLOW, EINTR,  ETIMEDOUT, ECANCELED, EILSEQ}) {
    add("system", std::strerror(e));
  }

  // The archive library (backups, ODS and XLSX files).
  for (int code = ZIP_ER_OK + 1; code <= ZIP_ER_CANCELLED; ++code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    add("zip", zip_error_strerror(&error));
    zip_error_fini(&error);
  }

  // The XLSX writer.
  for (int code = LXW_NO_ERROR + 1; code < LXW_MAX_ERRNO; ++code) {
    add("xlsx", lxw_strerror(static_cast<lxw_error>(code)));
  }

  // The command frame: arguments of the wrong kind and failures nobody foresaw.
  add("frame", "invalid args `clubId` for command `list_members`: missing field");
  add("frame",
      "invalid args `present` for command `record_attendance`: invalid type: integer "
      "`1`, expected a boolean");
  add("frame", "Interner Fehler: std::bad_alloc");
  add("frame", "Interner Fehler");
  return out;
}

}  // namespace talmora
