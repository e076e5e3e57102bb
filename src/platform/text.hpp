// Text at the edge of the operating system. Inside the program every text and path is UTF-8;
// on Windows the system's calls take UTF-16 ("wide") strings, converted here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talmora::platform {

// The program's arguments (without the program name) as UTF-8, whatever the system handed
// main() in argv.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Readies standard output and error for UTF-8 text (Windows: the console's code page).
void use_utf8_console();

// For commands typed in a console. On Windows talmora.exe is a GUI program that gets no console
// of its own: its standard streams that are not redirected are joined to the console of the
// program that started it (cmd.exe, PowerShell), if there is one, so that the output appears
// there. Streams redirected to a file or pipe stay as they are. Nothing to do elsewhere.
void attach_parent_console();

#ifdef _WIN32
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);
// The system's text for a Windows error code, as UTF-8 without the trailing line break.
std::string windows_error_text(unsigned long code);
#endif

}  // namespace talmora::platform
