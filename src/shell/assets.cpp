/*
 * Serves the embedded interface files: find_asset cuts the query, decodes the request path with
 * percent_decode and looks it up in the generated table, giving the row with its MIME type from
 * mime_type_for. The bytes stay compressed in the Asset; gunzip inflates them, using Asset::size
 * as its hint, when a caller needs them plain.
 */
#include "shell/assets.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <utility>

namespace talmora::shell {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A "%" needs two more characters after it: "%4" at the end or "%zz" is copied as text, while
    // "%00" decodes to a NUL byte.
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hex_value(s[i + 1]);
      int lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::string_view mime_type_for(std::string_view path) {
  // The array length must equal the number of rows; listing more rows than 18 does not compile.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // Only a dot after the last slash starts an extension, so "v1.2/readme" has none and is served
  // as octet-stream.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  std::string ext(path.substr(dot));
  // Lowered before the lookup, so "logo.PNG" is served as image/png.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [e, type] : kTypes)
    if (e == ext) return type;
  return "application/octet-stream";
}

std::optional<Asset> find_asset(std::string_view request_path) {
  auto cut = request_path.find_first_of("?#");
  // The query is cut before decoding, so an encoded "%3F" stays part of the file name.
  if (cut != std::string_view::npos) request_path = request_path.substr(0, cut);
  std::string path = percent_decode(request_path);
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  if (path.empty()) path = "index.html";
  for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
    const EmbeddedFile& f = kEmbeddedFiles[i];
    if (path == f.path) {
      return Asset{f.path, mime_type_for(f.path),
                   std::string_view(reinterpret_cast<const char*>(f.gzip), f.gzip_size), f.size};
    }
  }
  return std::nullopt;
}

std::string gunzip(std::string_view data, std::size_t size_hint) {
  z_stream zs{};
  // 15 + 32: accept a gzip or zlib header.
  if (inflateInit2(&zs, 15 + 32) != Z_OK) throw std::runtime_error("inflateInit2 failed");
  // Inflated straight into the result: with the right hint it is allocated once and never copied.
  std::string out(size_hint > 0 ? size_hint : 64 * 1024, '\0');
  std::size_t produced = 0;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (produced == out.size()) out.resize(out.size() * 2);
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    zs.avail_out = static_cast<uInt>(out.size() - produced);
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&zs);
      throw std::runtime_error("corrupt compressed data");
    }
    // Recomputed from the space inflate left unused, so it counts every byte written since the
    // start.
    produced = out.size() - zs.avail_out;
    // All input used, room still free and no stream end means the data stopped early; this is
    // reported as truncated rather than left to another inflate call.
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
      inflateEnd(&zs);
      throw std::runtime_error("truncated compressed data");
    }
  }
  inflateEnd(&zs);
  out.resize(produced);
  return out;
}

}  // namespace talmora::shell
