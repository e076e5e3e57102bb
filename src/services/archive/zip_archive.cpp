#include "services/archive/zip_archive.hpp"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "core/error.hpp"
#include "platform/files.hpp"
#include "services/file_io.hpp"

namespace talmora::archive {

namespace {

std::string zip_code_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

std::string zip_error_text(zip_t* za) {
  return zip_error_strerror(zip_get_error(za));
}

// The first bytes of a file, as many as there are up to `n`; none when it cannot be read.
std::string first_bytes(const std::filesystem::path& file, size_t n) {
  std::string head(n, '\0');
  std::ifstream in(file, std::ios::binary);
  in.read(head.data(), static_cast<std::streamsize>(n));
  head.resize(in ? n : static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return head;
}

}  // namespace

bool is_compressed_format(std::string_view name, std::string_view head) {
  static constexpr std::string_view kExtensions[] = {"jpg",  "jpeg", "png", "gif", "webp", "pdf",
                                                     "zip",  "odt",  "ods", "odp", "odg",  "docx",
                                                     "xlsx", "pptx", "gz",  "bz2", "xz",   "7z"};
  size_t dot = name.rfind('.');
  size_t slash = name.rfind('/');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string_view ext = name.substr(dot + 1);
    auto same = [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; };
    for (std::string_view known : kExtensions) {
      if (std::equal(ext.begin(), ext.end(), known.begin(), known.end(), same)) return true;
    }
  }
  auto starts = [&](std::string_view magic) { return head.substr(0, magic.size()) == magic; };
  using namespace std::string_view_literals;
  return starts("\xFF\xD8\xFF"sv) ||                                                  // JPEG
         starts("\x89PNG\r\n\x1A\n"sv) ||                                             // PNG
         starts("GIF87a"sv) || starts("GIF89a"sv) ||                                  // GIF
         (starts("RIFF"sv) && head.size() >= 12 && head.substr(8, 4) == "WEBP"sv) ||  // WebP
         starts("%PDF-"sv) ||                                                         // PDF
         starts("PK\x03\x04"sv);  // ZIP, ODF, OOXML
}

// ---------------------------------------------------------------------------------------------
// Writing

ZipWriter::ZipWriter(const std::filesystem::path& path) {
  int code = 0;
  za_ = zip_open(platform::c_path(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (za_ == nullptr) throw CommandError(zip_code_text(code));
}

ZipWriter::~ZipWriter() {
  if (za_ != nullptr) zip_discard(za_);
}

std::string ZipWriter::error_text() const {
  return zip_error_text(za_);
}

bool ZipWriter::add_file(const std::string& name, const std::filesystem::path& file) {
  zip_source_t* src = zip_source_file(za_, platform::c_path(file).c_str(), 0, -1);
  if (src == nullptr) return false;
  zip_int64_t idx = zip_file_add(za_, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  if (idx < 0) {
    zip_source_free(src);
    return false;
  }
  auto index = static_cast<zip_uint64_t>(idx);
  constexpr zip_uint16_t kDosDate1980 = (0 << 9) | (1 << 5) | 1;  // years since 1980, month, day
  // A regular Unix file, rw-r--r-- (the Unix mode the ZIP format stores, on every system).
  constexpr zip_uint32_t kRegularFile0644 = (0100000 | 0644) << 16;
  constexpr size_t kSignatureBytes = 12;
  bool stored = is_compressed_format(name, first_bytes(file, kSignatureBytes));
  // Deflate's default level (6, as zlib, gzip and zip use it), named: libzip would otherwise
  // take the best level (9), which spends several times as long for a few per cent fewer bytes.
  constexpr zip_uint32_t kDefaultDeflate = 6;
  if (zip_set_file_compression(za_, index, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                               stored ? 0 : kDefaultDeflate) == 0 &&
      zip_file_set_dostime(za_, index, 0, kDosDate1980, 0) == 0 &&
      zip_file_set_external_attributes(za_, index, 0, ZIP_OPSYS_UNIX, kRegularFile0644) == 0) {
    return true;
  }
  zip_delete(za_, index);
  return false;
}

void ZipWriter::close(const std::function<bool(double)>& on_progress) {
  struct Watch {
    const std::function<bool(double)>* listener;
    bool stop = false;
  } watch{&on_progress};
  if (on_progress) {
    // libzip reports progress as it writes and asks whether to go on; a stop makes zip_close
    // fail with its temporary file removed.
    zip_register_progress_callback_with_state(
        za_, 0.01,
        [](zip_t*, double done, void* state) {
          auto* w = static_cast<Watch*>(state);
          try {  // nothing may be thrown through libzip
            if (!w->stop && !(*w->listener)(done)) w->stop = true;
          } catch (...) {
            w->stop = true;
          }
        },
        nullptr, &watch);
    zip_register_cancel_callback_with_state(
        za_, [](zip_t*, void* state) { return static_cast<Watch*>(state)->stop ? 1 : 0; }, nullptr,
        &watch);
  }
  if (zip_close(za_) != 0) {
    // The archive stays open (and is discarded with the object): it must not call back into
    // this frame again.
    zip_register_progress_callback_with_state(za_, 0.01, nullptr, nullptr, nullptr);
    zip_register_cancel_callback_with_state(za_, nullptr, nullptr, nullptr);
    throw CommandError(zip_error_text(za_));
  }
  za_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Reading

ZipEntryReader::~ZipEntryReader() {
  zip_fclose(f_);
}

size_t ZipEntryReader::read(char* buf, size_t size) {
  size_t got = 0;
  while (got < size) {
    zip_int64_t n = zip_fread(f_, buf + got, size - got);
    if (n < 0) throw CommandError(zip_file_strerror(f_));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

ZipReader ZipReader::open_fd(int fd) {
  // libzip closes the descriptor it is given; the caller keeps its own.
  int own = platform::duplicate_descriptor(fd);
  if (own < 0) throw CommandError(os_error_text(errno), ErrorKind::io);
  int code = 0;
  zip_t* za = zip_fdopen(own, 0, &code);  // always read-only
  if (za == nullptr) {
    platform::close_descriptor(own);
    throw CommandError(zip_code_text(code));
  }
  return ZipReader(za);
}

ZipReader::~ZipReader() {
  if (za_ != nullptr) zip_discard(za_);
}

size_t ZipReader::entry_count() const {
  zip_int64_t n = zip_get_num_entries(za_, 0);
  return n < 0 ? 0 : static_cast<size_t>(n);
}

std::optional<std::string> ZipReader::name(size_t index) const {
  const char* raw = zip_get_name(za_, index, 0);
  if (raw == nullptr) return std::nullopt;
  return std::string(raw);
}

std::optional<size_t> ZipReader::find(std::string_view wanted) const {
  size_t count = entry_count();
  for (size_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(za_, i, 0);
    if (raw != nullptr && wanted == raw) return i;
  }
  return std::nullopt;
}

bool ZipReader::is_link_or_folder(size_t index) const {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za_, index, 0, &opsys, &attributes) != 0) return false;
  if (opsys != ZIP_OPSYS_UNIX) return false;
  // The entry's Unix file type, as the ZIP format stores it whatever system reads it.
  constexpr uint32_t kTypeMask = 0170000, kLink = 0120000, kFolder = 0040000;
  uint32_t type = (attributes >> 16) & kTypeMask;
  return type == kLink || type == kFolder;
}

ZipEntryReader ZipReader::open_entry(size_t index) const {
  zip_file_t* f = zip_fopen_index(za_, index, 0);
  if (f == nullptr) throw CommandError(zip_error_text(za_));
  return ZipEntryReader(f);
}

}  // namespace talmora::archive
