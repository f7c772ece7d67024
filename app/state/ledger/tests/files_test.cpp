// Attachment files: vault rows within the size bound, downloads of a cloud book's
// files, and plain copies that stay in this user's private temporary folder.
#include <sys/stat.h>

#include <fstream>

#include "domain/platform/private_temp.h"
#include "state/ledger/book_ledger.h"
#include "state/tests/fresh_temp_folders.h"
#include "state/tests/ledger_fixture.h"

namespace voma::tests {
namespace {

namespace fs = std::filesystem;

// Serves one object for every download and counts the downloads.
class Downloads : public CloudCoordination {
 public:
  // The id is noted before the bytes go back, so fetched also lists a download whose bytes the
  // ledger then refuses, as happens with f-79 below.
  QCoro::Task<std::optional<Bytes>> getObject(Book, std::string fileId) override {
    fetched.push_back(fileId);
    co_return Bytes{'h', 'i'};
  }
  std::vector<std::string> fetched;
};

class AttachTest : public LedgerFixture {
 protected:
  // The folders are built from dir's path, so they are an optional filled here and not a plain
  // member. run keeps the runtime folder that the tests hand to privateTempDir and privateDir().
  void SetUp() override {
    LedgerFixture::SetUp();
    folders.emplace(fs::path(dir.path().toStdString()));
    run = folders->runtime;
  }
  // The base teardown goes first, so the folders are still there while it runs.
  void TearDown() override {
    LedgerFixture::TearDown();
    folders.reset();
  }

  // Reads raw characters, so whitespace survives. A path that cannot be opened gives an empty
  // string, which fails the comparison with the expected text instead of throwing.
  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Opening truncates, so "hi" over "hello" leaves two bytes, and the temporary stream closes at
  // the end of the statement, before the next line reads the file.
  static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  // Stores the text in b1 and hands back the resulting meta, whose new id the expected copy names
  // are built from.
  TxFile saved(const std::string& name, const std::string& text) {
    const auto file = resultOf(state->ledger().saveTxFile("b1", Bytes(text.begin(), text.end()), "text/plain", name));
    EXPECT_TRUE(file);
    return *file;
  }

  // The private folder goes to the runtime folder when there is one.
  fs::path privateDir() const { return privateTempDirPath(run); }

  std::optional<FreshTempFolders> folders;
  fs::path run;
};

TEST_F(AttachTest, TheSizeBoundAndTheName) {
  AppState& s = withBook();
  struct Row {
    const char* what;
    std::size_t bytes;
    std::string name;
    std::optional<std::string> stored;
  };
  // The bound is inclusive: 8 × 1,048,576 = 8,388,608 bytes are stored and one more is refused.
  // Names are trimmed, and one that trims to nothing becomes "file".
  const Row rows[] = {
      {"eight MiB exactly", 8'388'608, " scan.pdf ", "scan.pdf"},
      {"one byte more", 8'388'609, "big.bin", std::nullopt},
      {"no bytes", 0, "empty.txt", std::nullopt},
      {"a blank name", 3, "   ", "file"},
  };
  for (const Row& row : rows) {
    const auto file = resultOf(s.ledger().saveTxFile("b1", Bytes(row.bytes, 7), "application/pdf", row.name));
    // Must be an ASSERT: the lines below read row.stored, which is empty for the refused rows.
    ASSERT_EQ(file.has_value(), row.stored.has_value()) << row.what;
    if (!file) continue;
    EXPECT_EQ(file->name, *row.stored) << row.what;
    EXPECT_EQ(file->size, static_cast<std::int64_t>(row.bytes)) << row.what;
    EXPECT_TRUE(file->id.starts_with("f-")) << row.what;
    const auto back = resultOf(s.ledger().readTxFileBytes("b1", file->id));
    ASSERT_TRUE(back) << row.what;
    EXPECT_EQ(*back, Bytes(row.bytes, 7)) << row.what;
  }
  // One byte is well within the bound, so this refusal can only come from the emptied key cache.
  access().bmkCache().clear();
  EXPECT_FALSE(resultOf(s.ledger().saveTxFile("b1", Bytes{1}, "text/plain", "a"))) << "no key unwrapped, nothing stored";
}

TEST_F(AttachTest, DroppedFilesReadAsNothing) {
  AppState& s = withBook();
  const TxFile a = saved("a.txt", "aaa");
  const TxFile b = saved("b.txt", "bbb");
  // The second meta has no id. It must be passed over without stopping the drop of a or touching
  // b.
  runToEnd(s.ledger().dropTxFiles("b1", {a, TxFile{"", "x", 1, "text/plain"}}));
  EXPECT_FALSE(resultOf(s.ledger().readTxFileBytes("b1", a.id)));
  EXPECT_TRUE(resultOf(s.ledger().readTxFileBytes("b1", b.id)));
}

TEST_F(AttachTest, ACopyIsPrivateNamedSafelyAndReusedOnlyWhenItIsOurs) {
  AppState& s = withBook();
  // The slash and the colon each become an underscore in the copy's name. Left as it is, the slash
  // would point into a subfolder.
  const TxFile file = saved("a/b:c.txt", "hello");
  const auto path = resultOf(s.ledger().materializeTxFile("b1", file));
  ASSERT_TRUE(path);
  EXPECT_EQ(path->parent_path(), privateDir());
  EXPECT_EQ(path->filename().string(), "voma-" + file.id + "-a_b_c.txt");
  EXPECT_EQ(contents(*path), "hello");
  struct stat info {};
  // lstat reports on the path itself and not on a link's target, so the mode checked is that of
  // the copy.
  ASSERT_EQ(lstat(path->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(lstat(privateDir().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  write(*path, "HELLO");  // same length: taken as the copy and reused
  EXPECT_EQ(contents(*resultOf(s.ledger().materializeTxFile("b1", file))), "HELLO");
  write(*path, "hi");  // another length: written again
  EXPECT_EQ(contents(*resultOf(s.ledger().materializeTxFile("b1", file))), "hello");

  // A link of the right length planted at the path is neither reused nor followed.
  const fs::path elsewhere = run / "elsewhere.txt";
  // Five bytes, as many as "hello", so a check of the length alone would take the link for the
  // copy.
  write(elsewhere, "12345");
  fs::remove(*path);
  fs::create_symlink(elsewhere, *path);
  EXPECT_EQ(contents(*resultOf(s.ledger().materializeTxFile("b1", file))), "hello");
  EXPECT_FALSE(fs::is_symlink(*path));
  EXPECT_EQ(contents(elsewhere), "12345");
}

TEST_F(AttachTest, CopyNames) {
  AppState& s = withBook();
  // The full name has 90 + 10 = 100 characters and the copy keeps the last 80, that is 70 x's and
  // the ten digits, so a name's ending survives the cut.
  const std::string longName(90, 'x');
  const TxFile tail = saved(longName + "0123456789", "t");
  EXPECT_EQ(resultOf(s.ledger().materializeTxFile("b1", tail))->filename().string(),
            "voma-" + tail.id + "-" + std::string(70, 'x') + "0123456789");
  TxFile dots = saved("x", "d");
  // Only the meta in hand is renamed, so ".." reaches the naming of the copy without passing
  // through saveTxFile.
  dots.name = "..";
  EXPECT_EQ(resultOf(s.ledger().materializeTxFile("b1", dots))->filename().string(), "voma-" + dots.id + "-file");
  EXPECT_FALSE(resultOf(s.ledger().materializeTxFile("b1", TxFile{"", "a.txt", 1, "text/plain"}))) << "no id, no copy";
}

TEST_F(AttachTest, ACloudFileIsDownloadedOnceAndThenReadLocally) {
  auto downloads = std::make_shared<Downloads>();
  outbox = downloads;
  AppState& s = withBook(BookMode::private_);
  TxExtras extras;
  // This entry is what names f-77 in the book. The reads below pass no meta and give only the id.
  extras.files = {TxFile{"f-77", "note.txt", 2, "text/plain"}};
  asOwner();
  ASSERT_EQ(s.ledger().addTx("a-cny", 1, std::nullopt, Clock::now(), TxType::expense, extras), PostTxResult::posted);
  int announced = 0;
  // The callback runs when a download is needed: once here, and not at the second read, which
  // finds the bytes stored.
  const auto first = resultOf(s.ledger().readTxFileBytes("b1", "f-77", std::nullopt, [&] { ++announced; }));
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (Bytes{'h', 'i'}));
  EXPECT_EQ(announced, 1);
  const auto second = resultOf(s.ledger().readTxFileBytes("b1", "f-77", std::nullopt, [&] { ++announced; }));
  EXPECT_TRUE(second);
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(downloads->fetched, std::vector<std::string>{"f-77"});

  // The given meta is for another id, so the read ends before any download. f-79 has neither meta
  // nor entry: it is downloaded and then refused, which is why it alone joins f-77 in fetched.
  EXPECT_FALSE(resultOf(s.ledger().readTxFileBytes("b1", "f-78", TxFile{"f-other", "x", 1, "text/plain"})));
  EXPECT_FALSE(resultOf(s.ledger().readTxFileBytes("b1", "f-79"))) << "bytes of a file nobody names are not kept";
  EXPECT_EQ(downloads->fetched, (std::vector<std::string>{"f-77", "f-79"})) << "a wrong meta downloads nothing";
}

TEST_F(AttachTest, ReleasingViewedFilesLeavesEverythingElse) {
  AppState& s = withBook();
  const fs::path mine = privateTempDir(run);
  fs::create_directories(mine / "voma-external-1" / "inner");
  write(mine / "voma-external-1" / "inner" / "doc.pdf", "x");
  write(mine / "voma-view-2.png", "x");
  // It shares its prefix with the viewed picture but is a folder, and it stays. The external
  // folder goes with everything inside it.
  fs::create_directories(mine / "voma-view-folder");
  write(mine / "voma-f-1-kept.txt", "x");
  runToEnd(s.ledger().releaseViewedFiles());
  EXPECT_FALSE(fs::exists(mine / "voma-external-1"));
  EXPECT_FALSE(fs::exists(mine / "voma-view-2.png"));
  EXPECT_TRUE(fs::exists(mine / "voma-view-folder"));
  EXPECT_TRUE(fs::exists(mine / "voma-f-1-kept.txt"));
}

TEST_F(AttachTest, AWipedBookTakesOnlyItsOwnCopies) {
  AppState& s = withBook();
  const fs::path mine = privateTempDir(run);
  Tx tx;
  tx.id = "tx-1";
  tx.bookId = "b1";
  // The ids to delete come from the book's entries. The copy of f-1 starts with "voma-f-1-", whose
  // closing hyphen keeps "voma-f-12-" out, while an empty id would give "voma--" and so match the
  // third file below.
  tx.files = {TxFile{"f-1", "a.txt", 1, "text/plain"}, TxFile{"", "b.txt", 1, "text/plain"}};
  s.transactions = {tx};
  write(mine / "voma-f-1-a.txt", "x");
  write(mine / "voma-f-12-other.txt", "x");
  write(mine / "voma--b.txt", "x");
  runToEnd(s.ledger().deleteOpenedFiles("b1"));
  EXPECT_FALSE(fs::exists(mine / "voma-f-1-a.txt"));
  EXPECT_TRUE(fs::exists(mine / "voma-f-12-other.txt")) << "f-1 is not f-12";
  EXPECT_TRUE(fs::exists(mine / "voma--b.txt")) << "an empty id matches nothing";
}

}  // namespace
}  // namespace voma::tests
