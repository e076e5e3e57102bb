// The operating system's and the libraries' own error texts in German.
//
// Failures of the system (strerror), of libzip and zlib, of libxlsxwriter and of SQLite's file
// layer arrive in English, often inside a German sentence of ours ("Backup fehlgeschlagen: Write
// error: No space left on device"). The command frame passes every error text through
// german_system_text() before the user sees it, so each of these phrases has one German form here
// and nowhere else. Texts the table does not know are left as they are.
#pragma once

#include <string>
#include <string_view>

namespace talmora {

// `text` with every known English system phrase replaced by its German form.
std::string german_system_text(std::string_view text);

}  // namespace talmora
