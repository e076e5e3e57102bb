// The program window: GTK 3 with a WebKitGTK web view showing the embedded interface.
//
// One window per data folder: the window is a GtkApplication whose identifier is derived from the
// folder (application_id), so a second start on the same folder finds the first over the session
// bus, brings its window to the front and ends, and never opens the database as a second writer.
// The database is opened only once this process knows it is the first. The window's size,
// position and maximised state are kept in the data folder (window_state.hpp).
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "core/json_limits.hpp"
#include "platform/data_dir.hpp"
#include "services/file_io.hpp"
#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "shell/gtk/module/entries.hpp"
#include "shell/gtk/module/gtk_desktop.hpp"
#include "shell/gtk/module/icon.hpp"
#include "shell/shell.hpp"
#include "shell/start_trace.hpp"
#include "shell/window_state.hpp"

namespace talmora::shell {

namespace {

constexpr const char* kScheme = "talmora";
constexpr const char* kStartPage = "talmora://app/index.html";

// Everything the running window needs; lives in run_window's frame.
struct Session {
  AppOpener open_app;
  GtkApplication* gapp = nullptr;
  bool started = false;  // the database was asked for (once, even while its error box shows)
  std::optional<std::filesystem::path> data_dir;
  std::unique_ptr<AppDb> app;
  std::unique_ptr<GtkDesktop> desktop;
  GtkWidget* window = nullptr;
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* content = nullptr;
  WindowState state;  // kept current while the window changes
  int exit_code = 0;
  // Runs the commands off the main thread, one at a time, so the window keeps painting while a
  // long call works; freed (after the queued calls) before the database is closed.
  GThreadPool* calls = nullptr;
};

// A command call on its way through the worker: the page's pending reply and, once run, the
// reply text.
struct PendingCall {
  Session* session;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  Json message;
  std::string text;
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
  std::string* body = new std::string(gunzip(asset->gzip, asset->size));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  std::string mime(asset->mime_type.substr(0, asset->mime_type.find(';')));
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  if (start_trace_enabled())
    trace_start("served " + std::string(asset->path) + " (" + std::to_string(asset->size) +
                " bytes)");
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Hands the reply to the page as one JSON string, which the page parses itself: far cheaper than
// building the reply's object graph here, for lists of thousands of rows.
void return_reply(JSCContext* context, WebKitScriptMessageReply* reply, const std::string& text) {
  JSCValue* answer = jsc_value_new_string(context, text.c_str());
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
}

gboolean finish_call(gpointer data) {
  std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  // After the window closed there is no page left to answer.
  if (call->session->window) return_reply(call->context, call->reply, call->text);
  webkit_script_message_reply_unref(call->reply);
  g_object_unref(call->context);
  return G_SOURCE_REMOVE;
}

// On the worker thread: the command table takes the database mutex itself.
void run_call(gpointer data, gpointer) {
  auto* call = static_cast<PendingCall*>(data);
  call->text = invoke_message(*call->session->app, *call->session->desktop, call->message);
  // Ahead of the window's redraw and input handling: the page waits for this reply to paint.
  g_main_context_invoke_full(nullptr, G_PRIORITY_HIGH, finish_call, call, nullptr);
}

// One call of the interface: window.webkit.messageHandlers.talmora.postMessage({name, args})
// resolves with the reply as JSON text. Commands run on the worker thread, one at a time; the
// shell's own calls ("plugin:…": native dialogs, opening files) stay on the main thread, where
// GTK lives.
gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* state = static_cast<Session*>(data);
  JSCContext* context = jsc_value_get_context(value);
  char* json = jsc_value_to_json(value, 0);
  if (!json) {
    return_reply(context, reply,
                 error_reply_text("Ungültige Anfrage: die Nachricht ist kein JSON-Objekt",
                                  ErrorKind::invalid_args));
    return TRUE;
  }
  std::string raw(json);
  g_free(json);
  Json message;
  bool parsed = false;
  if (!json_text_limit_error(raw)) {
    try {
      message = Json::parse(raw);
      parsed = true;
    } catch (const std::exception&) {
    }
  }
  // Questions about a running task (get_progress, cancel_task) never touch the database: they
  // are answered at once instead of waiting on the worker behind the task they ask about.
  const bool command = parsed && message.is_object() && message.contains("name") &&
                       message["name"].is_string() &&
                       !message["name"].get<std::string>().starts_with("plugin:") &&
                       message["name"] != "get_progress" && message["name"] != "cancel_task";
  if (!command || state->calls == nullptr) {
    // Malformed messages get their error reply from the bridge, as in browser mode.
    return_reply(context, reply,
                 parsed ? invoke_message(*state->app, *state->desktop, message)
                        : invoke_message(*state->app, *state->desktop, std::string_view(raw)));
    return TRUE;
  }
  auto* call = new PendingCall{state,
                               webkit_script_message_reply_ref(reply),
                               JSC_CONTEXT(g_object_ref(context)),
                               std::move(message),
                               {}};
  g_thread_pool_push(state->calls, call, nullptr);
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
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string_view u = uri ? uri : "";
  bool inside = u.starts_with("talmora:") || u == "about:blank" || u == "about:srcdoc";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && inside) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (is_external_address(u)) open_externally(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      trace_start("page load started");
      break;
    case WEBKIT_LOAD_REDIRECTED:
      break;
    case WEBKIT_LOAD_COMMITTED:
      trace_start("page load committed (web process runs, index.html arrived)");
      break;
    case WEBKIT_LOAD_FINISHED:
      trace_start("page load finished (scripts parsed and run)");
      break;
  }
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer) {
  std::cerr << "Die Anzeige wurde unerwartet beendet ("
            << (reason == WEBKIT_WEB_PROCESS_CRASHED ? "Absturz" : "Speicher") << ")" << std::endl;
  webkit_web_view_reload(view);
}

std::optional<std::filesystem::path> state_file(const Session& s) {
  if (!s.data_dir) return std::nullopt;
  return *s.data_dir / kWindowStateFile;
}

WindowState load_state(const Session& s) {
  WindowState state;
  auto file = state_file(s);
  std::error_code ec;
  if (file && std::filesystem::is_regular_file(*file, ec)) {
    try {
      state = parse_window_state(read_file_bytes(*file));
    } catch (const std::exception&) {
      // Unreadable: the default window is as good.
    }
  }
  std::vector<ScreenArea> screens;
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle r;
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &r);
    screens.push_back({r.x, r.y, r.width, r.height});
  }
  return fit_to_screens(state, screens);
}

void save_state(const Session& s) {
  auto file = state_file(s);
  if (!file) return;
  try {
    write_file_bytes(*file, format_window_state(s.state));
  } catch (const std::exception& e) {
    // Losing the window's size is no reason to bother the user at closing time.
    std::cerr << "Fenstergröße nicht gespeichert: " << e.what() << std::endl;
  }
}

// Size and position are taken only while the window is neither maximised nor full-screen, so a
// maximised window comes back to its former size when the user restores it.
gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto* s = static_cast<Session*>(data);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (!gdk) return FALSE;
  auto flags = gdk_window_get_state(gdk);
  if (flags & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED)) {
    return FALSE;
  }
  int w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(widget), &w, &h);
  s->state.width = std::max(w, kMinWidth);
  s->state.height = std::max(h, kMinHeight);
  // Wayland tells no positions; there the desktop places the window itself.
#ifdef GDK_WINDOWING_X11
  if (!GDK_IS_X11_DISPLAY(gtk_widget_get_display(widget))) return FALSE;
#else
  return FALSE;
#endif
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
  s->state.x = x;
  s->state.y = y;
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* s = static_cast<Session*>(data);
  s->state.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  return FALSE;
}

// Closing: keep the state, end open dialogs, and let the window go (the application ends with its
// last window).
void close_window(Session& s) {
  if (!s.window) return;
  save_state(s);
  if (s.desktop) s.desktop->shut_down();
  GtkWidget* window = s.window;
  s.window = nullptr;
  gtk_widget_destroy(window);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  close_window(*static_cast<Session*>(data));
  return TRUE;
}

gboolean quit_on_signal(gpointer data) {
  auto* s = static_cast<Session*>(data);
  close_window(*s);
  g_application_quit(G_APPLICATION(s->gapp));
  return G_SOURCE_CONTINUE;
}

// A start-up failure, for users who started the program from the menu and see no terminal.
void show_startup_error(const std::string& text) {
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                          GTK_BUTTONS_CLOSE, "Talmora kann nicht starten");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), "Talmora");
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

// TALMORA_BENCH_SCRIPT=FILE runs FILE's script in the page once each document has loaded and
// writes the page's console to standard output. bench/window_pages.sh times the screens with it,
// running the same script in a browser against browser mode. Nothing else sets it.
void add_bench_script(WebKitUserContentManager* content, WebKitSettings* settings) {
  const char* path = std::getenv("TALMORA_BENCH_SCRIPT");
  if (path == nullptr || path[0] == '\0') return;
  gchar* source = nullptr;
  if (!g_file_get_contents(path, &source, nullptr, nullptr)) {
    std::cerr << "TALMORA_BENCH_SCRIPT: cannot read " << path << std::endl;
    return;
  }
  WebKitUserScript* script =
      webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_free(source);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
}

// Without a GPU render node (a virtual machine, a remote desktop, Xvfb) WebKit's DMA-BUF renderer
// draws each frame on the processor and copies it once more; its shared-memory path then paints a
// changed list two to three times sooner (bench/compare/screens.py). A value the user set stays.
void prefer_shared_memory_rendering_without_gpu() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().starts_with("renderD")) return;
  }
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
}

// Builds the window; false (after telling the user) when it cannot be set up.
bool open_window(GtkApplication* gapp, Session& s) {
  prefer_shared_memory_rendering_without_gpu();
  s.context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(s.context, kScheme, serve_asset, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(s.context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  s.content = webkit_user_content_manager_new();
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(s.content, "talmora",
                                                                              nullptr)) {
    std::string text =
        "Fehler beim Starten der Anwendung: die Verbindung zur Oberfläche kann nicht "
        "eingerichtet werden";
    std::cerr << text << std::endl;
    show_startup_error(text);
    return false;
  }

  s.window = gtk_application_window_new(gapp);
  GtkWindow* window = GTK_WINDOW(s.window);
  gtk_window_set_title(window, "Talmora");
  gtk_window_set_icon_name(window, kIconName);
  GdkGeometry limits{};
  limits.min_width = kMinWidth;
  limits.min_height = kMinHeight;
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  s.state = load_state(s);
  gtk_window_set_default_size(window, s.state.width, s.state.height);
  if (s.state.x && s.state.y) gtk_window_move(window, *s.state.x, *s.state.y);
  if (s.state.maximized) gtk_window_maximize(window);

  s.desktop = std::make_unique<GtkDesktop>(window);
  g_signal_connect(s.content, "script-message-with-reply-received::talmora",
                   G_CALLBACK(on_script_message), &s);

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s.context,
                                            "user-content-manager", s.content, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  const char* devtools = std::getenv("TALMORA_DEVTOOLS");
  webkit_settings_set_enable_developer_extras(settings, devtools && devtools[0] == '1');
  add_bench_script(s.content, settings);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
  if (start_trace_enabled())
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);

  gtk_container_add(GTK_CONTAINER(s.window), view);
  g_signal_connect(s.window, "configure-event", G_CALLBACK(on_configure), &s);
  g_signal_connect(s.window, "window-state-event", G_CALLBACK(on_window_state), &s);
  g_signal_connect(s.window, "delete-event", G_CALLBACK(on_delete), &s);

  trace_start("web view created");
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), kStartPage);
  gtk_widget_show_all(s.window);
  trace_start("window shown");
  return true;
}

// Runs in the first process of a data folder, at its start and at every later start that
// handed over to it.
void on_activate(GtkApplication* gapp, gpointer data) {
  auto* s = static_cast<Session*>(data);
  if (s->window) {
    gtk_window_present(GTK_WINDOW(s->window));
    return;
  }
  if (s->started) return;
  s->started = true;
  trace_start("first window of the data folder");
  std::ostringstream err;
  s->app = s->open_app(err);
  trace_start("database opened");
  if (!s->app) {
    std::string text = err.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::cerr << text << std::endl;
    show_startup_error(text);
    s->exit_code = 1;
    return;
  }
  s->calls = g_thread_pool_new(run_call, nullptr, 1, FALSE, nullptr);
  if (!open_window(gapp, *s)) s->exit_code = 1;
}

}  // namespace

int run_gtk_window(AppOpener open_app) {
  g_set_prgname(kIconName);
  g_set_application_name("Talmora");
  if (!gtk_init_check(nullptr, nullptr)) return kNoScreen;
  trace_start("GTK initialised");
  // Classic scrollbars in the web view. Its overlay scrollbars appear when a page can scroll and
  // fade out after a pause; each frame of that recomposites the whole window, and with software
  // GL (no graphics card, a virtual screen) it kept the web process busy for seconds after the
  // page was painted (README, Performance).
  g_object_set(gtk_settings_get_default(), "gtk-overlay-scrolling", FALSE, nullptr);
  use_bundled_icons();
  gtk_window_set_default_icon_name(kIconName);

  Session s;
  s.open_app = open_app;
  s.data_dir = app_data_dir();
  std::string id = application_id(s.data_dir, usual_app_data_dir());
  GtkApplication* gapp = gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  s.gapp = gapp;
  g_signal_connect(gapp, "activate", G_CALLBACK(on_activate), &s);
  guint sigint = g_unix_signal_add(SIGINT, quit_on_signal, &s);
  guint sigterm = g_unix_signal_add(SIGTERM, quit_on_signal, &s);

  int status = g_application_run(G_APPLICATION(gapp), 0, nullptr);

  g_source_remove(sigint);
  g_source_remove(sigterm);
  if (s.calls) {
    // Calls still queued run to their end; their replies have no page left to go to.
    g_thread_pool_free(s.calls, FALSE, TRUE);
    s.calls = nullptr;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  close_window(s);
  if (s.content) g_object_unref(s.content);
  if (s.context) g_object_unref(s.context);
  g_object_unref(gapp);
  return s.exit_code != 0 ? s.exit_code : status;
}

}  // namespace talmora::shell
