// Cover files stay in their folder: ids are checked before they become names,
// and a deletion never reaches outside the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "domain/vault/book_cover.h"

namespace voma {
namespace {
namespace fs = std::filesystem;

// Each test works in a scratch folder named after the process id, so two test processes running at
// once do not share files. SetUp only works out the covers path; the folder itself appears when a
// test writes into it.
class BookCoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("voma_cover_test_" + std::to_string(::getpid()));
    // An earlier process with the same id may have stopped before TearDown, so its leftovers go
    // first.
    fs::remove_all(root);
    fs::create_directories(root);
    covers = root / "docs" / "book_covers";
  }
  void TearDown() override { fs::remove_all(root); }

  // Makes the parent folders first, since an ofstream creates the file but no folder above it.
  static void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  fs::path root;
  fs::path covers;
};

TEST_F(BookCoverTest, SavingCopiesTheImageUnderTheBookIdAndDropsAnOlderJpg) {
  write(root / "pick.png", "image bytes");
  write(covers / "book-ab1cd-p-me.jpg", "old");
  const auto stored = saveBookCover(covers, (root / "pick.png").string(), "book-ab1cd-p-me");
  ASSERT_TRUE(stored);
  // The stored name is the book id with the extension of the picked file, so a .png replacing a
  // .jpg has another name and the old file has to be removed separately.
  EXPECT_EQ(fs::path(*stored), covers / "book-ab1cd-p-me.png");
  EXPECT_EQ(read(*stored), "image bytes");
  EXPECT_FALSE(fs::exists(covers / "book-ab1cd-p-me.jpg"));
  EXPECT_TRUE(fs::exists(root / "pick.png")) << "the source stays";
}

TEST_F(BookCoverTest, IdsThatAreNoWireIdsAndMissingSourcesStoreNothing) {
  write(root / "pick.png", "x");
  for (const std::string& id : std::vector<std::string>{"", "../evil", "a/b", "book x", std::string(65, 'a')}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(bookCoverPath(covers, id));
    EXPECT_FALSE(saveBookCover(covers, (root / "pick.png").string(), id));
  }
  // The id is a good one here, so it is the absent source alone that stops the copy.
  EXPECT_FALSE(saveBookCover(covers, (root / "none.png").string(), "b1"));
  EXPECT_FALSE(saveBookCover(covers, "", "b1"));
  EXPECT_FALSE(fs::exists(root / "evil.png"));
}

TEST_F(BookCoverTest, DeletingRemovesOnlyFilesInTheCoversFolder) {
  write(covers / "b1.png", "cover");
  write(root / "outside.png", "keep");
  write(root / "docs" / "other.png", "keep");
  write(covers / "sub" / "deep.png", "keep");
  // Pairs the path handed to deleteBookCover with the file that must survive it: a full path
  // elsewhere, a step up out of the folder, a file one level deeper, and a bare relative name.
  const struct {
    std::string path;
    fs::path file;
  } kept[] = {
      {(root / "outside.png").string(), root / "outside.png"},
      {(covers / ".." / "other.png").string(), root / "docs" / "other.png"},
      {(covers / "sub" / "deep.png").string(), covers / "sub" / "deep.png"},
      {"other.png", root / "docs" / "other.png"},
  };
  for (const auto& each : kept) {
    SCOPED_TRACE(each.path);
    deleteBookCover(covers, each.path);
    EXPECT_TRUE(fs::exists(each.file));
  }
  deleteBookCover(covers, (covers / "sub").string());
  EXPECT_TRUE(fs::exists(covers / "sub" / "deep.png")) << "a folder is no cover";
  deleteBookCover(covers, (covers / "b1.png").string());
  EXPECT_FALSE(fs::exists(covers / "b1.png"));
  deleteBookCover(covers, (covers / "b1.png").string());  // already gone: nothing happens
  deleteBookCover(covers, "");
}

TEST_F(BookCoverTest, ALinkInTheFolderGoesButNotWhatItPointsTo) {
  write(root / "target.png", "keep");
  fs::create_directories(covers);
  fs::create_symlink(root / "target.png", covers / "b2.png");
  deleteBookCover(covers, (covers / "b2.png").string());
  // symlink_status looks at the link itself. A plain exists follows the link and would also answer
  // false for one left dangling.
  EXPECT_FALSE(fs::exists(fs::symlink_status(covers / "b2.png")));
  EXPECT_EQ(read(root / "target.png"), "keep");
}

}  // namespace
}  // namespace voma
