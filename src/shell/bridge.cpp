/*
 * Carries the interface's calls to the program and returns each answer as JSON text, {ok, value}
 * or {ok, error, kind}. invoke_message checks the size, parses and reads name and args;
 * invoke_text sends "plugin:" names to run_plugin, which drives the Desktop's dialogs and the
 * opening of files and addresses, and every other name to dispatch_encoded on the AppDb.
 * open_target_uri and mail_target_uri decide what may be handed to the system to open. Failures at
 * each step come back as error replies, and invoke parses the text back into Json.
 */
#include "shell/bridge.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "command_table.hpp"
#include "core/args.hpp"
#include "core/error.hpp"
#include "core/json_limits.hpp"
#include "core/utf8.hpp"
#include "platform/file_uri.hpp"
#include "shell/assets.hpp"
#include "shell/start_trace.hpp"

namespace talmora::shell {

namespace {

// TALMORA_TRACE_BRIDGE=1 writes the name of every call to stderr: the window test watches for the
// interface's first call, and it helps when following what a screen does.
bool trace_enabled() {
  // Read once, at the first call, and kept for the rest of the run; only the exact value "1" turns
  // it on.
  static const bool enabled = [] {
    const char* v = std::getenv("TALMORA_TRACE_BRIDGE");
    return v != nullptr && std::string_view(v) == "1";
  }();
  return enabled;
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The scheme of a URI ("https"), lower-cased, or "" when the text does not start with one. A
// single letter before the colon is a Windows drive, not a scheme.
std::string uri_scheme(std::string_view s) {
  auto colon = s.find(':');
  if (colon == std::string_view::npos || colon < 2) return "";
  if (!std::isalpha(static_cast<unsigned char>(s[0]))) return "";
  for (size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return "";
  }
  return lower(s.substr(0, colon));
}

bool has_control_chars(std::string_view s) {
  // Bytes below 0x20 and DEL count; bytes of multibyte UTF-8 characters are all 0x80 or above and
  // pass.
  return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// A dialog's file filters: [{name, extensions: ["csv", ".xlsx"]}], extensions without their dots.
std::vector<FileFilter> file_filters(const Args& a) {
  std::vector<FileFilter> out;
  for (const Record& f : a.opt_record_list("filters").value_or(std::vector<Record>{})) {
    FileFilter filter;
    filter.name = f.opt_str("name").value_or("");
    for (std::string ext : f.str_list("extensions")) {
      while (!ext.empty() && ext.front() == '.') ext.erase(ext.begin());
      if (!ext.empty()) filter.extensions.push_back(ext);
    }
    out.push_back(std::move(filter));
  }
  return out;
}

Json run_plugin(Desktop& desktop, std::string_view name, const Json& args) {
  Args a(name, args);
  // Each name is compared in full; a name matching none reaches the error at the end with kind
  // invalid_args.
  if (name == "plugin:dialog|open") {
    OpenDialog d;
    d.filters = file_filters(a);
    d.multiple = a.opt_bool("multiple").value_or(false);
    d.directory = a.opt_bool("directory").value_or(false);
    d.default_path = a.opt_str("defaultPath");
    d.title = a.opt_str("title");
    return desktop.open_file(d);
  }
  if (name == "plugin:dialog|save") {
    SaveDialog d;
    d.filters = file_filters(a);
    d.default_path = a.opt_str("defaultPath");
    d.title = a.opt_str("title");
    auto path = desktop.save_file(d);
    // No choice in the save dialog becomes JSON null.
    return path ? Json(*path) : Json(nullptr);
  }
  if (name == "plugin:dialog|message") {
    std::string text = a.str("message");
    desktop.message(a.opt_str("title").value_or("Talmora"), text);
    return nullptr;
  }
  if (name == "plugin:dialog|confirm") {
    std::string text = a.str("message");
    return desktop.confirm(a.opt_str("title").value_or("Talmora"), text);
  }
  if (name == "plugin:shell|open") {
    // `with` (a named program) is not supported: files always open with the default program.
    desktop.open_uri(open_target_uri(a.str("path")));
    return nullptr;
  }
  if (name == "plugin:app|alive") {
    // The page shown by the default browser says it is still open (app_window.hpp).
    return nullptr;
  }
  if (name == "plugin:shell|mail") {
    desktop.open_uri(mail_target_uri(a.str("url")));
    return nullptr;
  }
  throw CommandError("Unbekannter Befehl: `" + cut_for_message(name) + "`",
                     ErrorKind::invalid_args);
}

}  // namespace

std::string invalid_json_text(const std::exception& parse_error) {
  std::string text = "Ungültige Anfrage: der Inhalt ist kein gültiges JSON";
  // Only nlohmann's parse_error carries a byte position; any other exception gives the plain text.
  if (auto* e = dynamic_cast<const nlohmann::json::parse_error*>(&parse_error))
    text += " (Fehler bei Zeichen " + std::to_string(e->byte) + ")";
  return text;
}

Json ok_reply(Json value) {
  Json r = Json::object();
  r["ok"] = true;
  r["value"] = std::move(value);
  return r;
}

Json error_reply(const std::string& text, ErrorKind kind) {
  Json r = Json::object();
  r["ok"] = false;
  r["error"] = text;
  r["kind"] = error_kind_name(kind);
  return r;
}

bool is_external_address(std::string_view uri) {
  std::string scheme = uri_scheme(uri);
  // Only these four schemes count as external; "file" addresses and bare paths do not.
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

std::string open_target_uri(const std::string& path) {
  if (path.empty()) throw CommandError("Kein Pfad und keine Adresse zum Öffnen angegeben");
  if (has_control_chars(path))
    throw CommandError("Ungültige Adresse oder ungültiger Pfad zum Öffnen");
  std::string scheme = uri_scheme(path);
  if (scheme == "http" || scheme == "https") {
    std::string_view rest = std::string_view(path).substr(scheme.size() + 1);
    if (rest.substr(0, 2) != "//" || rest.size() <= 2 || rest[2] == '/')
      throw CommandError("Ungültige Internetadresse: " + path);
    return path;
  }
  if (scheme == "mailto" || scheme == "tel") {
    // "mailto:" or "tel:" alone is refused; anything after the colon passes unchanged.
    if (path.size() <= scheme.size() + 1) throw CommandError("Unvollständige Adresse: " + path);
    return path;
  }
  std::filesystem::path file;
  if (scheme == "file") {
    // Five bytes cover "file:" in any case, since uri_scheme matched it case-insensitively.
    std::string_view rest = std::string_view(path).substr(5);
    std::string host;
    if (rest.substr(0, 2) == "//") {
      rest.remove_prefix(2);
      auto slash = rest.find('/');
      if (slash == std::string_view::npos)
        throw CommandError("Unvollständige Dateiadresse: " + path);
      host = percent_decode(rest.substr(0, slash));
      rest.remove_prefix(slash);
    }
    std::optional<std::filesystem::path> named =
        platform::file_uri_path(host, percent_decode(rest));
    if (!named)
      throw CommandError("Nur Dateien auf diesem Rechner können geöffnet werden: " + path);
    file = *named;
  } else if (!scheme.empty()) {
    throw CommandError(
        "Diese Adresse kann nicht geöffnet werden (nur Dateien, http, https, "
        "mailto und tel): " +
        path);
  } else {
    // With no scheme the text is taken as a path as it stands.
    file = path;
  }
  // Relative paths are refused whichever way the file was named.
  if (!file.is_absolute()) throw CommandError("Der Pfad muss vollständig sein: " + path);
  // Checked before the file system is asked: a device path is never touched.
  std::optional<std::string> uri = platform::file_uri(file);
  if (!uri) throw CommandError("Dieser Pfad kann nicht geöffnet werden: " + path);
  std::error_code ec;
  // The error_code form keeps a failing check from throwing, and any error counts as not found;
  // the address returned is the one built from the path, not the text given.
  if (!std::filesystem::exists(file, ec)) throw CommandError("Datei nicht gefunden: " + path);
  return *uri;
}

std::string mail_target_uri(const std::string& url) {
  if (uri_scheme(url) != "mailto")
    throw CommandError("Nur E-Mail-Entwürfe (mailto:) können hier geöffnet werden.");
  if (has_control_chars(url)) throw CommandError("Der E-Mail-Entwurf enthält ungültige Zeichen.");
  // Seven characters are exactly "mailto:", so a draft with nothing after the colon is refused.
  if (url.size() <= 7) throw CommandError("Der E-Mail-Entwurf ist leer.");
  if (url.size() > kMaxMailUriLength)
    throw CommandError("Der E-Mail-Entwurf ist für das E-Mail-Programm zu lang.");
  return url;
}

std::string reply_text(const Json& reply) {
  // The replace handler writes invalid UTF-8 as replacement characters instead of throwing, and -1
  // gives the compact form that kOkPrefix in invoke_text matches.
  return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string error_reply_text(const std::string& text, ErrorKind kind) {
  return reply_text(error_reply(text, kind));
}

std::string invoke_text(AppDb& app, Desktop& desktop, std::string_view name, const Json& args) {
  if (trace_enabled()) std::cerr << "bridge: " << name << std::endl;
  // The start-up trace shows when each call came and when its answer was ready.
  struct CallTrace {
    std::string_view name;
    explicit CallTrace(std::string_view n) : name(n) {
      if (start_trace_enabled()) trace_start("call " + std::string(name));
    }
    ~CallTrace() {
      if (start_trace_enabled()) trace_start("answered " + std::string(name));
    }
  } call_trace(name);
  // Arguments must be a JSON object; invoke_message has already turned missing or null args into
  // {}.
  if (!args.is_object())
    return error_reply_text(
        "Ungültige Argumente für `" + std::string(name) + "`: ein JSON-Objekt wird erwartet",
        ErrorKind::invalid_args);
  if (name.starts_with("plugin:")) {
    try {
      Json value = run_plugin(desktop, name, args);
      // A chosen file's name need not be valid UTF-8.
      repair_json_text(value);
      return reply_text(ok_reply(std::move(value)));
    } catch (const CommandError& e) {
      // CommandError keeps its kind, and its text is repaired because it may quote a path or name
      // from the call.
      return error_reply_text(repair_utf8(e.what()), e.kind());
    } catch (const std::exception& e) {
      // Any other exception becomes a general error reply, so nothing thrown in the plugin branch
      // leaves this function.
      return error_reply_text(std::string("Interner Fehler: ") + e.what(), ErrorKind::general);
    }
  }
  // dispatch_encoded hands back the value already as JSON text, or an error text with its kind.
  EncodedResult r = dispatch_encoded(app, name, args);
  if (!r.ok) return error_reply_text(r.text, r.kind);
  // The result text goes into the reply as it is, in its own buffer (no second copy of a long
  // list): the same bytes as ok_reply(value) dumped.
  static constexpr std::string_view kOkPrefix = "{\"ok\":true,\"value\":";
  // The prefix and the closing brace turn value text V into {"ok":true,"value":V} in the same
  // buffer.
  r.text.insert(0, kOkPrefix);
  r.text += '}';
  return std::move(r.text);
}

Json invoke(AppDb& app, Desktop& desktop, std::string_view name, const Json& args) {
  // Parses the reply text back, for callers that want Json rather than text.
  return Json::parse(invoke_text(app, desktop, name, args));
}

std::string invoke_message(AppDb& app, Desktop& desktop, const Json& message) {
  if (!message.is_object())
    return error_reply_text("Ungültige Anfrage: ein JSON-Objekt {name, args} wird erwartet",
                            ErrorKind::invalid_args);
  auto name = message.find("name");
  // name must be a non-empty string; a missing, non-string or empty name is refused before any
  // command runs.
  if (name == message.end() || !name->is_string() || name->get<std::string>().empty())
    return error_reply_text("Ungültige Anfrage: der Befehlsname (name) fehlt",
                            ErrorKind::invalid_args);
  auto args = message.find("args");
  // A missing or null args becomes an empty object, so a command without arguments may leave it
  // out; any other non-object still reaches invoke_text and is refused there.
  if (args == message.end() || args->is_null())
    return invoke_text(app, desktop, name->get<std::string>(), Json::object());
  return invoke_text(app, desktop, name->get<std::string>(), *args);
}

std::string invoke_message(AppDb& app, Desktop& desktop, std::string_view message) {
  // The size limit is checked on the raw text, so an oversized message is never parsed.
  if (auto too_much = json_text_limit_error(message))
    return error_reply_text(*too_much, ErrorKind::invalid_args);
  Json parsed;
  try {
    parsed = Json::parse(message);
  } catch (const std::exception& e) {
    // A parse failure becomes an invalid_args reply, with the byte position when the parser gives
    // one.
    return error_reply_text(invalid_json_text(e), ErrorKind::invalid_args);
  }
  return invoke_message(app, desktop, parsed);
}

}  // namespace talmora::shell
