// The incoming-file queue on a real file system in a temporary folder: what it
// copies and remembers, what "pending.json" keeps across a restart (and a kill),
// and that a change whose save fails leaves the queue as it was.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <csignal>
#include <thread>
#include <chrono>
#include <fstream>
#include <sstream>

#include "domain/common/state_error.h"
#include "state/incoming/share_queue.h"
#include "state/tests/run_to_end.h"
#include "state/tests/state_test_app.h"

namespace voma {
namespace {

namespace fs = std::filesystem;
using tests::resultOf;
using tests::runToEnd;

// A file that cannot be opened reads as empty text, so a comparison with expected content fails
// instead of throwing.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Gives each test its own temporary folder with an inbox for the sources and a separate queue
// folder beside it. A restart is played by making a second queue over the same folder.
class ShareQueueTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tests::ensureStateTestApp();
  }

  fs::path root() const { return fs::path(dir.path().toStdString()); }
  fs::path queueFolder() const { return root() / "incoming-shares"; }
  // A file waiting in the host's inbox.
  std::string inboxFile(const std::string& name, const std::string& content = "data") const {
    fs::create_directories(root() / "inbox");
    const fs::path path = root() / "inbox" / name;
    writeText(path, content);
    return path.string();
  }
  // Each call builds a new queue from what is on disk, so calling it beside a live queue shows
  // what was really saved.
  std::unique_ptr<ShareQueue> loadedQueue() const {
    auto queue = std::make_unique<ShareQueue>(queueFolder());
    runToEnd(queue->load());
    return queue;
  }
  // A save that cannot write its next file, as on a full disk.
  void breakSaving() const { fs::create_directories(queueFolder() / "pending.json.next" / "blocked"); }
  // Clears the folder that stood in the next file's place. It had a child inside, so a plain
  // remove could not clear it away, and remove_all is needed here.
  void mendSaving() const { fs::remove_all(queueFolder() / "pending.json.next"); }

  QTemporaryDir dir;
};

TEST_F(ShareQueueTest, ReceivedFilesComeBackAfterARestart) {
  const std::string a = inboxFile("1734567890123-1-a.pdf", "pdf");
  const std::string b = inboxFile("b.jpg", "jpg");
  {
    // This queue is destroyed at the end of the block, so everything checked afterwards comes from
    // the folder.
    auto queue = loadedQueue();
    const auto taken = resultOf(queue->receive({a, b}, std::string("b1"), false, {{b, "Receipt.jpg"}}));
    EXPECT_EQ(taken, (std::vector<std::string>{a, b}));
  }
  auto again = loadedQueue();
  ASSERT_EQ(again->items().size(), 1u);
  const PendingShare& batch = *again->first();
  ASSERT_EQ(batch.paths.size(), 2u);
  EXPECT_EQ(fs::path(batch.paths[0]).parent_path(), queueFolder());
  // The stored name is made of the batch's id, a 0 for the first file and the source's own name,
  // whose leading digits stay in it and are dropped only for display.
  EXPECT_EQ(fs::path(batch.paths[0]).filename().string(), batch.id + "-0-1734567890123-1-a.pdf");
  EXPECT_EQ(readText(batch.paths[1]), "jpg");
  EXPECT_EQ(batch.displayName(batch.paths[0]), "a.pdf") << "the host's clock-and-counter lead is not shown";
  EXPECT_EQ(batch.displayName(batch.paths[1]), "Receipt.jpg");
  EXPECT_EQ(batch.bookId, std::optional<std::string>("b1"));
  EXPECT_FALSE(batch.editor);
  EXPECT_EQ(resultOf(again->receive({b}, std::nullopt, false)), std::vector<std::string>{b})
      << "sources survive the restart: the file is not copied a second time";
  EXPECT_EQ(again->items().size(), 1u);
}

// A source open to everyone and a queue folder made open before: after a load
// and a receive, the folder and every copy are this user's alone.
TEST_F(ShareQueueTest, WhatWaitsIsThisUsersAlone) {
  const std::string a = inboxFile("a.txt");
  // Source and folder are opened wide on purpose: the narrow permissions found below must then
  // have been set by the queue, not carried over from the source or left by the umask.
  fs::permissions(a, fs::perms::all);
  fs::create_directories(queueFolder());
  fs::permissions(queueFolder(), fs::perms::all);
  auto queue = loadedQueue();
  ASSERT_EQ(resultOf(queue->receive({a}, std::nullopt, false)), std::vector<std::string>{a});
  EXPECT_EQ(fs::status(queueFolder()).permissions(), fs::perms::owner_all);
  ASSERT_EQ(queue->items().size(), 1u);
  EXPECT_EQ(fs::status(queue->first()->paths.at(0)).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(a).permissions(), fs::perms::all) << "the source is never changed";
}

TEST_F(ShareQueueTest, ReceivingCopiesEachSourceOnceAndLeavesMissingOnesOut) {
  const std::string a = inboxFile("a.txt");
  const std::string gone = (root() / "inbox" / "gone.txt").string();
  auto queue = loadedQueue();
  // A missing source is no failure: receive gives an empty list and does not throw.
  EXPECT_EQ(resultOf(queue->receive({gone}, std::nullopt, false)), std::vector<std::string>{});
  EXPECT_TRUE(queue->items().empty()) << "no empty batch";
  EXPECT_EQ(resultOf(queue->receive({a, gone, a}, std::nullopt, false)), std::vector<std::string>{a});
  ASSERT_EQ(queue->items().size(), 1u);
  EXPECT_EQ(queue->first()->paths.size(), 1u) << "a repeated path is copied once";
  EXPECT_EQ(resultOf(queue->receive({a}, std::nullopt, false)), std::vector<std::string>{a})
      << "the same listing again: reported as taken";
  EXPECT_EQ(queue->items().size(), 1u) << "and nothing copied";
  EXPECT_TRUE(fs::exists(a)) << "the source is never changed";
}

// A stored path keeps only its last segment, put under the queue folder, so "../x.jpg" and
// "/elsewhere/x.jpg" both become "/q/x.jpg". A last segment that is empty, "." or ".." names no
// file and fails the load. Nothing is created at "/q"; the decoding is tried on text alone.
TEST_F(ShareQueueTest, StoredPathsStayInsideTheQueueFolder) {
  const fs::path folder = "/q";
  const struct {
    std::string stored;
    std::string loaded;  // empty: the load fails with "Invalid receipt path"
  } rows[] = {
      {"../x.jpg", "/q/x.jpg"},
      {"/elsewhere/x.jpg", "/q/x.jpg"},
      {"..\\..\\x.jpg", "/q/x.jpg"},
      {"x.jpg", "/q/x.jpg"},
      {"dir/", ""},
      {"..", ""},
      {"a/.", ""},
      {"", ""},
  };
  for (const auto& row : rows) {
    const std::string text = R"({"items":[{"id":"1","paths":[")" + row.stored + R"("],"chooseBook":false}]})";
    std::string escaped;
    // JSON needs each backslash doubled, or "..\..\x.jpg" would be an invalid escape. The text
    // around the stored path has none, so the whole of it can go through the loop.
    for (char c : text) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    if (row.loaded.empty()) {
      // Caught by hand because the message is compared too; a load that succeeds must then be
      // reported as a failure explicitly.
      try {
        decodePending(escaped, folder);
        ADD_FAILURE() << row.stored << " loaded";
      } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Invalid receipt path") << row.stored;
      }
    } else {
      const PendingContents contents = decodePending(escaped, folder);
      ASSERT_EQ(contents.items.size(), 1u) << row.stored;
      EXPECT_EQ(contents.items[0].paths, std::vector<std::string>{row.loaded}) << row.stored;
    }
  }
}

TEST_F(ShareQueueTest, ABrokenFileFailsTheLoadAndStaysAsItIs) {
  // The texts break at different depths: no object at the top, an item that is no object, an id
  // that is a number, an item without paths, and text that is not JSON at all.
  for (const std::string text : {"[]", R"({"items":[3]})", R"({"items":[{"id":1,"paths":[]}]})",
                                 R"({"items":[{"id":"1"}]})", "not json"}) {
    fs::create_directories(queueFolder());
    writeText(queueFolder() / "pending.json", text);
    ShareQueue queue(queueFolder());
    EXPECT_THROW(runToEnd(queue.load()), std::exception) << text;
    EXPECT_FALSE(queue.loaded()) << text;
    EXPECT_EQ(readText(queueFolder() / "pending.json"), text);
  }
}

TEST_F(ShareQueueTest, AMissingMainFileIsRestoredFromTheBackup) {
  const std::string a = inboxFile("a.txt");
  {
    auto queue = loadedQueue();
    resultOf(queue->receive({a}, std::nullopt, false));
  }
  // Plays a save cut off between its two renames: the old file is already the backup and the new
  // one is not yet in place. The next file holds text that is no listing, so a load that took it
  // instead of the backup would fail.
  fs::rename(queueFolder() / "pending.json", queueFolder() / "pending.json.bak");
  writeText(queueFolder() / "pending.json.next", "left over");
  auto queue = loadedQueue();
  EXPECT_EQ(queue->items().size(), 1u);
  EXPECT_TRUE(fs::exists(queueFolder() / "pending.json"));
}

TEST_F(ShareQueueTest, AFailedFinalRenameKeepsThePreviousFile) {
  const std::string a = inboxFile("a.txt");
  const std::string b = inboxFile("b.txt");
  auto queue = loadedQueue();
  resultOf(queue->receive({a}, std::nullopt, false));
  const std::string before = readText(queueFolder() / "pending.json");
  // Fails only the rename that puts the next file in place. Those to and from the backup still
  // work, so the save can bring the old file back.
  queue->file().rename = [](const fs::path& from, const fs::path& to) {
    if (from.filename() == "pending.json.next") throw std::runtime_error("disk failed");
    fs::rename(from, to);
  };
  EXPECT_THROW(resultOf(queue->receive({b}, std::nullopt, false)), std::exception);
  EXPECT_EQ(readText(queueFolder() / "pending.json"), before);
  EXPECT_EQ(queue->items().size(), 1u) << "the failed batch is gone from memory too";
  EXPECT_EQ(std::distance(fs::directory_iterator(queueFolder()), fs::directory_iterator()), 3)
      << "pending.json (the backup renamed back), the next file and a's copy: b's copy was removed";
}

TEST_F(ShareQueueTest, AFailedSaveOfReceivingForgetsTheSourcesSoTheyComeAgain) {
  const std::string a = inboxFile("a.txt");
  auto queue = loadedQueue();
  breakSaving();
  // The failed change must take the source out of the remembered ones as well as out of the
  // batches. Otherwise the second offer would report it as taken while no copy waits.
  EXPECT_THROW(resultOf(queue->receive({a}, std::nullopt, false)), std::exception);
  EXPECT_TRUE(queue->items().empty());
  mendSaving();
  EXPECT_EQ(resultOf(queue->receive({a}, std::nullopt, false)), std::vector<std::string>{a});
  EXPECT_EQ(queue->items().size(), 1u) << "offered again, it is copied now";
}

TEST_F(ShareQueueTest, AnAcknowledgedBatchReturnsToItsPlaceWhenSavingFails) {
  auto queue = loadedQueue();
  // With three batches the middle one has a neighbour on each side, so putting it back at either
  // end would show as a wrong order.
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) resultOf(queue->receive({inboxFile(name)}, std::nullopt, false));
  // Batches are shared pointers, so comparing with this list later asks for the same objects in
  // the same order, not merely for equal contents.
  const auto batches = queue->items();
  const ShareQueue::Batch middle = batches[1];
  // A copy, because acknowledging takes the paths out of the batch itself and they are needed
  // again afterwards.
  const std::vector<std::string> paths = middle->paths;
  breakSaving();
  EXPECT_THROW(runToEnd(queue->acknowledge(middle, {paths.begin(), paths.end()})), std::exception);
  EXPECT_EQ(queue->items(), batches) << "the batch is back at its place";
  EXPECT_EQ(middle->paths, paths);
  mendSaving();
  runToEnd(queue->acknowledge(middle, {paths.begin(), paths.end()}));
  // With its last path taken the batch itself goes, from 3 to 2, both in memory and in the saved
  // file.
  EXPECT_EQ(queue->items().size(), 2u);
  EXPECT_TRUE(fs::exists(paths[0])) << "an acknowledged file now belongs to the editor";
  EXPECT_EQ(loadedQueue()->items().size(), 2u);
}

TEST_F(ShareQueueTest, ChoosingTheBookIsKeptAndUndoneWhenSavingFails) {
  auto queue = loadedQueue();
  // Begins with a book set and the choice still open, so selectBook changes both fields and a
  // failed save has to undo both.
  resultOf(queue->receive({inboxFile("a.txt")}, std::string("b1"), true));
  const ShareQueue::Batch batch = queue->first();
  breakSaving();
  EXPECT_THROW(runToEnd(queue->selectBook(batch, "b2")), std::exception);
  EXPECT_EQ(batch->bookId, std::optional<std::string>("b1"));
  EXPECT_TRUE(batch->chooseBook);
  mendSaving();
  runToEnd(queue->selectBook(batch, "b2"));
  // The shared pointer keeps the batch alive although the temporary queue it came from is
  // destroyed at the end of this line.
  const auto stored = loadedQueue()->first();
  EXPECT_EQ(stored->bookId, std::optional<std::string>("b2"));
  EXPECT_FALSE(stored->chooseBook);
}

TEST_F(ShareQueueTest, ASelectionGathersPathsFromSeveralBatchesAtTheHead) {
  auto queue = loadedQueue();
  resultOf(queue->receive({inboxFile("a.txt"), inboxFile("b.txt")}, std::string("b1"), false,
                          {{(root() / "inbox" / "a.txt").string(), "Alpha"}}));
  resultOf(queue->receive({inboxFile("c.txt")}, std::string("b1"), false));
  const auto before = queue->items();
  // The paths are copied out now, since the selection below removes them from these very batches.
  const std::string a = before[0]->paths[0];
  const std::string b = before[0]->paths[1];
  const std::string c = before[1]->paths[0];
  const std::string stored = readText(queueFolder() / "pending.json");
  // A path no batch lists is passed over without an error, and no empty batch is made for it.
  runToEnd(queue->prepareSelection({"/nowhere/x.txt"}, std::string("b1"), "compose"));
  EXPECT_EQ(readText(queueFolder() / "pending.json"), stored) << "nothing selected: nothing saved";

  // The queue goes from [a, b], [c] to [a, c], [b]. The argument is a set, so the order written
  // here is lost before the queue sees it.
  runToEnd(queue->prepareSelection({c, a}, std::string("b1"), "ai"));
  const auto after = loadedQueue()->items();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0]->paths, (std::vector<std::string>{a, c})) << "queue order, not selection order";
  EXPECT_EQ(after[0]->editor, std::optional<std::string>("ai"));
  EXPECT_EQ(after[0]->displayName(a), "Alpha");
  EXPECT_TRUE(after[0]->id.starts_with("selection-"));
  EXPECT_EQ(after[1]->paths, std::vector<std::string>{b}) << "the emptied second batch is gone";
}

TEST_F(ShareQueueTest, ReleasingDeletesOnlyUnlistedFilesOfTheQueueFolder) {
  auto queue = loadedQueue();
  resultOf(queue->receive({inboxFile("a.txt"), inboxFile("b.txt")}, std::nullopt, false));
  const ShareQueue::Batch batch = queue->first();
  const std::string a = batch->paths[0];
  const std::string b = batch->paths[1];
  const std::string outside = inboxFile("c.txt");
  // Only a leaves the batch, which gives the release below one unlisted and one listed file.
  runToEnd(queue->acknowledge(batch, {a}));
  // Four cases: a file no longer listed, one still listed, one elsewhere, and that same one by a
  // path that starts with the queue folder and leaves it through "..". Comparing only the start of
  // the path would let the last one be deleted.
  runToEnd(queue->releaseFiles({a, b, outside, (queueFolder() / ".." / "inbox" / "c.txt").string()}));
  EXPECT_FALSE(fs::exists(a)) << "taken and released";
  EXPECT_TRUE(fs::exists(b)) << "still listed";
  EXPECT_TRUE(fs::exists(outside)) << "outside the queue folder";

  // Discarding, unlike acknowledging, deletes the file as well. It was the last path of the batch,
  // so the batch goes too.
  runToEnd(queue->discardPaths({b}));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_TRUE(queue->items().empty());
}

// The program is killed while it queues the files or after, before the host
// heard of it: the host offers them again after the restart, and the queue
// holds each of them once.
TEST_F(ShareQueueTest, KilledBeforeAcknowledgingTheFilesAreOfferedAgainNoneTwiceNoneLost) {
  // A plain fork copies only the calling thread. This style starts the test program anew for each
  // kill, so the child has working threads of its own for the file work.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child re-runs this test from the start: it finds the folder in the environment.
  std::string base = qEnvironmentVariable("VOMA_QUEUE_KILL_DIR").toStdString();
  // Only the parent finds the variable empty. It sets it before the first child starts, so each
  // child inherits the folder instead of using the temporary one its own fixture makes.
  if (base.empty()) {
    base = root().string();
    qputenv("VOMA_QUEUE_KILL_DIR", QByteArray::fromStdString(base));
  }
  const fs::path inbox = fs::path(base) / "inbox";
  std::vector<std::string> offered;
  for (const char* name : {"a.pdf", "b.jpg", "c.txt"}) offered.push_back((inbox / name).string());
  // The children run this code again and must find the finished sources, not rewrite them.
  if (!fs::exists(inbox)) {
    fs::create_directories(inbox);
    // Large enough that a kill can land in the middle of a copy.
    for (const std::string& path : offered) writeText(path, path + std::string(4 << 20, 'x'));
  }
  // When the kill comes, in microseconds after the queueing began; none: once it is done.
  const std::optional<int> killAfter[] = {std::nullopt, 0, 200, 1000, 5000, 20000};
  for (const std::optional<int>& delay : killAfter) {
    SCOPED_TRACE(delay ? std::to_string(*delay) + " us" : "after queueing");
    // Each delay has its own queue folder: a queue remembers its sources, so a folder used before
    // would leave nothing to copy and the kill would interrupt no work.
    const fs::path folder = fs::path(base) / ("queue-" + (delay ? std::to_string(*delay) : std::string("after")));
    EXPECT_EXIT(
        {
          ShareQueue queue(folder);
          runToEnd(queue.load());
          if (delay) {
            // Started after the load and just before receive, so the kill lands wherever the
            // queueing has got to. If receive finishes first, the raise after it ends the child by
            // the same signal, and the expected exit holds either way.
            std::thread([us = *delay] {
              std::this_thread::sleep_for(std::chrono::microseconds(us));
              std::raise(SIGKILL);
            }).detach();
          }
          resultOf(queue.receive(offered, std::nullopt, false));
          std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");

    // The parent now acts as the restarted program, over whatever the killed child left in the
    // folder.
    ShareQueue restarted(folder);
    runToEnd(restarted.load());
    // Wherever the kill fell, all three must be reported: as known if the child's save was
    // complete, otherwise copied now.
    EXPECT_EQ(resultOf(restarted.receive(offered, std::nullopt, false)), offered) << "all taken, so all acknowledged";
    std::vector<std::string> contents;
    for (const auto& batch : restarted.items()) {
      for (const std::string& path : batch->paths) contents.push_back(readText(path));
    }
    // Each source begins with its own path, so a swapped order or a copy of the wrong file shows,
    // and a copy cut short by the kill differs in length.
    std::vector<std::string> expected;
    for (const std::string& path : offered) expected.push_back(readText(path));
    EXPECT_EQ(contents, expected) << "each file once, whole, in order";
  }
  // The folder named here goes with this fixture, so a repeat in the same process must not find
  // the variable still set.
  qunsetenv("VOMA_QUEUE_KILL_DIR");
}

}  // namespace
}  // namespace voma
