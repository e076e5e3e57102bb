// The program window: GTK 3 with a WebKitGTK web view showing the embedded interface.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "shell/gtk/gtk_desktop.hpp"
#include "shell/shell.hpp"

namespace talmora::shell {

namespace {

// The scheme registered with the web context below; on_decide_policy keeps any address starting
// with "talmora:" inside the window, and serve_asset answers every request made to it.
constexpr const char* kScheme = "talmora";
constexpr const char* kStartPage = "talmora://app/index.html";

// Passed as user data to on_script_message; both pointers refer to objects on run_window's stack,
// which stay valid while gtk_main runs.
struct WindowState {
  AppDb* app;
  GtkDesktop* desktop;
};

// Serves talmora://app/<path> from the embedded table; nothing is read from disk.
void serve_asset(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto asset = find_asset(path ? path : "/");
  if (!asset) {
    GError* error =
        g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Nicht gefunden: %s", path ? path : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The unpacked body lives on the heap and is deleted by the GBytes free function when the last
  // reference goes, so the data outlives this call while WebKit reads the stream.
  std::string* body = new std::string(gunzip(asset->gzip));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  // Keeps only the part before any parameters, so "text/html; charset=utf-8" becomes "text/html";
  // with no ';' find gives npos and the whole type is kept.
  std::string mime(asset->mime_type.substr(0, asset->mime_type.find(';')));
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These unrefs release only this function's own references to the response, stream and bytes.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// One call of the interface: window.webkit.messageHandlers.talmora.postMessage({name, args})
// resolves with the reply object. Commands run here, on the main thread, one at a time.
gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* state = static_cast<WindowState*>(data);
  Json result;
  // Gives null when the value cannot be written as JSON; the caller then gets an error object
  // instead of a command run.
  char* json = jsc_value_to_json(value, 0);
  if (!json) {
    result = error_reply("Ungültige Anfrage: die Nachricht ist kein JSON-Objekt");
  } else {
    result = invoke_message(*state->app, *state->desktop, std::string_view(json));
    g_free(json);
  }
  // Compact output; with the replace handler, invalid UTF-8 in strings is replaced instead of
  // throwing, so every reply can be serialised.
  std::string text = result.dump(-1, ' ', false, Json::error_handler_t::replace);
  JSCValue* answer = jsc_value_new_from_json(jsc_value_get_context(value), text.c_str());
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  // TRUE tells WebKit that this handler has answered the message.
  return TRUE;
}

void open_externally(const char* uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    std::cerr << "Konnte nicht geöffnet werden: " << uri << ": "
              << (error ? error->message : "unbekannter Fehler") << std::endl;
    if (error) g_error_free(error);
  }
}

// The window shows only the embedded interface. Web, mail and telephone addresses (plain links,
// target="_blank", window.open) go to the default program; anything else is not followed.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // Other decisions, such as responses, return FALSE so WebKit applies its default.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string_view u = uri ? uri : "";
  bool inside = u.starts_with("talmora:") || u == "about:blank" || u == "about:srcdoc";
  // New-window requests never open inside, even for talmora: addresses; they fall through to be
  // ignored, after being handed to the default program if external.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && inside) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (is_external_address(u)) open_externally(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer) {
  std::cerr << "Die Anzeige wurde unerwartet beendet ("
            << (reason == WEBKIT_WEB_PROCESS_CRASHED ? "Absturz" : "Speicher") << ")" << std::endl;
  // Reloads the current page so the interface comes back instead of an empty view.
  webkit_web_view_reload(view);
}

gboolean quit_on_signal(gpointer) {
  gtk_main_quit();
  // The source stays installed until run_window removes it after the loop, so a repeated signal
  // only asks again for the loop to end.
  return G_SOURCE_CONTINUE;
}

}  // namespace

int run_window(AppDb& app) {
  // Fails before any GTK or WebKit object is made, so nothing has to be released.
  if (!display_available()) {
    std::cerr << "Fehler beim Starten der Anwendung: kein Bildschirm verfügbar" << std::endl;
    return 1;
  }

  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, kScheme, serve_asset, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // On failure the content manager and the context made so far are released before returning.
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, "talmora",
                                                                              nullptr)) {
    std::cerr << "Fehler beim Starten der Anwendung: die Verbindung zur Oberfläche kann nicht "
                 "eingerichtet werden"
              << std::endl;
    g_object_unref(content);
    g_object_unref(context);
    return 1;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Talmora");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  // The user can shrink the window only down to 900×600; it opens at 1280×800.
  GdkGeometry limits{};
  limits.min_width = 900;
  limits.min_height = 600;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);

  // The desktop and state live in this frame, so they must outlive gtk_main, which runs and
  // returns inside this function.
  GtkDesktop desktop(GTK_WINDOW(window));
  WindowState state{&app, &desktop};
  g_signal_connect(content, "script-message-with-reply-received::talmora",
                   G_CALLBACK(on_script_message), &state);

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  const char* devtools = std::getenv("TALMORA_DEVTOOLS");
  // Developer tools are enabled only when TALMORA_DEVTOOLS starts with '1', as with "1" or "10";
  // "true" or an unset variable leaves them off.
  webkit_settings_set_enable_developer_extras(settings, devtools && devtools[0] == '1');
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);

  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  // The signals end the main loop instead of the process, so the cleanup after gtk_main still
  // runs.
  guint sigint = g_unix_signal_add(SIGINT, quit_on_signal, nullptr);
  guint sigterm = g_unix_signal_add(SIGTERM, quit_on_signal, nullptr);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), kStartPage);
  gtk_widget_show_all(window);
  gtk_main();

  g_source_remove(sigint);
  g_source_remove(sigterm);
  desktop.shut_down();
  // Closing the window has destroyed it already; after a signal it is still there.
  if (GTK_IS_WIDGET(window)) {
    // Without this, destroying the window here would call gtk_main_quit again while no loop is
    // running.
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(gtk_main_quit),
                                         nullptr);
    gtk_widget_destroy(window);
  }
  // The web view went with the window; the content manager and context are released last.
  g_object_unref(content);
  g_object_unref(context);
  return 0;
}

}  // namespace talmora::shell
