/*
 * Implements GtkDesktop's native file choosers, message and confirmation boxes, and URI launching.
 * Each dialog method wraps its GTK work in a lambda given to on_main. On the thread that created
 * the object, on_main runs the lambda directly; on any other thread it queues the lambda on the
 * default main context and blocks until it ends, carrying any exception back. Every dialog runs
 * through run_dialog, which records it in open_dialogs_ while its nested loop runs, so shut_down
 * can set shutting_down_, wake waiting callers and cancel the dialogs still open.
 */
#include "shell/gtk/module/gtk_desktop.hpp"

#include <cctype>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/error.hpp"

namespace talmora::shell {

namespace {

// "csv" → "*.[cC][sS][vV]": GTK's patterns are case-sensitive, but "LISTE.CSV" is just as good.
std::string pattern_for(const std::string& ext) {
  // A lone "*" stays unbracketed so it matches every file.
  if (ext == "*") return "*";
  std::string p = "*.";
  for (unsigned char c : ext) {
    if (std::isalpha(c)) {
      p += '[';
      p += static_cast<char>(std::tolower(c));
      p += static_cast<char>(std::toupper(c));
      p += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      p += '[';
      p += static_cast<char>(c);
      p += ']';
    } else {
      p += static_cast<char>(c);
    }
  }
  return p;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    std::string label = f.name;
    // An unnamed filter is labelled from its extensions, e.g. {"csv", "txt"} gives "*.csv, *.txt".
    if (label.empty()) {
      for (const auto& e : f.extensions) label += (label.empty() ? "*." : ", *.") + e;
    }
    gtk_file_filter_set_name(filter, label.c_str());
    for (const auto& e : f.extensions) gtk_file_filter_add_pattern(filter, pattern_for(e).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes ownership
  }
}

// A suggested path: an existing folder opens there; otherwise its folder is opened and, when
// saving, its name is offered.
void apply_default_path(GtkFileChooser* chooser, const std::optional<std::string>& path,
                        bool saving) {
  if (!path || path->empty()) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p(*path);
  if (fs::is_directory(p, ec)) {
    gtk_file_chooser_set_current_folder(chooser, p.c_str());
    return;
  }
  // A bare name such as "report.csv" has no parent path, so the chooser's folder is left as it is.
  if (p.has_parent_path() && fs::is_directory(p.parent_path(), ec))
    gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
  // When saving, the name is offered even for a file that does not exist yet; when opening, it is
  // preselected only if it exists.
  if (saving && p.has_filename()) {
    gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
  } else if (!saving && fs::exists(p, ec)) {
    gtk_file_chooser_set_filename(chooser, p.c_str());
  }
}

// Releases the chooser on every exit from the lambda, including the early return on cancel.
struct NativeDialog {
  GtkFileChooserNative* dialog;
  ~NativeDialog() { g_object_unref(dialog); }
};

}  // namespace

GtkDesktop::GtkDesktop(GtkWindow* parent)
    : parent_(parent), main_thread_(std::this_thread::get_id()) {}

void GtkDesktop::on_main(const std::function<void()>& fn) {
  // Already on the loop's thread: queueing and waiting here would block the very loop that must
  // run the task.
  if (std::this_thread::get_id() == main_thread_) {
    fn();
    return;
  }
  struct Task {
    GtkDesktop* self;
    std::function<void()> fn;
    std::exception_ptr error;
    bool started = false;
    bool finished = false;
  };
  // Held until the task ends, so a second worker waits here rather than stacking its dialog over
  // the first.
  std::lock_guard one_at_a_time(one_dialog_);
  // Shared with the queued callback, so the task outlives this frame when the caller leaves early
  // on shutdown.
  auto task = std::make_shared<Task>(Task{this, fn, nullptr, false, false});
  {
    std::lock_guard lock(mutex_);
    if (shutting_down_) throw CommandError("Talmora wird beendet");
  }
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto& t = **static_cast<std::shared_ptr<Task>*>(data);
        {
          std::lock_guard lock(t.self->mutex_);
          // Shut down before the task started: fn is skipped and started stays false, which
          // releases the waiting caller.
          if (t.self->shutting_down_) return G_SOURCE_REMOVE;
          t.started = true;
        }
        try {
          t.fn();
        } catch (...) {
          // Captured so the caller's thread can rethrow it after the wait.
          t.error = std::current_exception();
        }
        std::lock_guard lock(t.self->mutex_);
        t.finished = true;
        t.self->done_.notify_all();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<Task>(task),
      [](gpointer data) { delete static_cast<std::shared_ptr<Task>*>(data); });
  std::unique_lock lock(mutex_);
  // `fn` refers to the caller's locals: once it has started, wait for its end in every case
  // (shut_down() closes its dialog, so it ends soon).
  done_.wait(lock, [&] { return task->finished || (shutting_down_ && !task->started); });
  if (!task->finished) throw CommandError("Talmora wird beendet");
  if (task->error) std::rethrow_exception(task->error);
}

int GtkDesktop::run_dialog(GtkDialog* dialog) {
  // Registered only while its nested loop runs, so shut_down can end it.
  open_dialogs_.push_back(G_OBJECT(dialog));
  int response = gtk_dialog_run(dialog);
  std::erase(open_dialogs_, G_OBJECT(dialog));
  return response;
}

int GtkDesktop::run_dialog(GtkNativeDialog* dialog) {
  open_dialogs_.push_back(G_OBJECT(dialog));
  int response = gtk_native_dialog_run(dialog);
  std::erase(open_dialogs_, G_OBJECT(dialog));
  return response;
}

void GtkDesktop::shut_down() {
  {
    std::lock_guard lock(mutex_);
    shutting_down_ = true;
    done_.notify_all();
  }
  // Iterates a copy so that entries erased by a returning run_dialog cannot disturb the loop.
  for (GObject* d : std::vector<GObject*>(open_dialogs_)) {
    if (GTK_IS_DIALOG(d)) {
      gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
    } else if (GTK_IS_NATIVE_DIALOG(d)) {
      gtk_native_dialog_hide(GTK_NATIVE_DIALOG(d));  // ends its run() without a choice
    }
  }
}

Json GtkDesktop::open_file(const OpenDialog& d) {
  // Stays null when the user cancels or no filename is returned.
  Json result = nullptr;
  on_main([&] {
    GtkFileChooserAction action =
        d.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    std::string title = d.title.value_or(d.directory ? "Ordner wählen" : "Datei öffnen");
    NativeDialog nd{
        gtk_file_chooser_native_new(title.c_str(), parent_, action, "_Öffnen", "_Abbrechen")};
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(nd.dialog);
    gtk_file_chooser_set_select_multiple(chooser, d.multiple);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    // A folder choice takes no file filters.
    if (!d.directory) add_filters(chooser, d.filters);
    apply_default_path(chooser, d.default_path, false);
    if (run_dialog(GTK_NATIVE_DIALOG(nd.dialog)) != GTK_RESPONSE_ACCEPT) return;
    if (d.multiple) {
      result = Json::array();
      // Each name is freed after copying, then the list itself.
      GSList* names = gtk_file_chooser_get_filenames(chooser);
      for (GSList* n = names; n; n = n->next) {
        result.push_back(std::string(static_cast<char*>(n->data)));
        g_free(n->data);
      }
      g_slist_free(names);
    } else if (char* name = gtk_file_chooser_get_filename(chooser)) {
      result = std::string(name);
      g_free(name);
    }
  });
  return result;
}

std::optional<std::string> GtkDesktop::save_file(const SaveDialog& d) {
  std::optional<std::string> result;
  on_main([&] {
    std::string title = d.title.value_or("Speichern unter");
    NativeDialog nd{gtk_file_chooser_native_new(
        title.c_str(), parent_, GTK_FILE_CHOOSER_ACTION_SAVE, "_Speichern", "_Abbrechen")};
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(nd.dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    add_filters(chooser, d.filters);
    apply_default_path(chooser, d.default_path, true);
    if (run_dialog(GTK_NATIVE_DIALOG(nd.dialog)) != GTK_RESPONSE_ACCEPT) return;
    if (char* name = gtk_file_chooser_get_filename(chooser)) {
      result = std::string(name);
      g_free(name);
    }
  });
  return result;
}

void GtkDesktop::message(const std::string& title, const std::string& text) {
  on_main([&] {
    GtkWidget* box = gtk_message_dialog_new(parent_, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                            GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    // Without a parent, as when browser mode creates GtkDesktop with null, the box is kept above
    // other windows so it is not lost behind the browser.
    if (!parent_) gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
    run_dialog(GTK_DIALOG(box));
    gtk_widget_destroy(box);
  });
}

bool GtkDesktop::confirm(const std::string& title, const std::string& text) {
  bool yes = false;
  on_main([&] {
    GtkWidget* box = gtk_message_dialog_new(parent_, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                            GTK_BUTTONS_NONE, "%s", text.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(box), "_Abbrechen", GTK_RESPONSE_CANCEL, "_OK",
                           GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    if (!parent_) gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
    // Any other response, including closing the box or shut_down's cancel, counts as no.
    yes = run_dialog(GTK_DIALOG(box)) == GTK_RESPONSE_OK;
    gtk_widget_destroy(box);
  });
  return yes;
}

void GtkDesktop::open_uri(const std::string& uri) {
  // Launching needs no GTK and must not wait for the main loop: it is safe from any thread.
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    // The message is copied before the error is freed.
    std::string text = error ? error->message : "unbekannter Fehler";
    if (error) g_error_free(error);
    throw CommandError("Konnte nicht geöffnet werden: " + text);
  }
}

}  // namespace talmora::shell
