// The words of Word documents and slide decks, for a window without the page:
// paragraphs, breaks and entities as written, slides in their numbered order,
// and no more text than the limit however much the package holds.
#include "state/viewer/office_text.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QString>

#include <map>
#include <string>

namespace voma {
namespace {

// A package of the given parts, as its bytes.
std::string package(const std::map<std::string, std::string>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  // zip_close releases the archive's hold on the buffer. This extra reference keeps it alive to be
  // read back, and zip_source_free below gives it up.
  zip_source_keep(target);
  for (const auto& [name, text] : parts) {
    // The final 0 leaves the text with its owner. libzip reads it as late as zip_close, so the
    // loop must bind to the map's own strings and not to copies that end with each round.
    zip_source_t* part = zip_source_buffer(archive, text.data(), text.size(), 0);
    zip_file_add(archive, name.c_str(), part, ZIP_FL_ENC_UTF_8);
  }
  zip_close(archive);
  std::string bytes;
  if (zip_source_open(target) == 0) {
    zip_source_seek(target, 0, SEEK_END);
    bytes.resize(static_cast<std::size_t>(zip_source_tell(target)));
    zip_source_seek(target, 0, SEEK_SET);
    zip_source_read(target, bytes.data(), bytes.size());
    zip_source_close(target);
  }
  zip_source_free(target);
  zip_error_fini(&error);
  return bytes;
}

std::string wordDocument(const std::string& body) {
  return package({{"word/document.xml",
                   R"(<?xml version="1.0"?><w:document xmlns:w="x"><w:body>)" + body + "</w:body></w:document>"}});
}

TEST(OfficeTextTest, WordParagraphsBreaksAndEntities) {
  const std::string docx = wordDocument(
      R"(<w:p><w:pPr><w:tabs/></w:pPr><w:r><w:t>Tea &amp; cake</w:t></w:r><w:r><w:tab/><w:t xml:space="preserve"> 3&lt;4</w:t></w:r></w:p>)"
      R"(<w:p><w:r><w:t>&#x4E2D;&#25991;</w:t><w:br/><w:t>next line</w:t></w:r></w:p><w:p><w:r><w:t/></w:r></w:p>)");
  // The w:tabs in the paragraph's properties is a setting and gives no tab, unlike the w:tab in a
  // run. The character references are 中 in hexadecimal and 文 in decimal, and the empty last
  // paragraph still adds its newline.
  EXPECT_EQ(officeText(docx, DocumentFormat::docx), "Tea & cake\t 3<4\n\u4e2d\u6587\nnext line\n\n");
}

TEST(OfficeTextTest, SlidesInTheirNumberedOrder) {
  const auto slide = [](const std::string& words) {
    return R"(<p:sld xmlns:a="a" xmlns:p="p"><p:txBody><a:p><a:r><a:t>)" + words + "</a:t></a:r></a:p></p:txBody></p:sld>";
  };
  // The map stores slide10 before slide2, so neither archive order nor name order gives the
  // expected result. The .rels part is not a slide and adds no text.
  const std::string pptx = package({{"ppt/slides/slide10.xml", slide("Tenth")},
                                    {"ppt/slides/slide2.xml", slide("Second")},
                                    {"ppt/slides/slide1.xml", slide("First")},
                                    {"ppt/slides/_rels/slide1.xml.rels", "<Relationships/>"}});
  EXPECT_EQ(officeText(pptx, DocumentFormat::pptx), "First\n\nSecond\n\nTenth\n");
}

TEST(OfficeTextTest, TextStopsAtTheLimit) {
  std::string body;
  const std::string paragraph = "<w:p><w:r><w:t>" + std::string(1000, 'x') + "\xc3\xa9</w:t></w:r></w:p>";
  // Each paragraph yields 1003 bytes: 1000 letters, two for é and a newline. 4294 of them make
  // 4306882, above the limit of 4194304.
  for (std::size_t i = 0; i < kOfficeTextLimit / 1000 + 100; ++i) body += paragraph;
  const std::string text = officeText(wordDocument(body), DocumentFormat::docx);
  EXPECT_LE(text.size(), kOfficeTextLimit);
  EXPECT_GT(text.size(), kOfficeTextLimit - 2000);
  const QByteArray utf8(text.data(), static_cast<qsizetype>(text.size()));
  // Half a character would decode to U+FFFD and come back as different bytes.
  EXPECT_EQ(QString::fromUtf8(utf8).toUtf8(), utf8) << "not cut inside a character";
}

TEST(OfficeTextTest, WhatIsNotAReadablePackageGivesNothing) {
  EXPECT_EQ(officeText("not a zip", DocumentFormat::docx), "");
  EXPECT_EQ(officeText(package({{"other.xml", "<x/>"}}), DocumentFormat::docx), "");
  // The package is a readable Word document; the format passed in decides, not the content.
  EXPECT_EQ(officeText(wordDocument("<w:p><w:r><w:t>x</w:t></w:r></w:p>"), DocumentFormat::pdf), "");
}

}  // namespace
}  // namespace voma
