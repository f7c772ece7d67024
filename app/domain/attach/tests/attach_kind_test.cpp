/*
 * Checks the attachment rules with tables of names and MIME types, choosing rows where the two
 * disagree or where one of them says nothing. Upper-case input appears in each table, since case
 * must not matter.
 */
#include "domain/attach/attach_kind.h"

#include <gtest/gtest.h>

namespace voma {
namespace {

TEST(AttachKindTest, MimeByExtension) {
  // Only the text after the last dot counts, so "a.tar.pdf" is a PDF, while a missing, empty or
  // unknown extension falls back to the generic type.
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"IMG_1.JPG", "image/jpeg"},
      {"photo.HEIF", "image/heic"},
      {"scan.heic", "image/heic"},
      {"book.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"a.tar.pdf", "application/pdf"},
      {"README", "application/octet-stream"},
      {"trailing.", "application/octet-stream"},
      {"x.exe", "application/octet-stream"},
  };
  for (const auto& [name, mime] : rows) EXPECT_EQ(mimeOfName(name), mime) << name;
}

TEST(AttachKindTest, KindFirstMatchingRuleWins) {
  // Either source is enough alone: "blob" is an image by its type, "x.HEIF" by its extension
  // despite the generic type.
  const struct {
    std::string_view mime;
    std::string_view name;
    AttachKind kind;
  } rows[] = {
      {"application/pdf", "report.xlsx", AttachKind::pdf},  // the MIME type is asked before the sheet extensions
      {"text/plain", "notes", AttachKind::other},            // plain text counts only by its extension
      {"application/octet-stream", "NOTES.TXT", AttachKind::sheet},
      {"IMAGE/PNG", "blob", AttachKind::image},
      {"application/octet-stream", "x.HEIF", AttachKind::image},
      {"application/vnd.ms-excel", "data", AttachKind::sheet},
      {"application/msword", "letter", AttachKind::doc},
      {"application/octet-stream", "letter.DOCX", AttachKind::doc},
      {"application/octet-stream", "setup.exe", AttachKind::other},
  };
  for (const auto& row : rows) EXPECT_EQ(attachKindOf(row.mime, row.name), row.kind) << row.mime << " " << row.name;
  // Both names have the same kind, so the glyphs can differ only through the name.
  EXPECT_NE(attachIconOf(AttachKind::doc, "a.docx"), attachIconOf(AttachKind::doc, "a.doc"));
}

TEST(AttachKindTest, OnlyAttachableKindsOpenExternally) {
  // ".desktop" is all extension and "dot." has an empty one; neither is in the list of attachable
  // extensions, so both are refused.
  const std::pair<std::string_view, bool> rows[] = {
      {"receipt.pdf", true},   {"Sheet.XLSX", true},     {"photo.heic", true},  {"notes.txt", true},
      {"x.exe", false},        {"app.desktop", false},   {"run.sh", false},     {"invoice.pdf.exe", false},
      {"noext", false},        {"dot.", false},          {".desktop", false},   {"page.html", false},
  };
  for (const auto& [name, allowed] : rows) EXPECT_EQ(mayOpenExternally(name), allowed) << name;
}

}  // namespace
}  // namespace voma
