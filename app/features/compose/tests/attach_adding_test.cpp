/*
 * Checks how picked files join an editor's attachments: the limits on count and size, the names
 * and types they get, and what happens when the editor closes midway. Most cases pass a fitter
 * that changes nothing, so that only the adding rules are at work; the last test uses the real one
 * on a picture on disk. Each call is a coroutine that resultOf runs to its end.
 */
#include "features/compose/attach_adding.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <filesystem>

#include "domain/attach/attach_kind.h"
#include "domain/common/file_work_pool.h"
#include "features/book/tests/gui_state_fixture.h"
#include "state/tests/run_to_end.h"

namespace voma {
namespace {

using tests::resultOf;

// Fitting resumes through the event loop, which needs the program's application.
class AttachAddingTest : public tests::GuiStateFixture {};

// Stands for attachments already present. Only their number matters to the tests here.
std::vector<ComposeFile> filesOfCount(int count) {
  std::vector<ComposeFile> files;
  for (int i = 0; i < count; ++i) files.push_back({"f" + std::to_string(i) + ".pdf", 10, "application/pdf", "id", {}});
  return files;
}

// Hands each candidate back unchanged, so the made-up paths in the tables need no file behind
// them.
AttachFitter keepAsPicked() {
  return [](AttachCandidate candidate) -> QCoro::Task<AttachCandidate> { co_return candidate; };
}

TEST_F(AttachAddingTest, StopsAtNineAndSkipsTooLargeFiles) {
  // With 8 present, one of three picks fits and the notice is "full". A file that is too large or
  // empty is skipped with its notice, and the valid one after it is still added; exactly
  // kAttachMaxBytes is accepted.
  const struct {
    const char* what;
    int present;
    std::vector<AttachCandidate> picked;
    std::size_t resultCount;
    AttachNotice notice;
  } rows[] = {
      {"8 present, 3 chosen", 8, {{"a.pdf", "/a.pdf", 1}, {"b.pdf", "/b.pdf", 1}, {"c.pdf", "/c.pdf", 1}}, 9,
       AttachNotice::full},
      {"9 MiB pdf", 0, {{"big.pdf", "/big.pdf", 9LL * 1024 * 1024}, {"ok.pdf", "/ok.pdf", kAttachMaxBytes}}, 1,
       AttachNotice::tooLarge},
      {"empty file", 0, {{"blank.pdf", "/blank.pdf", 0}, {"ok.pdf", "/ok.pdf", 1}}, 1, AttachNotice::empty},
      {"all fit", 2, {{"  ", "/blank", 3}, {"x.txt", "/x.txt", 4}}, 4, AttachNotice::none},
  };
  for (const auto& row : rows) {
    const AttachAddResult result =
        resultOf(addAttachCandidates(filesOfCount(row.present), row.picked, keepAsPicked(), [] { return true; }));
    EXPECT_EQ(result.files.size(), row.resultCount) << row.what;
    EXPECT_EQ(result.notice, row.notice) << row.what;
  }
  // A name of blanks becomes "file", and the type is found from the extension whatever its case,
  // while the path keeps its spelling.
  const AttachAddResult blank =
      resultOf(addAttachCandidates({}, {{"  ", "/blank", 3}, {"x.TXT", "/x.TXT", 4}}, keepAsPicked(), [] { return true; }));
  EXPECT_EQ(blank.files[0].name, "file");
  EXPECT_EQ(blank.files[1].mime, "text/plain");
  EXPECT_EQ(blank.files[1].localPath, "/x.TXT");
}

TEST_F(AttachAddingTest, ClosedEditorAddsNothingMore) {
  int fitted = 0;
  const AttachFitter counting = [&fitted](AttachCandidate candidate) -> QCoro::Task<AttachCandidate> {
    ++fitted;
    co_return candidate;
  };
  // The check still holds after the first fitting (1 < 2), so that file is added. After the second
  // it fails, so the file is dropped although it was fitted, and no notice is given.
  const AttachAddResult result = resultOf(
      addAttachCandidates({}, {{"a.pdf", "/a", 1}, {"b.pdf", "/b", 1}}, counting, [&fitted] { return fitted < 2; }));
  EXPECT_EQ(result.files.size(), 1u);
  EXPECT_EQ(result.notice, AttachNotice::none);
}

TEST_F(AttachAddingTest, PickedPngIsAddedAsItsFittedCopy) {
  QTemporaryDir dir;
  const QString path = dir.filePath("IMG_7.png");
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(Qt::yellow);
  ASSERT_TRUE(picture.save(path, "PNG"));
  const AttachCandidate picked{"IMG_7.png", path, QFile(path).size()};

  // The fitter holds the pool by reference, so the pool must outlive every call made through it.
  FileWorkPool files;
  const AttachFitter fit = [&files](AttachCandidate candidate) { return fitPickedFile(files.pool(), candidate); };
  const AttachAddResult result = resultOf(addAttachCandidates({}, {picked}, fit, [] { return true; }));
  ASSERT_EQ(result.files.size(), 1u);
  const ComposeFile& added = result.files[0];
  // Fitting turned the PNG into a JPEG, so the name, type, path and size must all describe the
  // copy and no longer the picked file.
  EXPECT_EQ(added.name, "IMG_7.jpg");
  EXPECT_EQ(added.mime, "image/jpeg");
  EXPECT_TRUE(isFitCopy(added.localPath)) << added.localPath;
  EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(added.localPath)), added.size);
  // The result lists the copies that fitting made, apart from the files themselves. Nothing in the
  // test's fixture directory covers this one, so the test removes it itself.
  ASSERT_EQ(result.fitCopies, std::vector<std::string>{added.localPath});
  std::filesystem::remove(added.localPath);

  // An unreadable picture ends the addition with a failure.
  EXPECT_ANY_THROW(resultOf(
      addAttachCandidates({}, {{"gone.jpg", dir.filePath("gone.jpg"), 10}}, fit, [] { return true; })));
}

}  // namespace
}  // namespace voma
