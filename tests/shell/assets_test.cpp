// The embedded interface: lookup by request path, the stored bytes, and their types.
#include "shell/assets.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace talmora {
namespace {

// Each table entry must be found under its path with a leading slash and inflate to exactly its
// recorded size. An index.html entry must exist, and the root request must yield a page with an
// html element.
TEST(EmbeddedAssets, EveryFileInflatesToItsRecordedSize) {
  ASSERT_GT(shell::kEmbeddedFileCount, 0u);
  bool has_index = false;
  for (std::size_t i = 0; i < shell::kEmbeddedFileCount; ++i) {
    const auto& f = shell::kEmbeddedFiles[i];
    auto asset = shell::find_asset(std::string("/") + f.path);
    ASSERT_TRUE(asset) << f.path;
    EXPECT_EQ(shell::gunzip(asset->gzip).size(), f.size) << f.path;
    has_index = has_index || std::string_view(f.path) == "index.html";
  }
  EXPECT_TRUE(has_index);
  std::string page = shell::gunzip(shell::find_asset("/")->gzip);
  EXPECT_NE(page.find("<html"), std::string::npos);
}

// find_asset serves only paths in the table. An empty path and "/" mean index.html, a query or
// fragment is cut off, and percent escapes are decoded, so "%69" reads as i. Dot segments are
// refused rather than resolved, letter case counts, and a trailing slash makes a different path.
TEST(EmbeddedAssets, RequestPathsMapToTableEntriesOnly) {
  struct Case {
    const char* request;
    const char* found;  // nullptr: not found
  };
  const Case cases[] = {
      {"/", "index.html"},
      {"", "index.html"},
      {"/index.html", "index.html"},
      {"/?key=abc", "index.html"},
      {"/index.html#/mitglieder", "index.html"},
      {"/%69ndex.html", "index.html"},
      {"/../index.html", nullptr},
      {"/./index.html", nullptr},
      {"/INDEX.HTML", nullptr},
      {"/etc/passwd", nullptr},
      {"/index.html/", nullptr},
  };
  for (const Case& c : cases) {
    auto asset = shell::find_asset(c.request);
    if (c.found) {
      ASSERT_TRUE(asset) << c.request;
      EXPECT_EQ(asset->path, c.found) << c.request;
      EXPECT_EQ(asset->mime_type, "text/html; charset=utf-8") << c.request;
    } else {
      EXPECT_FALSE(asset) << c.request;
    }
  }
}

// mime_type_for looks only at the extension of the last name, ignoring its case. A dot in a folder
// name, as in assets.v2/README, is no extension, and unknown extensions give
// application/octet-stream.
TEST(EmbeddedAssets, MimeTypesByExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  const Case cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"assets/index-4f2a.css", "text/css; charset=utf-8"},
      {"assets/index-4f2a.js", "text/javascript; charset=utf-8"},
      {"assets/INDEX.JS", "text/javascript; charset=utf-8"},
      {"favicon.svg", "image/svg+xml"},
      {"assets/font.woff2", "font/woff2"},
      {"logo.png", "image/png"},
      {"assets.v2/README", "application/octet-stream"},
      {"datei.unbekannt", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(shell::mime_type_for(c.path), c.type) << c.path;
}

// The window inflates with the recorded size as hint; a wrong hint (an older table, a changed
// file) must still give the whole file, never a cut or padded one.
TEST(EmbeddedAssets, SizeHintChangesNothingButTheAllocation) {
  // The largest file is used, since a wrong hint matters most there.
  const shell::EmbeddedFile* largest = &shell::kEmbeddedFiles[0];
  for (std::size_t i = 0; i < shell::kEmbeddedFileCount; ++i)
    if (shell::kEmbeddedFiles[i].size > largest->size) largest = &shell::kEmbeddedFiles[i];
  auto asset = shell::find_asset(largest->path);
  ASSERT_TRUE(asset);
  std::string plain = shell::gunzip(asset->gzip);
  ASSERT_EQ(plain.size(), largest->size);
  // Hints of zero, one, one byte short, exact, one byte over and three times the size must all
  // give the same bytes.
  for (std::size_t hint : {std::size_t{0}, std::size_t{1}, largest->size - 1, largest->size,
                           largest->size + 1, largest->size * 3}) {
    EXPECT_EQ(shell::gunzip(asset->gzip, hint), plain) << "hint " << hint;
  }
  // Half of the compressed data must still throw with the right size hint, so the hint cannot make
  // up for missing data.
  std::string truncated(asset->gzip.substr(0, asset->gzip.size() / 2));
  EXPECT_THROW(shell::gunzip(truncated, largest->size), std::runtime_error);
}

TEST(EmbeddedAssets, CorruptCompressedDataIsRefused) {
  auto asset = shell::find_asset("/");
  ASSERT_TRUE(asset);
  std::string truncated(asset->gzip.substr(0, asset->gzip.size() / 2));
  // A cut stream and text that is not gzip at all are both refused with std::runtime_error.
  EXPECT_THROW(shell::gunzip(truncated), std::runtime_error);
  EXPECT_THROW(shell::gunzip("kein gzip"), std::runtime_error);
}

}  // namespace
}  // namespace talmora
