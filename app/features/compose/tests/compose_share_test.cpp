// Files handed in from outside while the entry sheet is open: taking them up to
// the attachment limit, the smaller copy of a picture, leaving with them (kept
// for later or removed), and letting them go when the sheet closes.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "features/compose/compose_sheet.h"
#include "features/compose/share_targets.h"
#include "features/shell/dropped_files.h"
#include "features/shell/tests/real_window_fixture.h"
#include "state/tests/ledger_fixture.h"

namespace voma::tests {
namespace {

class ComposeShareTest : public RealWindowFixture<LedgerFixture> {
 protected:
  void SetUp() override {
    RealWindowFixture<LedgerFixture>::SetUp();
    ShareTargets& targets = ShareTargets::instance();
    targets.notify = [this] { ++notified; };
    targets.release = [this](std::vector<std::string> paths) { released = std::move(paths); };
    targets.keepForLater = [this](std::vector<SharedFile> items, std::string bookId) -> QCoro::Task<> {
      if (keepFails) throw std::runtime_error("Incoming queue unavailable");
      kept.emplace_back(std::move(items), std::move(bookId));
      co_return;
    };
  }
  void TearDown() override {
    ShareTargets::instance() = ShareTargets{};
    RealWindowFixture<LedgerFixture>::TearDown();
  }

  std::unique_ptr<ComposeSheet> openSheet() {
    if (!state) {
      withBook();
      asOwner();
      Category food;
      food.id = "c-food";
      food.bookId = "b1";
      state->categories = {food};
    }
    AppState& s = *state;
    auto sheet = std::make_unique<ComposeSheet>();
    sheet->setState(&s);
    QObject::connect(sheet.get(), &ComposeSheet::notice,
                     [this](const QString& text, const QString&, int) { notices.push_back(text.toStdString()); });
    sheet->open();
    return sheet;
  }

  SharedFile file(const QString& name, const QByteArray& bytes = "data") {
    const QString path = dir.filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return {name.toStdString(), path.toStdString(), bytes.size(), "queue/" + name.toStdString()};
  }

  std::vector<SharedFile> files(int count) {
    std::vector<SharedFile> items;
    for (int i = 0; i < count; ++i) items.push_back(file(QStringLiteral("f%1.txt").arg(i)));
    return items;
  }

  QTemporaryDir dir;
  int notified = 0;
  std::vector<std::string> released;
  std::vector<std::pair<std::vector<SharedFile>, std::string>> kept;
  bool keepFails = false;
  std::vector<std::string> notices;
};

TEST_F(ComposeShareTest, TenFilesTakeNineAndTheTenthStaysQueued) {
  auto sheet = openSheet();
  const std::vector<SharedFile> ten = files(10);
  const std::set<std::string> taken = sheet->acceptShare(ten);
  EXPECT_EQ(taken.size(), 9u);
  EXPECT_FALSE(taken.contains(ten.back().ackKey()));
  EXPECT_EQ(sheet->fileNames().size(), 9);
  EXPECT_EQ(notices, std::vector<std::string>{"Up to 9"});
  EXPECT_EQ(sheet->acceptShare({ten.back()}), std::set<std::string>{}) << "still full";
}

TEST_F(ComposeShareTest, APieceWithoutASourceIsAcknowledgedByItsPath) {
  auto sheet = openSheet();
  SharedFile dropped = file("a.pdf");
  dropped.source.reset();
  EXPECT_EQ(sheet->acceptShare({dropped}), std::set<std::string>{dropped.path});
}

TEST_F(ComposeShareTest, NothingIsTakenForAnotherBookOrBeforeTheSheetKnowsItsBook) {
  AppState& s = withBook();
  asOwner();
  ComposeSheet early;
  early.setState(&s);
  EXPECT_TRUE(early.acceptShare(files(1)).empty()) << "before the sheet opened";
  early.open();
  s.currentBookId = "b2";
  EXPECT_TRUE(early.acceptShare(files(1)).empty()) << "another book is shown";
  s.currentBookId = "b1";
  EXPECT_EQ(early.acceptShare(files(1)).size(), 1u);
}

TEST_F(ComposeShareTest, LeavingKeepsTheFilesForLaterOrRemovesThemOrStays) {
  struct Case {
    const char* answer;
    bool keepFails;
    bool settled;
    std::size_t keptBatches;
    const char* notice;
  };
  const Case cases[] = {
      {"keep", false, true, 1, ""},
      {"discard", false, true, 0, ""},
      {"", false, false, 0, ""},  // the dialog was dismissed
      {"keep", true, false, 0, "Could not receive attachments. Retry; source files are kept."},
  };
  for (const Case& c : cases) {
    kept.clear();
    notices.clear();
    keepFails = c.keepFails;
    auto sheet = openSheet();
    const std::vector<SharedFile> two = files(2);
    sheet->acceptShare(two);
    ASSERT_TRUE(sheet->holdsSharedFiles());
    QSignalSpy settled(sheet.get(), &ComposeSheet::leaveSettled);
    EXPECT_EQ(resultOf(sheet->settleShared(QString::fromLatin1(c.answer))), c.settled) << c.answer;
    EXPECT_EQ(settled.count(), c.settled ? 1 : 0) << c.answer;
    EXPECT_EQ(sheet->holdsSharedFiles(), !c.settled) << c.answer;
    ASSERT_EQ(kept.size(), c.keptBatches) << c.answer;
    if (c.keptBatches) {
      EXPECT_EQ(kept[0].first, two);
      EXPECT_EQ(kept[0].second, "b1");
    }
    EXPECT_EQ(notices.empty() ? "" : notices.back(), c.notice) << c.answer;
    EXPECT_EQ(sheet->fileNames().size(), 2) << "the files stay attached while the sheet is open";
  }
}

TEST_F(ComposeShareTest, ASavedEntryLetsTheSheetCloseWithoutAsking) {
  auto sheet = openSheet();
  sheet->acceptShare(files(1));
  sheet->setAmountExpr("5");
  ASSERT_TRUE(resultOf(sheet->commit(false))) << (notices.empty() ? "" : notices.back());
  EXPECT_FALSE(sheet->holdsSharedFiles());
  EXPECT_EQ(state->transactions.at(0).files.size(), 1u);
}

TEST_F(ComposeShareTest, ClosingReleasesEveryTakenPathAndFreesTheSlot) {
  auto sheet = openSheet();
  EXPECT_EQ(ShareTargets::instance().composeSink, sheet.get());
  const std::vector<SharedFile> two = files(2);
  sheet->acceptShare(two);
  sheet->removeFile(0);
  const int before = notified;
  sheet->close();
  EXPECT_EQ(released, (std::vector<std::string>{two[0].path, two[1].path})) << "removed ones too";
  EXPECT_EQ(ShareTargets::instance().composeSink, nullptr);
  EXPECT_EQ(notified, before + 1) << "the intake looks at its queue again";
}

TEST_F(ComposeShareTest, AnOlderSheetClosingLeavesANewerSheetRegistered) {
  auto older = openSheet();
  ComposeSheet newer;
  newer.setState(state.get());
  older->close();
  EXPECT_EQ(ShareTargets::instance().composeSink, &newer);
}

TEST_F(ComposeShareTest, ATakenPictureIsSwappedForItsSmallerCopyInPlace) {
  auto sheet = openSheet();
  QImage noise(1200, 900, QImage::Format_RGB32);
  QRandomGenerator random(7);
  for (int y = 0; y < noise.height(); ++y) {
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, random.generate());
  }
  const QString photoPath = dir.filePath("photo.png");
  ASSERT_TRUE(noise.save(photoPath));
  QFile photoFile(photoPath);
  SharedFile photo{"photo.png", photoPath.toStdString(), photoFile.size(), std::nullopt};
  sheet->acceptShare({file("before.txt"), photo, file("after.txt")});
  QDeadlineTimer until(10000);
  while (!until.hasExpired() && sheet->fileNames().at(1) == "photo.png") settle(20);
  EXPECT_EQ(sheet->fileNames(), QStringList({"before.txt", "photo.jpg", "after.txt"}));
  EXPECT_TRUE(sheet->sharedPaths().contains(photo.path)) << "the path as taken stays recorded";
  sheet->close();
  EXPECT_TRUE(QDir::temp().entryList({"voma-share-*"}).isEmpty()) << "our copies go when the sheet closes";
}

TEST_F(ComposeShareTest, DroppedFilesWaitForTheOpenSheetOfTheirBook) {
  DroppedFiles intake;
  auto sheet = openSheet();
  QList<QUrl> urls;
  for (const SharedFile& item : files(10)) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(item.path)));
  urls.push_back(QUrl::fromLocalFile(dir.path()));  // a folder is left out
  intake.drop(urls);
  EXPECT_EQ(sheet->fileNames().size(), 9);
  EXPECT_EQ(intake.waiting(), 1);
  // Kept for another book: not offered to this sheet.
  intake.add({file("other.txt")}, "b2");
  sheet->removeFile(0);
  intake.offer();
  EXPECT_EQ(sheet->fileNames().size(), 9) << "the one left of the drop, not b2's file";
  EXPECT_EQ(intake.waiting(), 1);
}

}  // namespace
}  // namespace voma::tests
