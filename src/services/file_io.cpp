#include "services/file_io.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/error.hpp"

namespace talmora {

namespace {
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
}  // namespace

std::string read_file_bytes(const std::filesystem::path& path, const std::string& prefix) {
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) throw CommandError(prefix + std::strerror(errno));
  std::string data;
  char buf[65536];
  for (;;) {
    size_t n = std::fread(buf, 1, sizeof buf, f.get());
    data.append(buf, n);
    if (n < sizeof buf) {
      // A folder opens but cannot be read: EISDIR shows up here.
      if (std::ferror(f.get())) throw CommandError(prefix + std::strerror(errno));
      break;
    }
  }
  return data;
}

void copy_regular_file(const std::filesystem::path& source, const std::filesystem::path& target,
                       const std::string& prefix) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) {
    if (!ec) {
      ec = std::make_error_code(fs::is_directory(source, ec) ? std::errc::is_a_directory
                                                             : std::errc::not_supported);
    }
    throw CommandError(prefix + ec.message());
  }
  if (!fs::copy_file(source, target, fs::copy_options::none, ec) || ec) {
    std::string text = prefix + (ec ? ec.message() : std::strerror(EIO));
    // A file that existed before is not ours to remove.
    if (ec != std::errc::file_exists) {
      std::error_code ignored;
      fs::remove(target, ignored);
    }
    throw CommandError(text);
  }
  // The copy is the program's own and may hold personal data: the owner only, whatever the
  // source's mode was (copy_file takes it over).
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace, ec);
}

void write_file_bytes(const std::filesystem::path& path, std::string_view data) {
  FILE* raw = std::fopen(path.c_str(), "wb");
  if (!raw) throw CommandError(std::strerror(errno));
  std::unique_ptr<FILE, FileCloser> f(raw);
  if (std::fwrite(data.data(), 1, data.size(), raw) != data.size()) {
    throw CommandError(std::strerror(errno));
  }
  // Closing flushes; a full disk may only show here.
  FILE* closing = f.release();
  if (std::fclose(closing) != 0) throw CommandError(std::strerror(errno));
}

}  // namespace talmora
