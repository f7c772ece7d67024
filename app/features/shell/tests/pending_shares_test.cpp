// The pending-attachments dialog's working set over a real queue in a temporary
// folder: choosing at most nine, discarding through the queue (a file discarded is
// gone even if the dialog then closes), and a failed discard leaving everything
// as it was.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "features/shell/pending_shares.h"
#include "state/incoming/share_queue.h"
#include "state/tests/run_to_end.h"
#include "tests/event_pump.h"

namespace voma {
namespace {

namespace fs = std::filesystem;
using tests::runToEnd;

// A real ShareQueue and the PendingShares object shown over it are driven together, and each
// outcome is checked in three places: the dialog's rows, the queue's batches and the files on
// disk. queueBatches makes the source files, hands them to the queue and then shows the result in
// the dialog. Discards finish on a worker, so a test must pump events before it reads their
// outcome. The queue's rename hook lets a test hold a save back or make it fail.
class PendingSharesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static because QGuiApplication keeps references to argc and argv for its whole life, which
    // here lasts until the program ends.
    static int argc = 1;
    static char name[] = "pending_shares_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
  }

  void SetUp() override { runToEnd(queue.load()); }

  // One batch per entry of `sizes`, each with that many files.
  void queueBatches(std::initializer_list<int> sizes) {
    for (const int size : sizes) {
      std::vector<std::string> sources;
      for (int i = 0; i < size; ++i) {
        // The number runs on across calls: the three rows of the discard test make f0 to f2, f3 to
        // f5 and f6 to f8.
        const fs::path source = fs::path(inbox.path().toStdString()) / ("f" + std::to_string(made++) + ".pdf");
        // The stream is a temporary, so the file is written and closed before the queue is given
        // its path.
        std::ofstream(source) << "pdf";
        sources.push_back(source.string());
      }
      runToEnd(queue.receive(sources, std::string("b1"), false));
    }
    shares.show(queue.items(), &queue);
  }
  static void settle() {
    const QDeadlineTimer until(200);
    while (!until.hasExpired()) pumpEvents();
  }
  QStringList queuedPaths() const {
    QStringList all;
    for (const ShareQueue::Batch& batch : queue.items()) {
      for (const std::string& path : batch->paths) all.push_back(QString::fromStdString(path));
    }
    return all;
  }
  // Each row's first-of-batch mark, in order.
  std::vector<bool> dividers() const {
    std::vector<bool> marks;
    for (const QVariant& row : shares.rows()) marks.push_back(row.toMap().value("first").toBool());
    return marks;
  }

  int made = 0;  // every source is new: the queue takes a known one only once
  QTemporaryDir inbox;
  QTemporaryDir folder;
  // Built from folder's path, so folder must be declared above it. shares is given a pointer to
  // this queue and comes after it, so it is destroyed first.
  ShareQueue queue{fs::path(folder.path().toStdString())};
  PendingShares shares;
};

TEST_F(PendingSharesTest, AtMostNineAreChosenAndUnchoosingOneClearsTheLimit) {
  queueBatches({4, 6});
  const QStringList paths = shares.paths();
  ASSERT_EQ(paths.size(), 10);
  // The first nine toggles choose a file each; the tenth is refused and sets the error.
  for (const QString& path : paths) shares.toggle(path);
  EXPECT_EQ(shares.selectedCount(), 9);
  EXPECT_EQ(shares.error(), "limit");
  EXPECT_FALSE(shares.rows().last().toMap().value("selected").toBool()) << "the tenth stays unchosen";
  shares.toggle(paths[0]);
  EXPECT_EQ(shares.selectedCount(), 8);
  EXPECT_EQ(shares.error(), "");
}

TEST_F(PendingSharesTest, DiscardingGoesThroughTheQueueAndTheLastFileClosesTheDialog) {
  // Each row starts from batches of one and two files, marked false, true, false: the top row
  // never carries a mark. Discarding position 2 leaves false, true; discarding position 0 moves
  // the second batch to the top, so its mark goes and false, false remains.
  const struct {
    const char* what;
    std::vector<int> discard;  // row positions
    int rowsLeft;
    std::vector<bool> dividers;
    bool emptied;
  } rows[] = {
      {"one file of the second batch", {2}, 2, {false, true}, false},
      {"the whole first batch: the divider goes with it", {0}, 2, {false, false}, false},
      {"every file", {0, 1, 2}, 0, {}, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (const ShareQueue::Batch& batch : queue.items()) runToEnd(queue.discard(batch));
    queueBatches({1, 2});
    ASSERT_EQ(dividers(), (std::vector<bool>{false, true, false}));
    // Made after the refill, so it counts only the signals of this row's discard.
    QSignalSpy emptied(&shares, &PendingShares::emptied);
    QStringList chosen;
    for (const int at : row.discard) chosen.push_back(shares.paths()[at]);
    shares.toggle(chosen.first());
    // The save is held on its worker, so the toggle surely comes while the discard runs.
    QSemaphore gate;
    queue.file().rename = [&gate](const fs::path& from, const fs::path& to) {
      gate.acquire();
      // The permit is given back at once, so one release by the test lets through every rename of
      // this discard.
      gate.release();
      fs::rename(from, to);
    };
    shares.discard(chosen);
    EXPECT_TRUE(shares.busy());
    // Must be ignored while busy. In the second row this last file survives the discard, so a
    // toggle let through would leave one file selected instead of none.
    shares.toggle(shares.paths().last());
    gate.release();
    // The limit turns a discard that never ends into a failed check on busy() instead of a hanging
    // test.
    const QDeadlineTimer until(5000);
    while (shares.busy() && !until.hasExpired()) pumpEvents();
    // The held hook refers to this row's semaphore, so it is replaced before the semaphore goes
    // out of scope.
    queue.file().rename = [](const fs::path& from, const fs::path& to) { fs::rename(from, to); };
    EXPECT_FALSE(shares.busy());
    EXPECT_EQ(shares.selectedCount(), 0) << "a discarded file leaves the selection; nothing is chosen while busy";
    EXPECT_EQ(shares.rows().size(), row.rowsLeft);
    EXPECT_EQ(dividers(), row.dividers);
    EXPECT_EQ(queuedPaths(), shares.paths()) << "the queue forgot them too";
    for (const QString& path : chosen) EXPECT_FALSE(fs::exists(path.toStdString()));
    EXPECT_EQ(emptied.count(), row.emptied ? 1 : 0);
  }
}

TEST_F(PendingSharesTest, AFailedDiscardKeepsRowsSelectionAndFiles) {
  queueBatches({3});
  const QStringList paths = shares.paths();
  shares.toggle(paths[1]);
  queue.file().rename = [](const fs::path&, const fs::path&) { throw std::runtime_error("disk full"); };
  shares.discardAll();
  settle();
  EXPECT_EQ(shares.error(), "failed");
  EXPECT_EQ(shares.paths(), paths);
  // All three files were to go but only one was chosen; the count shows that the selection is
  // neither cleared nor widened to the whole list.
  EXPECT_EQ(shares.selectedCount(), 1);
  EXPECT_EQ(queuedPaths(), paths);
  for (const QString& path : paths) EXPECT_TRUE(fs::exists(path.toStdString()));
}

}  // namespace
}  // namespace voma
