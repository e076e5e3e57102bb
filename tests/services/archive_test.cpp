// Which files the backup archive stores without compressing them again.
#include <gtest/gtest.h>

#include <string>

#include "services/archive/zip_archive.hpp"

using namespace std::string_literals;

namespace talmora::archive {
namespace {

TEST(ZipArchive, AlreadyCompressedFormatsAreKnownByNameOrFirstBytes) {
  const std::string png = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s;
  const std::string zip = "PK\x03\x04\x14\0\0\0"s;
  struct Case {
    const char* name;
    std::string head;
    bool compressed;
  } cases[] = {
      // By name, in any letter case, whatever the content.
      {"receipts/beleg.jpg", "", true},
      {"receipts/BELEG.JPEG", "", true},
      {"receipts/scan.Png", "", true},
      {"documents/protokoll.pdf", "", true},
      {"documents/satzung.odt", "", true},
      {"documents/kasse.ods", "", true},
      {"documents/brief.docx", "", true},
      {"documents/liste.xlsx", "", true},
      {"documents/fotos.zip", "", true},
      {"documents/logo.gif", "", true},
      {"documents/bild.webp", "", true},
      // Names that only look alike.
      {"documents/notiz.txt", "", false},
      {"documents/liste.csv", "", false},
      {"documents/brief.doc", "", false},
      {"documents/pdf", "", false},
      {"documents/x.pdfx", "", false},
      {"documents/jpg.d/notiz", "", false},
      {"documents/archiv.tar.gz", "", true},
      {"documents/archiv.7Z", "", true},
      {"fennick.db", "SQLite format 3", false},
      // By the first bytes, for a name that does not tell.
      {"receipts/scan", "\xFF\xD8\xFF\xE0", true},
      {"receipts/scan", png, true},
      {"receipts/scan", "GIF89a\x01\x00"s, true},
      {"receipts/scan", "GIF87a", true},
      {"receipts/scan", "RIFF\x10\0\0\0WEBPVP8 "s, true},
      {"receipts/scan", "RIFF\x10\0\0\0WAVEfmt "s, false},
      {"receipts/scan", "%PDF-1.7", true},
      {"receipts/scan", zip, true},
      // One byte short of each signature.
      {"receipts/scan", "\xFF\xD8", false},
      {"receipts/scan", png.substr(0, 7), false},
      {"receipts/scan", "GIF89", false},
      {"receipts/scan", "RIFF\x10\0\0\0WEB"s, false},
      {"receipts/scan", "%PDF", false},
      {"receipts/scan", zip.substr(0, 3), false},
      {"receipts/scan", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_compressed_format(c.name, c.head), c.compressed) << c.name << " / " << c.head;
  }
}

}  // namespace
}  // namespace talmora::archive
