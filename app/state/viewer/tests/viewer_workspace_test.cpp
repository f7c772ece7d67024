/*
 * Builds workspaces from small made-up documents and fake assets, then reads the resulting folders
 * back from disk. Each fixture test has its own base folder with an assets folder and a root that
 * starts out missing, so the builder has to create it. The tests cover what a finished folder
 * holds for engine and converted formats, when a folder is reused, and what is left after a failed
 * or interrupted build. The last test handles the workspace root on its own, outside the fixture.
 */
#include "state/viewer/viewer_workspace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "domain/common/state_error.h"
#include "domain/viewer/tests/compound_samples.h"
#include "domain/viewer/tests/xls_samples.h"
#include "state/viewer/tests/fake_viewer_assets.h"
#include "state/viewer/viewer_workspace_root.h"

namespace voma {
namespace {
namespace fs = std::filesystem;

// A missing file reads as an empty string, so comparing with expected text also proves that the
// file is there.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, std::string_view text) { tests::writeTextFile(path, text); }

// A slide deck whose only text is the given bytes (an 8-bit text atom).
std::string slideDeck(std::string_view text) {
  using tests::pptRecord;
  // The text record lies inside two nested records, so the extractor has to descend through both
  // to find it.
  return tests::pptFile(pptRecord(0x0F, 1000, pptRecord(0x0F, 1006, pptRecord(0, 4008, text))));
}

class WorkspaceBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name keeps tests that run side by side out of each other's folders; the removal
    // below clears what an aborted run may have left under the same name.
    base_ = fs::temp_directory_path() / ("voma-ws-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    assets_ = base_ / "assets";
    root_ = base_ / "root";
    tests::writeFakeViewerAssets(assets_);
  }
  void TearDown() override { fs::remove_all(base_); }

  // A new builder for each call: whatever a second build reuses, it must have found on disk.
  WorkspaceBuilder builder() const { return WorkspaceBuilder(assets_, root_); }
  std::vector<std::string> rootEntries() const {
    std::vector<std::string> names;
    // The root does not exist until a build gets far enough to create it, and iterating over a
    // missing folder would throw. Hidden names are listed too, so a leftover ".building-" folder
    // makes a test fail.
    if (fs::exists(root_)) {
      for (const auto& entry : fs::directory_iterator(root_)) names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path base_, assets_, root_;
};

TEST_F(WorkspaceBuilderTest, EngineWorkspaceHoldsPageScriptsEngineAndBytes) {
  // The literal has 15 characters; length 16 takes in its closing zero byte, so the test also
  // shows that a NUL survives the way into doc.bin.
  const std::string bytes("PK\x03\x04 docx bytes", 16);
  const ViewerWorkspace workspace = builder().build(bytes, DocumentFormat::docx);
  EXPECT_TRUE(std::regex_match(workspace.directory.filename().string(), std::regex("r12_docx_[0-9a-f]{16}")));
  EXPECT_EQ(workspace.directory.parent_path(), root_);
  EXPECT_EQ(workspace.bytes, bytes);
  // The one page template, with the format's style sheet and its scripts after the engine's.
  EXPECT_EQ(readFile(workspace.directory / "viewer.html"),
            "<meta content=\"" + std::string(kViewerContentPolicy) + "\"><link href=\"page.css\">\n"
            "<script src=\"engine/jszip.min.js\"></script>\n<script src=\"engine/docx-preview.min.js\"></script>\n"
            "<script src=\"docx.js\"></script>\n<body class=\"docx\"></body>");
  EXPECT_EQ(readFile(workspace.directory / "doc.bin"), bytes);
  // The copied text is the asset's own key, which tells which asset ended up at which path.
  EXPECT_EQ(readFile(workspace.directory / "docx.js"), "viewers/docx.js");
  EXPECT_EQ(readFile(workspace.directory / "engine/docx-preview.min.js"), "engines/docx-preview.min.js");
  EXPECT_TRUE(fs::is_regular_file(workspace.directory / "bridge.js"));
  EXPECT_TRUE(fs::is_regular_file(workspace.directory / "fonts/office-fonts.css"));
  // One entry means that the temporary sibling was renamed, not copied and left behind.
  EXPECT_EQ(rootEntries(), std::vector<std::string>{workspace.directory.filename().string()});
}

TEST_F(WorkspaceBuilderTest, SecondBuildOfTheSameDocumentReusesTheFolderWithoutWriting) {
  const ViewerWorkspace first = builder().build("a,b\n1,2\n", DocumentFormat::csv);
  // A mark the second build would overwrite if it wrote anything.
  writeFile(first.directory / "viewer.html", "kept");
  const ViewerWorkspace second = builder().build("a,b\n1,2\n", DocumentFormat::csv);
  EXPECT_EQ(second.directory, first.directory);
  EXPECT_EQ(readFile(second.directory / "viewer.html"), "kept");
}

TEST_F(WorkspaceBuilderTest, SameBytesAsTwoFormatsGetTwoFolders) {
  // As a workbook these bytes cannot be read, which gives an empty page body rather than an error,
  // so both builds succeed.
  const std::string bytes = slideDeck("Same");
  const ViewerWorkspace asDoc = builder().build(bytes, DocumentFormat::doc);
  const ViewerWorkspace asSheet = builder().build(bytes, DocumentFormat::xls);
  EXPECT_NE(asDoc.directory, asSheet.directory);
  // The hash covers the bytes alone and is the same for both, so the format name is what keeps the
  // folders apart.
  EXPECT_EQ(asDoc.directory.filename().string().substr(0, 8), "r12_doc_");
  EXPECT_EQ(asSheet.directory.filename().string().substr(0, 8), "r12_xls_");
}

TEST_F(WorkspaceBuilderTest, ConvertedBodies) {
  struct Row {
    const char* name;
    std::string bytes;
    DocumentFormat format;
    std::string body;
  };
  // The notice that stands in for the body when a converted document yields no text.
  const std::string empty = "<p class=\"empty\">No readable text could be extracted from this document.</p>";
  const Row rows[] = {
      {"slide text is escaped", slideDeck("a < b & c > d"), DocumentFormat::ppt, "<p>a &lt; b &amp; c &gt; d</p>"},
      {"deck without text", tests::pptFile(""), DocumentFormat::ppt, empty},
      {"word file without text", slideDeck("not a word file"), DocumentFormat::doc, empty},
      {"rtf without text", "{\\rtf1}", DocumentFormat::rtf, empty},
      // The body goes in last, so placeholders in a document's text stay text.
      {"rtf naming the placeholder", "{\\rtf1 __CSP__ __KIND__}", DocumentFormat::rtf, "__CSP__ __KIND__"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ViewerWorkspace workspace = builder().build(row.bytes, row.format);
    const std::string page = readFile(workspace.directory / "viewer.html");
    // Everything before the body is the same for each row: the converted formats share one bundle,
    // which has a style sheet and a script but no engine files.
    EXPECT_EQ(page.substr(0, page.find("<body")), "<meta content=\"" + std::string(kViewerContentPolicy) +
                                                      "\"><link href=\"page.css\">\n<script src=\"text.js\"></script>\n");
    EXPECT_NE(page.find(row.body), std::string::npos) << page;
    EXPECT_TRUE(fs::is_regular_file(workspace.directory / "text.js"));
    // The converted text is already in the page, so the document's bytes are not stored beside it.
    EXPECT_FALSE(fs::exists(workspace.directory / "doc.bin"));
  }
}

// The spreadsheet engine reads only the newer format: a legacy workbook's sheets
// are in its page already, as the engine would lay them out.
TEST_F(WorkspaceBuilderTest, LegacyWorkbookArrivesAsTablesInItsPage) {
  using namespace tests::xls;
  // A text cell at row 0, column 0, whose u16(5) is the length of "<b>&t", and a number at row 1,
  // column 1. The used cells lie on a diagonal, so the table must fill both gaps.
  const std::string cells = record(0x0204, cell(0, 0) + u16(5) + compressed("<b>&t")) + record(0x0203, cell(1, 1) + f64(3.5));
  const std::string bytes = workbookFile(workbookStream("", {{"Q<1>", cells}}));
  const ViewerWorkspace workspace = builder().build(bytes, DocumentFormat::xls);
  const std::string page = readFile(workspace.directory / "viewer.html");
  // The second row is two cells wide, so the first is padded with an empty cell to match. Row
  // headers count from 1.
  EXPECT_NE(page.find("<body class=\"xlsx\"><section class=\"sheet\"><h2>Q&lt;1&gt;</h2><table>"
                      "<tr><th>1</th><td>&lt;b&gt;&amp;t</td><td></td></tr><tr><th>2</th><td></td><td>3.5</td></tr>"
                      "</table></section></body>"),
            std::string::npos)
      << page;
  EXPECT_EQ(readFile(workspace.directory / "doc.bin"), bytes);
  // The plain text is neither escaped nor padded: the first row ends after its one cell, and the
  // second begins with a tab for its empty first cell. A blank line closes the sheet.
  EXPECT_EQ(pageTextOf(DocumentFormat::xls, bytes).sheetText, "Q<1>\n<b>&t\n\t3.5\n\n");

  // A workbook that cannot be read leaves the page empty: the page itself says so.
  const ViewerWorkspace unreadable = builder().build(slideDeck("no workbook"), DocumentFormat::xls);
  EXPECT_NE(readFile(unreadable.directory / "viewer.html").find("<body class=\"xlsx\"></body>"), std::string::npos);
}

TEST_F(WorkspaceBuilderTest, PdfHasNoEngine) {
  EXPECT_FALSE(workspaceSupports(DocumentFormat::pdf));
  try {
    // The format is refused before any folder is made, which is why the root is still missing at
    // the end.
    builder().build("%PDF-1.7", DocumentFormat::pdf);
    FAIL() << "no error";
  } catch (const StateError& error) {
    EXPECT_STREQ(error.what(), "No engine for DocumentFormat.pdf");
  }
  EXPECT_TRUE(rootEntries().empty());
}

TEST_F(WorkspaceBuilderTest, FailedBuildLeavesNothingToReuse) {
  // The scripts, the style sheet and the first engine file are copied before this one, so the
  // build fails with a partly filled folder that it has to remove.
  fs::remove(assets_ / "engines/pptx-to-html.js");
  EXPECT_THROW(builder().build("PK slides", DocumentFormat::pptx), std::runtime_error);
  EXPECT_TRUE(rootEntries().empty());
  // Once the asset is back, the same document builds in full.
  writeFile(assets_ / "engines/pptx-to-html.js", "engine");
  // Same bytes and format, hence the same folder name as the failed build: a leftover there would
  // have been in the way.
  const ViewerWorkspace workspace = builder().build("PK slides", DocumentFormat::pptx);
  EXPECT_EQ(readFile(workspace.directory / "engine/pptx-to-html.js"), "engine");
}

TEST_F(WorkspaceBuilderTest, InterruptedBuildIsNotReused) {
  // What an interrupted build leaves: its folder without the page.
  const fs::path half = root_ / workspaceFolderName(DocumentFormat::docx, "PK doc");
  writeFile(half / "doc.bin", "PK doc");
  // The build must remove the half folder first, since a rename cannot replace a folder that still
  // has files in it.
  const ViewerWorkspace workspace = builder().build("PK doc", DocumentFormat::docx);
  EXPECT_TRUE(fs::is_regular_file(workspace.directory / "viewer.html"));
}

TEST(ViewerWorkspaceRootTest, RootLivesInThePrivateFolderAndIsCleared) {
  const fs::path base = fs::temp_directory_path() / "voma-ws-root-test";
  fs::remove_all(base);
  fs::create_directories(base);
  const fs::path root = openViewerWorkspaceRoot(base);
  EXPECT_EQ(root, viewerWorkspaceRoot(base));
  // The mask drops the setuid, setgid and sticky bits, leaving the plain access bits to compare
  // with 0700.
  EXPECT_EQ(fs::status(root.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  // A file inside a subfolder, so that clearing has to remove a whole tree and not just an empty
  // root.
  writeFile(root / "r12_csv_0000000000000000/doc.bin", "secret");
  clearViewerWorkspaces(root);
  EXPECT_FALSE(fs::exists(root));
  clearViewerWorkspaces(root);  // nothing there: no error
  fs::remove_all(base);
}

}  // namespace
}  // namespace voma
