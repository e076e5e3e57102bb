#include "core/system_text.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "services/file_io.hpp"

namespace talmora {
namespace {

// Every English system phrase a user met, as the libraries word it, inside our own sentences.
TEST(SystemText, TheSystemsEnglishPhrasesReachTheUserInGerman) {
  struct Case {
    std::string english;
    std::string german;
  };
  const Case cases[] = {
      {"Datei konnte nicht geöffnet werden: No such file or directory",
       "Datei konnte nicht geöffnet werden: Datei oder Ordner nicht gefunden"},
      {"Is a directory", "Das ist ein Ordner, keine Datei"},
      {"Too many levels of symbolic links",
       "Zu viele ineinander verweisende Verknüpfungen (symbolische Links)"},
      {"Ungültige Backup-Datei: Zlib error: data error",
       "Ungültige Backup-Datei: Entpackfehler: die Daten sind beschädigt"},
      {"Zip generic error ZIP_ERRNO while creating the xlsx file '/tmp/a.xlsx'.",
       "Fehler beim Schreiben der ZIP-Datei beim Erstellen der XLSX-Datei '/tmp/a.xlsx'."},
      {"Backup fehlgeschlagen: Write error: No space left on device",
       "Backup fehlgeschlagen: Schreibfehler: Auf dem Datenträger ist kein Platz mehr frei"},
      {"disk I/O error", "Ein-/Ausgabefehler beim Zugriff auf die Datenbank"},
      // Twice in one text, and a text the table does not know.
      {"Is a directory / Is a directory",
       "Das ist ein Ordner, keine Datei / Das ist ein Ordner, keine Datei"},
      {"Query returned no rows", "Query returned no rows"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(german_system_text(c.english), c.german) << c.english;
}

// The system's own words for these error numbers are all in the table.
TEST(SystemText, EveryFileErrorNumberHasAGermanText) {
  std::vector<int> numbers = {ENOENT, EISDIR, ENOTDIR, ENOSPC,    EFBIG,        EACCES,
                              EPERM,  EROFS,  EEXIST,  ENOTEMPTY, ENAMETOOLONG, EIO,
                              EMFILE, ENOMEM, EBUSY,   EXDEV};
#ifdef EDQUOT
  numbers.push_back(EDQUOT);  // not a number Windows' C runtime has
#endif
#ifndef _WIN32
  // Windows' C runtime has no words of its own for ELOOP (the program supplies them there).
  numbers.push_back(ELOOP);
#endif
  for (int err : numbers) {
    std::string english = std::generic_category().message(err);
    std::string text = os_error_text(err);
    EXPECT_NE(text, english) << err;
    EXPECT_EQ(text, german_system_text(english)) << err;
  }
}

}  // namespace
}  // namespace talmora
