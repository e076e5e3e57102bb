// The interface's files, compiled into the executable in gzip form.
//
// The table is generated at build time from ui/dist (or from a small placeholder page when the
// interface has not been built). Both the window's custom scheme and browser mode serve from it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace talmora::shell {

// One row of the generated table.
struct EmbeddedFile {
  const char* path;           // relative to the interface's root, '/'-separated
  const unsigned char* gzip;  // the file's bytes, gzip-compressed
  std::size_t gzip_size;
  std::size_t size;  // size of the uncompressed file
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

struct Asset {
  std::string_view path;
  std::string_view mime_type;
  std::string_view gzip;  // compressed bytes, as stored
  std::size_t size;       // uncompressed size
};

// Looks up the file a request path names: "/" and "" mean index.html; a query string or fragment
// is ignored; percent-escapes are decoded. Anything not in the table yields nullopt, so no path can
// reach outside the embedded files.
std::optional<Asset> find_asset(std::string_view request_path);

// MIME type by file extension (with charset for text types); unknown extensions are served as
// application/octet-stream.
std::string_view mime_type_for(std::string_view path);

// Inflates gzip data; `size_hint`, the inflated size where known (Asset::size), saves growing the
// result. Throws std::runtime_error on corrupt input.
std::string gunzip(std::string_view data, std::size_t size_hint = 0);

// "%xx" sequences decoded; a "%" without two hex digits stays as it is.
std::string percent_decode(std::string_view s);

}  // namespace talmora::shell
