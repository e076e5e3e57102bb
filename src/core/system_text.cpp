/*
 * Translates error texts by plain substring replacement. german_system_text copies the input, then
 * walks kPhrases in table order and replaces every occurrence of each English phrase with its
 * German form. Each entry works on the text the earlier entries have already changed. Matching is
 * exact and case-sensitive, so any other spelling or casing passes through unchanged.
 */
#include "core/system_text.hpp"

#include <utility>

namespace talmora {

namespace {

// Longer phrases first where one contains another ("Read-only file system" before "Read error"
// would not matter, but "Zlib error: data error" must go before "Zlib error").
constexpr std::pair<std::string_view, std::string_view> kPhrases[] = {
    // strerror / std::generic_category
    {"No such file or directory", "Datei oder Ordner nicht gefunden"},
    {"Is a directory", "Das ist ein Ordner, keine Datei"},
    {"Not a directory", "Ein Teil des Pfads ist kein Ordner"},
    {"Too many levels of symbolic links",
     "Zu viele ineinander verweisende Verknüpfungen (symbolische Links)"},
    {"No space left on device", "Auf dem Datenträger ist kein Platz mehr frei"},
    {"Disk quota exceeded", "Der Speicherplatz (Kontingent) auf dem Datenträger ist aufgebraucht"},
    {"File too large", "Die Datei ist zu groß"},
    {"Permission denied", "Keine Berechtigung"},
    {"Operation not permitted", "Vorgang nicht erlaubt"},
    {"Read-only file system", "Der Datenträger ist schreibgeschützt"},
    {"File exists", "Die Datei gibt es schon"},
    {"Directory not empty", "Der Ordner ist nicht leer"},
    {"File name too long", "Der Dateiname ist zu lang"},
    {"Input/output error", "Ein-/Ausgabefehler des Datenträgers"},
    {"Too many open files", "Zu viele geöffnete Dateien"},
    {"Cannot allocate memory", "Nicht genügend Arbeitsspeicher"},
    {"Device or resource busy", "Gerät oder Datei ist belegt"},
    {"Invalid cross-device link", "Verschieben zwischen Datenträgern nicht möglich"},
    // zlib (after libzip's "Zlib error: ")
    {"Zlib error: data error", "Entpackfehler: die Daten sind beschädigt"},
    {"Zlib error: buffer error", "Entpackfehler: die Daten sind unvollständig"},
    {"Zlib error", "Entpackfehler"},
    // libzip
    {"Write error", "Schreibfehler"},
    {"Read error", "Lesefehler"},
    {"Seek error", "Fehler beim Positionieren in der Datei"},
    {"Tell error", "Fehler beim Positionieren in der Datei"},
    {"CRC error", "Prüfsummenfehler (die Datei ist beschädigt)"},
    {"Not a zip archive", "Keine ZIP-Datei"},
    {"Zip archive inconsistent", "Das ZIP-Archiv ist beschädigt"},
    {"Premature end of file", "Die Datei endet unerwartet"},
    {"Compressed data invalid", "Die gepackten Daten sind beschädigt"},
    {"Compression method not supported", "Diese Packmethode wird nicht unterstützt"},
    {"Encryption method not supported", "Verschlüsselte ZIP-Dateien werden nicht unterstützt"},
    {"Failure to create temporary file", "Die Zwischendatei konnte nicht angelegt werden"},
    {"Renaming temporary file failed", "Die Zwischendatei konnte nicht umbenannt werden"},
    {"Closing zip archive failed", "Das ZIP-Archiv konnte nicht abgeschlossen werden"},
    {"Can't open file", "Datei kann nicht geöffnet werden"},
    {"Malloc failure", "Nicht genügend Arbeitsspeicher"},
    // libxlsxwriter
    {"Zip generic error ZIP_ERRNO", "Fehler beim Schreiben der ZIP-Datei"},
    {"Zip generic error", "Fehler beim Schreiben der ZIP-Datei"},
    {"while creating the xlsx file", "beim Erstellen der XLSX-Datei"},
    // SQLite's file layer
    {"disk I/O error", "Ein-/Ausgabefehler beim Zugriff auf die Datenbank"},
    {"database or disk is full", "Datenbank oder Datenträger ist voll"},
    {"unable to open database file", "Die Datenbankdatei kann nicht geöffnet werden"},
    {"output file already exists",
     "die Zieldatei gibt es schon (eine Sicherung wird nie überschrieben)"},
};

}  // namespace

std::string german_system_text(std::string_view text) {
  std::string out(text);
  // Table order is the order of application. For "Zlib error: data error", the full entry matches
  // first, so no "Zlib error" is left for the shorter entry further down to turn into a bare
  // "Entpackfehler".
  for (const auto& [english, german] : kPhrases) {
    // The search resumes at pos, so every occurrence of one phrase is replaced, not only the
    // first; when the phrase is absent, find returns npos at once.
    for (size_t pos = 0; (pos = out.find(english, pos)) != std::string::npos;) {
      // The German form may differ in length, and out grows or shrinks in place: the 10 bytes of
      // "Zlib error" become the 13 of "Entpackfehler".
      out.replace(pos, english.size(), german);
      // Resuming after the inserted German text keeps the same phrase from being searched inside
      // its own replacement; in that example the next search starts at 13.
      pos += german.size();
    }
  }
  return out;
}

}  // namespace talmora
