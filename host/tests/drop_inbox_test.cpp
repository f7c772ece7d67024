// The drop inbox: what it copies, lists and deletes, and what it tells the
// application over "voma/share".
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <fstream>
#include <regex>

#include "domain/platform/method_channel.h"
#include "drop_inbox.h"
#include "drop_inbox_channel.h"
#include "host_test_app.h"

namespace voma {
namespace {
namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> names(const std::vector<fs::path>& paths) {
  std::vector<std::string> result;
  for (const auto& path : paths) result.push_back(path.filename().string());
  // Compares from the first '-' on: "17-2-b.jpg" counts as "-2-b.jpg". This is text order, so it
  // matches the counter only while the counters have equally many digits; "-10-" would sort before
  // "-2-".
  std::sort(result.begin(), result.end(), [](const std::string& a, const std::string& b) {
    // By the counter, which follows the clock reading.
    return a.substr(a.find('-')) < b.substr(b.find('-'));
  });
  return result;
}

class DropInboxTest : public ::testing::Test {
 protected:
  DropInboxTest() {
    inbox = root / "VOMA" / "incoming-native";
    sources = root / "sources";
    fs::create_directories(sources);
  }

  std::unique_ptr<DropInbox> makeInbox(const fs::path& folder) {
    // The callback uses the fixture's mutex and counter, so an inbox must be destroyed before the
    // fixture, as the tests' local pointers are.
    return std::make_unique<DropInbox>(folder, [this] {
      std::lock_guard lock(mutex);
      ++batchesDone;
      done.notify_all();
    });
  }

  // Drops the files and waits until the worker has handled the drop.
  void drop(DropInbox& target, std::vector<fs::path> files) {
    std::unique_lock lock(mutex);
    // The count is read before queueing, so a batch that ends before the wait begins still
    // satisfies it: with 2 done before, the wait ends at 3. The mutex is free during queueDrop()
    // because the callback needs it. Any batch ends the wait, so nothing else may be queued at
    // that time.
    const int before = batchesDone;
    lock.unlock();
    target.queueDrop(std::move(files));
    lock.lock();
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(30), [&] { return batchesDone > before; }));
  }

  fs::path source(const std::string& name, const std::string& content = "x") {
    writeFile(sources / name, content);
    return sources / name;
  }

  QTemporaryDir dir;
  // Initialised from dir, which must therefore stay declared above it.
  fs::path root = dir.path().toStdString();
  fs::path inbox;
  fs::path sources;
  std::mutex mutex;
  std::condition_variable done;
  int batchesDone = 0;
};

TEST_F(DropInboxTest, CopiesEachDropInOrderUnderCountedNames) {
  auto target = makeInbox(inbox);
  EXPECT_FALSE(target->takeError());
  drop(*target, {source("a.pdf", "pdf"), source("b.jpg", "jpg"), source("c.txt", "txt")});
  const auto waiting = target->list();
  const auto listed = names(waiting);
  ASSERT_EQ(listed.size(), 3u);
  // Splits clock reading, counter and dropped name: "17-2-b.jpg" gives "2" and "b.jpg".
  const std::regex counted(R"(\d+-([0-9]+)-(.+))");
  const char* expected[][2] = {{"1", "a.pdf"}, {"2", "b.jpg"}, {"3", "c.txt"}};
  for (size_t i = 0; i < listed.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(listed[i], match, counted)) << listed[i];
    EXPECT_EQ(match[1], expected[i][0]);
    EXPECT_EQ(match[2], expected[i][1]);
  }
  for (const auto& path : waiting) {
    EXPECT_EQ(path.parent_path(), inbox);
    // Each source was written with its own extension as content, so a.pdf must hold "pdf";
    // substr(1) takes off the dot.
    EXPECT_EQ(readFile(path), path.extension().string().substr(1)) << "the bytes of the dropped file";
  }
  EXPECT_FALSE(target->takeError());
  // The counter runs on with the next drop.
  drop(*target, {source("d.png")});
  EXPECT_TRUE(std::regex_match(names(target->list()).back(), std::regex(R"(\d+-4-d\.png)")));
  // Only this user may read what was dropped.
  EXPECT_EQ(fs::status(inbox).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST_F(DropInboxTest, RefusesWhatItCannotTakeAndCopiesTheRest) {
  auto target = makeInbox(inbox);
  const fs::path exact = sources / "exact.bin";
  const fs::path over = sources / "over.bin";
  writeFile(exact, "");
  // resize_file() sets the length without the test writing the content: one file at the limit,
  // which must be taken, and one a byte over, which must not.
  fs::resize_file(exact, DropInbox::kMaxFileBytes);
  writeFile(over, "");
  fs::resize_file(over, DropInbox::kMaxFileBytes + 1);
  fs::create_directories(sources / "folder");
  writeFile(sources / "folder" / "inside.txt", "x");
  fs::create_symlink(source("target.txt", "linked"), sources / "link.txt");

  struct Row {
    std::vector<fs::path> files;
    std::vector<std::string> copied;  // name endings
    bool error;
    std::uintmax_t firstSize;
  };
  // The second row shows that one refused file fails the drop's report but not the copying of its
  // neighbour. firstSize is compared only when something was copied, so 0 fills the rows that
  // expect nothing.
  const Row rows[] = {
      {{exact}, {"-exact.bin"}, false, DropInbox::kMaxFileBytes},
      {{over, source("kept.txt", "kept")}, {"-kept.txt"}, true, 4},
      {{sources / "folder"}, {}, true, 0},
      {{sources / "gone.txt"}, {}, true, 0},
      {{sources / "link.txt"}, {"-link.txt"}, false, 6},  // the linked file's bytes
      {{}, {}, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.files.empty() ? std::string("no files") : row.files.front().filename().string());
    for (const auto& old : target->list()) fs::remove(old);
    drop(*target, row.files);
    const auto listed = names(target->list());
    ASSERT_EQ(listed.size(), row.copied.size());
    for (size_t i = 0; i < listed.size(); ++i) EXPECT_TRUE(listed[i].ends_with(row.copied[i])) << listed[i];
    if (!listed.empty()) {
      EXPECT_EQ(fs::file_size(target->list().front()), row.firstSize);
    }
    // Reading the error also clears it, which is why the second read is false and the next row
    // starts without one.
    EXPECT_EQ(target->takeError(), row.error);
    EXPECT_FALSE(target->takeError()) << "reported once";
  }
}

TEST_F(DropInboxTest, ListsOnlyWaitingFilesAlsoFromAnEarlierRun) {
  // Everything is laid out before the inbox exists, as an earlier run would leave it. Names with a
  // leading dot, folders and what lies inside them are not waiting files.
  fs::create_directories(inbox / "sub");
  writeFile(inbox / "1-1-earlier.pdf", "x");
  writeFile(inbox / ".2-2-copying.pdf.part", "x");
  writeFile(inbox / ".hidden", "x");
  writeFile(inbox / "sub" / "3-3-deeper.pdf", "x");
  auto target = makeInbox(inbox);
  EXPECT_EQ(names(target->list()), std::vector<std::string>{"1-1-earlier.pdf"});
  EXPECT_FALSE(target->takeError());
}

TEST_F(DropInboxTest, WithoutAFolderEveryDropFailsAndNothingWaits) {
  // An empty path makes the setup fail. That error is taken first, so the one after the drop can
  // come from the drop alone.
  auto target = makeInbox({});
  EXPECT_TRUE(target->takeError()) << "the setup failed";
  drop(*target, {source("a.pdf")});
  EXPECT_TRUE(target->takeError());
  EXPECT_TRUE(target->list().empty());
  // With no inbox folder a path cannot belong to it, so acknowledging is a success that deletes
  // nothing.
  EXPECT_TRUE(target->acknowledge({sources / "a.pdf"}));
  EXPECT_TRUE(fs::exists(sources / "a.pdf"));
}

TEST_F(DropInboxTest, AcknowledgeDeletesOnlyWaitingFilesOfTheInbox) {
  auto target = makeInbox(inbox / "");
  fs::create_directories(inbox / "sub");
  const fs::path readOnly = source("read-only.txt");
  fs::permissions(readOnly, fs::perms::owner_read);
  drop(*target, {source("a.pdf"), readOnly});
  const auto waiting = target->list();
  ASSERT_EQ(waiting.size(), 2u);
  writeFile(inbox / "sub" / "deeper.txt", "x");
  writeFile(inbox / ".1-1-copying.part", "x");
  const fs::path elsewhere = source("elsewhere.txt");

  // True means that no deletion failed, not that each path was deleted: entries that are gone, lie
  // elsewhere or are no waiting file are passed over. The first entry leads through "sub" and
  // back, so paths must be normalised before they are compared with the folder.
  EXPECT_TRUE(target->acknowledge({
      inbox / "sub" / ".." / waiting[0].filename(),  // the same file, spelled otherwise
      waiting[1],                                    // a copy of a read-only file
      inbox / "1-1-already-gone.pdf",
      elsewhere,
      inbox / "sub" / "deeper.txt",
      inbox / ".1-1-copying.part",
      inbox / "sub",
      inbox / "",
      inbox / ".",
      fs::path("relative.txt"),
  }));
  EXPECT_TRUE(target->list().empty());
  EXPECT_TRUE(fs::exists(elsewhere));
  EXPECT_TRUE(fs::exists(inbox / "sub" / "deeper.txt"));
  EXPECT_TRUE(fs::exists(inbox / ".1-1-copying.part"));
  EXPECT_TRUE(fs::exists(inbox));
  // A name the file system refuses to look up is a failed deletion.
  EXPECT_FALSE(target->acknowledge({inbox / std::string(300, 'n')}));
}

TEST_F(DropInboxTest, EndingCopiesWhatWasDroppedFirst) {
  auto target = makeInbox(inbox);
  // These drops are queued without waiting, so reset() may meet some still uncopied. It has to
  // return only after the worker has finished them.
  for (int i = 0; i < 5; ++i) target->queueDrop({source("f" + std::to_string(i) + ".txt")});
  target.reset();
  // Counts hidden names as well, so a partial copy left beside the five would also fail this.
  EXPECT_EQ(std::distance(fs::directory_iterator(inbox), fs::directory_iterator()), 5);
}

// The channel, seen from the application's side of "voma/share".
class DropInboxChannelTest : public DropInboxTest {
 protected:
  static void SetUpTestSuite() { ensureHostTestApplication(); }

  void SetUp() override {
    // Plays the application and records what the host sends. The handler stays with the channel
    // name after this temporary object is gone; it captures the fixture, so TearDown() has to take
    // it off again.
    MethodChannel(QStringLiteral("voma/share")).setHandler([this](QString method, QVariant argument) -> QCoro::Task<QVariant> {
      calls.append({method, argument});
      co_return QVariant();
    });
  }
  void TearDown() override { MethodChannel(QStringLiteral("voma/share")).setHandler({}); }

  static QVariant ask(const QString& method, const QVariant& argument = {}) {
    return QCoro::waitFor(MethodChannel(QStringLiteral("voma/share")).invoke(method, argument));
  }

  // Drops the files on the window as the system would; true when the host took them.
  bool dropOn(QObject& target, const std::vector<fs::path>& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& file : files) urls.append(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    // The web address goes along with each drop to show that the host takes the local files and
    // leaves it out.
    urls.append(QUrl(QStringLiteral("https://example.com/not-a-file.pdf")));
    data.setUrls(urls);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &event);
    return event.isAccepted();
  }

  // Lets queued work run until the application has been told count things.
  void waitForCalls(qsizetype count) {
    // Running out of time is not reported here; callers check the size of calls afterwards.
    QDeadlineTimer deadline(30000);
    while (calls.size() < count && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  void settle() {
    // Runs the whole 300 ms on purpose: it gives an unwanted further call the time to arrive.
    QDeadlineTimer deadline(300);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  QList<std::pair<QString, QVariant>> calls;
  QObject window;
};

TEST_F(DropInboxChannelTest, ADropReachesTheApplicationAsOnePathsCall) {
  DropInboxChannel channel(inbox, window);
  // Asking for "pending" is what opens the way for later "paths" calls, so it comes before the
  // drop.
  EXPECT_EQ(ask("pending").toList(), QVariantList()) << "nothing waits yet";
  settle();
  EXPECT_TRUE(calls.isEmpty()) << "no paths for an empty inbox";

  EXPECT_TRUE(dropOn(window, {source("a.pdf"), source("b.jpg"), source("c.txt")}));
  waitForCalls(1);
  settle();
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0].first, "paths");
  QStringList endings;
  for (const QVariant& path : calls[0].second.toList()) {
    ASSERT_EQ(path.typeId(), QMetaType::QString);
    EXPECT_TRUE(path.toString().startsWith(QString::fromStdString(inbox.string()) + "/"));
    // Drops the clock reading: "17-2-b.jpg" becomes "2-b.jpg", so sorting follows the counter.
    endings.append(QFileInfo(path.toString()).fileName().section('-', 1));
  }
  endings.sort();
  EXPECT_EQ(endings, (QStringList{"1-a.pdf", "2-b.jpg", "3-c.txt"}));

  // What the application took is deleted; anything else is left alone.
  const fs::path elsewhere = source("elsewhere.txt");
  // Takes two of the three paths and adds a foreign file, a number and a missing copy; none of
  // these may turn the answer into an error. The third path is what "pending" must still list.
  QVariantList acknowledged = calls[0].second.toList().mid(0, 2);
  acknowledged << QString::fromStdString(elsewhere.string()) << 42 << QString::fromStdString((inbox / "1-9-gone.pdf").string());
  EXPECT_FALSE(ask("acknowledge", acknowledged).isValid());
  EXPECT_EQ(ask("pending").toList(), calls[0].second.toList().mid(2));
  EXPECT_TRUE(fs::exists(elsewhere));
  EXPECT_FALSE(ask("acknowledge", QStringLiteral("not a list")).isValid());
}

TEST_F(DropInboxChannelTest, AFailedCopyIsReportedOnceBeforeThePaths) {
  DropInboxChannel channel(inbox, window);
  ask("pending");
  fs::create_directories(sources / "folder");
  const fs::path big = sources / "big.bin";
  writeFile(big, "");
  fs::resize_file(big, DropInbox::kMaxFileBytes + 1);
  // Two of the three files are refused and use up no counter, so the copied one is expected as
  // "-1-kept.txt".
  EXPECT_TRUE(dropOn(window, {big, sources / "folder", source("kept.txt")}));
  waitForCalls(2);
  settle();
  // Each report from the copying worker sends the waiting files again, so a busy
  // machine may see the paths more than once; the failure comes once, first.
  ASSERT_GE(calls.size(), 2);
  EXPECT_EQ(calls[0].first, "error");
  EXPECT_EQ(calls[0].second, "read");
  for (qsizetype at = 1; at < calls.size(); ++at) {
    EXPECT_EQ(calls[at].first, "paths") << at;
    ASSERT_EQ(calls[at].second.toList().size(), 1);
    EXPECT_TRUE(calls[at].second.toList().front().toString().endsWith("-1-kept.txt"));
  }
}

TEST_F(DropInboxChannelTest, DropsBeforeTheApplicationAsksAreReportedOnceItAsks) {
  fs::create_directories(inbox);
  writeFile(inbox / "1-1-earlier.pdf", "x");
  DropInboxChannel channel(inbox, window);
  EXPECT_TRUE(dropOn(window, {source("a.pdf", "early")}));
  // Copied at once, but told to nobody before the application asks.
  QDeadlineTimer deadline(30000);
  // Watches the folder itself, because no call may announce the copy at this stage.
  while (std::distance(fs::directory_iterator(inbox), fs::directory_iterator()) < 2 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  settle();
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_FALSE(ask("selectedBooks", QVariantList{}).isValid()) << "not served";

  const QVariantList waiting = ask("pending").toList();
  QStringList names;
  for (const QVariant& path : waiting) names.append(QFileInfo(path.toString()).fileName());
  names.sort();
  ASSERT_EQ(names.size(), 2);
  EXPECT_EQ(names[0], "1-1-earlier.pdf") << "left by an earlier run";
  // The counter starts at 1 again with each run, so both names carry 1 and only the clock reading
  // keeps equal file names of two runs apart.
  EXPECT_TRUE(QRegularExpression(R"(^\d+-1-a\.pdf$)").match(names[1]).hasMatch()) << names[1].toStdString();
  for (const QVariant& path : waiting) {
    EXPECT_EQ(QFileInfo(path.toString()).absolutePath(), QString::fromStdString(inbox.string()));
    if (path.toString().endsWith("-a.pdf")) EXPECT_EQ(readFile(path.toString().toStdString()), "early");
  }
  // The same paths come twice, in the reply and in this call, so the application has to cope with
  // repeats.
  waitForCalls(1);
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0].first, "paths") << "offered again after the reply";
  EXPECT_EQ(calls[0].second.toList(), waiting);
}

// The error the host answers with, as code and message, or nothing.
QCoro::Task<std::pair<QString, QString>> errorOf(QString method, QVariant argument) {
  try {
    // Both parameters were taken by value, so they live in the coroutine while it is suspended. An
    // error reply is thrown from the co_await, inside the try.
    co_await MethodChannel(QStringLiteral("voma/share")).invoke(std::move(method), std::move(argument));
  } catch (const ChannelError& error) {
    co_return std::pair(error.code, error.message);
  }
  co_return std::pair(QString(), QString());
}

TEST_F(DropInboxChannelTest, AnAcknowledgementThatCannotDeleteIsAReceiptError) {
  DropInboxChannel channel(inbox, window);
  // 300 characters exceed the 255 that common file systems allow in a name, so the lookup fails
  // instead of finding nothing; only the latter counts as already deleted.
  const QString unnamable = QString::fromStdString((inbox / std::string(300, 'n')).string());
  const auto [code, message] = QCoro::waitFor(errorOf(QStringLiteral("acknowledge"), QVariantList{unnamable}));
  EXPECT_EQ(code, "receipt");
  EXPECT_EQ(message, "Could not acknowledge files");
}

}  // namespace
}  // namespace voma
