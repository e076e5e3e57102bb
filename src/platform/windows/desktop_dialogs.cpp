// The native dialogs on Windows: the common item dialogs (IFileOpenDialog, IFileSaveDialog) and
// MessageBoxW. Each call runs on the thread that asks, in a single-threaded COM apartment of its
// own for the call's length.
// clang-format off
#include <windows.h>
#include <shobjidl.h>
#include <shlobj.h>
// clang-format on

#include <stdexcept>

#include "platform/desktop_windows.hpp"
#include "platform/text.hpp"

namespace talmora::platform {

namespace {

// COM for the length of one dialog.
struct Apartment {
  // hr records whether the initialization worked, so CoUninitialize only balances a successful
  // CoInitializeEx, S_FALSE included.
  HRESULT hr;
  Apartment() : hr(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~Apartment() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

// Holds one COM interface pointer and releases it at scope end; callers fill p through
// IID_PPV_ARGS.
template <class T>
struct Com {
  T* p = nullptr;
  ~Com() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
};

// The HRESULT itself is passed as the error code whose system text is shown.
[[noreturn]] void fail(HRESULT hr) {
  throw std::runtime_error("Der Dateidialog kann nicht geöffnet werden: " +
                           windows_error_text(static_cast<unsigned long>(hr)));
}

std::string item_path(IShellItem* item) {
  PWSTR path = nullptr;
  // SIGDN_FILESYSPATH asks for a file-system path; the string the shell allocates is freed with
  // CoTaskMemFree after conversion to UTF-8.
  HRESULT hr = item->GetDisplayName(SIGDN_FILESYSPATH, &path);
  if (FAILED(hr)) fail(hr);
  std::string out = narrow(path);
  CoTaskMemFree(path);
  return out;
}

// Filters, title and starting folder, as both dialogs take them.
void prepare(IFileDialog* d, const FileDialogRequest& r, std::vector<std::wstring>& keep) {
  // The filter specs point into keep, which the caller owns for the dialog's whole lifetime.
  std::vector<COMDLG_FILTERSPEC> specs;
  keep.reserve(r.filters.size() * 2);
  for (const DialogFilter& f : r.filters) {
    keep.push_back(widen(f.name));
    keep.push_back(widen(f.patterns));
  }
  // Pointers are taken only after every string is in keep, so growing keep cannot invalidate them.
  for (size_t i = 0; i < r.filters.size(); ++i) {
    specs.push_back({keep[2 * i].c_str(), keep[2 * i + 1].c_str()});
  }
  if (!specs.empty()) d->SetFileTypes(static_cast<UINT>(specs.size()), specs.data());
  if (!r.title.empty()) d->SetTitle(widen(r.title).c_str());
  if (!r.folder.empty()) {
    Com<IShellItem> folder;
    // A folder that cannot be parsed is ignored, and the dialog opens at its default place.
    if (SUCCEEDED(SHCreateItemFromParsingName(widen(r.folder).c_str(), nullptr,
                                              IID_PPV_ARGS(&folder.p)))) {
      d->SetFolder(folder.p);
    }
  }
}

}  // namespace

std::optional<std::vector<std::string>> open_file_dialog(const FileDialogRequest& r) {
  Apartment apartment;
  Com<IFileOpenDialog> d;
  HRESULT hr =
      CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&d.p));
  if (FAILED(hr)) fail(hr);
  std::vector<std::wstring> keep;
  prepare(d.p, r, keep);
  FILEOPENDIALOGOPTIONS options = 0;
  d->GetOptions(&options);
  // FOS_FORCEFILESYSTEM allows only items that have a file-system path, which item_path needs.
  options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;
  if (r.directory) {
    options |= FOS_PICKFOLDERS;
  } else {
    options |= FOS_FILEMUSTEXIST;
  }
  if (r.multiple) options |= FOS_ALLOWMULTISELECT;
  d->SetOptions(options);
  hr = d->Show(nullptr);
  // Cancelling yields nullopt, which callers can tell apart from an empty selection.
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
  if (FAILED(hr)) fail(hr);
  Com<IShellItemArray> items;
  hr = d->GetResults(&items.p);
  if (FAILED(hr)) fail(hr);
  DWORD count = 0;
  items->GetCount(&count);
  std::vector<std::string> paths;
  // An item whose lookup fails is skipped without an error.
  for (DWORD i = 0; i < count; ++i) {
    Com<IShellItem> item;
    if (SUCCEEDED(items->GetItemAt(i, &item.p))) paths.push_back(item_path(item.p));
  }
  return paths;
}

std::optional<std::string> save_file_dialog(const FileDialogRequest& r) {
  Apartment apartment;
  Com<IFileSaveDialog> d;
  HRESULT hr =
      CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&d.p));
  if (FAILED(hr)) fail(hr);
  std::vector<std::wstring> keep;
  prepare(d.p, r, keep);
  if (!r.file_name.empty()) d->SetFileName(widen(r.file_name).c_str());
  if (!r.default_extension.empty()) d->SetDefaultExtension(widen(r.default_extension).c_str());
  FILEOPENDIALOGOPTIONS options = 0;
  d->GetOptions(&options);
  // FOS_OVERWRITEPROMPT makes the dialog ask before an existing file is chosen.
  d->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_OVERWRITEPROMPT | FOS_PATHMUSTEXIST);
  hr = d->Show(nullptr);
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
  if (FAILED(hr)) fail(hr);
  Com<IShellItem> item;
  hr = d->GetResult(&item.p);
  if (FAILED(hr)) fail(hr);
  return item_path(item.p);
}

void message_box(const std::string& title, const std::string& text) {
  // The box has no owner window; MB_SETFOREGROUND and MB_TOPMOST keep it in front of other
  // windows.
  MessageBoxW(nullptr, widen(text).c_str(), widen(title).c_str(),
              MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST);
}

bool confirm_box(const std::string& title, const std::string& text) {
  // "Nein" is the default button: Enter alone does nothing irreversible.
  return MessageBoxW(nullptr, widen(text).c_str(), widen(title).c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SETFOREGROUND | MB_TOPMOST) ==
         IDYES;
}

void error_box(const std::string& title, const std::string& text) {
  // Unlike the other two boxes, the error box is not topmost.
  MessageBoxW(nullptr, widen(text).c_str(), widen(title).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace talmora::platform
