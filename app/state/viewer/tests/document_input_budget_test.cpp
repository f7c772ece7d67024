// Documents whose few bytes each make many, prepared the way a page prepares
// them, in a child with its memory and processor time capped: a text file of
// tabs and a legacy workbook whose cells all name one long string.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "domain/viewer/document_preflight.h"
#include "domain/tests/bounded_child.h"
#include "domain/viewer/tests/xls_samples.h"
#include "domain/viewer/xls_workbook.h"
#include "state/viewer/document_preparation.h"
#include "state/viewer/tests/fake_viewer_assets.h"

namespace voma {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tests::xls;

constexpr std::size_t kAllowance = 768u << 20;

class DocumentInputBudgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("voma-budget-test-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    tests::writeFakeViewerAssets(base_ / "assets");
  }
  void TearDown() override { fs::remove_all(base_); }

  // Prepares the document in a bounded child; `check` looks at the outcome there.
  void expectBounded(const std::string& bytes, const std::string& name,
                     const std::function<bool(const Preparation&)>& check) {
    EXPECT_TRUE(tests::runsWithin(kAllowance, 60s, [&] {
      return check(prepareDocument(bytesDocumentSource(bytes, name), base_ / "assets", [&] { return base_ / "root"; }));
    })) << name;
  }

  fs::path base_;
};

bool tooLarge(const Preparation& preparation) {
  const auto* failure = std::get_if<DocumentFailure>(&preparation);
  return failure && failure->code() == "too_large";
}

// A tab is one byte of text, five of RTF and twenty-six of page: the page's
// budget ends it, and the text file is converted once.
TEST_F(DocumentInputBudgetTest, TextFilesOfTabsAreTooLargeToShow) {
  for (const std::size_t size : {std::size_t{8} << 20, std::size_t{kLargestDocumentBytes}}) {
    expectBounded(std::string(size, '\t'), "tabs.txt", tooLarge);
  }
}

// The text is decoded a piece at a time: a character across two pieces stays whole.
TEST_F(DocumentInputBudgetTest, ACharacterAcrossPiecesOfTextStaysWhole) {
  for (const std::size_t before : {std::size_t{65535}, std::size_t{65534}, std::size_t{65533}}) {
    const std::optional<std::string> rtf = plainTextAsRtf(std::string(before, 'a') + "\xe2\x82\xac\xf0\x9f\x98\x80" "b");
    ASSERT_TRUE(rtf);
    EXPECT_TRUE(rtf->ends_with("a\\u8364 \\u-10179 \\u-8704 b}")) << before << ": " << rtf->substr(rtf->size() - 40);
  }
}

// A file is read only as far as shows it is too large.
TEST_F(DocumentInputBudgetTest, AHugeFileIsNotReadWhole) {
  const fs::path huge = base_ / "huge.csv";
  tests::writeTextFile(huge, "a,b\n");
  fs::resize_file(huge, std::uintmax_t{2} << 30);  // sparse: nothing is written
  EXPECT_TRUE(tests::runsWithin(kAllowance, 60s, [&] {
    return tooLarge(prepareDocument(fileDocumentSource(QString::fromStdString(huge.string())), base_ / "assets",
                                    [&] { return base_ / "root"; }));
  }));
}

// Every cell of the grid names one 8,000-character string: the workbook is read
// once, its text bounded, and what fits is shown with the sheet marked.
TEST_F(DocumentInputBudgetTest, AWorkbookOfOneLongStringIsShownInPart) {
  std::string cells;
  for (std::uint32_t i = 0; i < kXlsMostCells; ++i) {
    cells += record(0x00FD, cell(static_cast<std::uint16_t>(i / kXlsMaxColumns), static_cast<std::uint16_t>(i % kXlsMaxColumns)) +
                                u32(0));
  }
  const std::string sst = record(0x00FC, u32(1) + u32(1) + u16(8000) + compressed(std::string(8000, 's')));
  const std::string file = tests::buildCompoundFile({{u"Workbook", workbookStream(sst, {{"S", cells}})}}, 12);
  expectBounded(file, "grid.xls", [](const Preparation& preparation) {
    const auto* prepared = std::get_if<PreparedDocument>(&preparation);
    if (!prepared || !prepared->workspace) return false;
    return prepared->plainText.size() > 0 &&
           static_cast<std::size_t>(prepared->plainText.size()) < kXlsCellTextBudget + 2 * kXlsMostCells;
  });
}

}  // namespace
}  // namespace voma
