// The host's dropped-file inbox, talked to through "voma/share" by an
// application handler of the test's making, on real files in a temporary folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <filesystem>
#include <fstream>

#include "domain/platform/method_channel.h"
#include "linux/drop_inbox.h"

namespace voma {
namespace {

namespace fs = std::filesystem;

class DropInboxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "voma_host_channel_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  void SetUp() override {
    app.setHandler([this](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
      received.emplace_back(method, arguments);
      co_return QVariant();
    });
  }
  void TearDown() override {
    inbox.reset();
    app.setHandler(nullptr);
  }

  fs::path root() const { return fs::path(dir.path().toStdString()); }
  fs::path inboxFolder() const { return root() / "VOMA" / "incoming-native"; }
  QString file(const std::string& name, std::uintmax_t size = 4) const {
    fs::create_directories(root() / "desk");
    const fs::path path = root() / "desk" / name;
    std::ofstream(path) << "data";
    fs::resize_file(path, size);
    return QString::fromStdString(path.string());
  }
  QVariant call(const QString& method, const QVariant& arguments = {}) {
    return QCoro::waitFor(MethodChannel(QStringLiteral("voma/share")).invoke(method, arguments));
  }
  // Waits until the host has called the application that often.
  bool waitForCalls(std::size_t count) {
    const QDeadlineTimer deadline(5000);
    while (received.size() < count && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    return received.size() >= count;
  }
  QStringList waiting() const {
    QStringList names;
    for (const auto& entry : fs::directory_iterator(inboxFolder())) {
      names.push_back(QString::fromStdString(entry.path().filename().string()));
    }
    names.sort();
    return names;
  }

  QTemporaryDir dir;
  MethodChannel app{QStringLiteral("voma/share"), ChannelSide::app};
  std::vector<std::pair<QString, QVariant>> received;
  std::unique_ptr<DropInbox> inbox = std::make_unique<DropInbox>(inboxFolder());
};

TEST_F(DropInboxTest, DroppedFilesAreCopiedAndListedOnceTheApplicationAsks) {
  inbox->queueDrop({file("a.pdf"), file("b.jpg"), file("c.txt")});
  QThread::msleep(200);
  QCoreApplication::processEvents();
  EXPECT_TRUE(received.empty()) << "nothing is sent before the first \"pending\"";

  const QStringList listed = call(QStringLiteral("pending")).toStringList();
  ASSERT_EQ(listed.size(), 3);
  ASSERT_TRUE(waitForCalls(1));
  EXPECT_EQ(received[0].first, "paths") << "the same listing follows as a call";
  EXPECT_EQ(received[0].second.toStringList(), listed);
  const QStringList names = waiting();
  ASSERT_EQ(names.size(), 3);
  for (const char* end : {"-1-a.pdf", "-2-b.jpg", "-3-c.txt"}) {
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const QString& name) { return name.endsWith(end); })) << end;
  }

  inbox->queueDrop({file("d.txt")});
  ASSERT_TRUE(waitForCalls(2));
  EXPECT_EQ(received[1].second.toStringList().size(), 4) << "each later drop sends the whole listing";
  EXPECT_TRUE(waiting().join(",").contains("-4-d.txt")) << "the counter goes on";

  EXPECT_FALSE(call(QStringLiteral("acknowledge"), listed).isValid());
  EXPECT_EQ(waiting().size(), 1) << "acknowledged files are deleted";
  EXPECT_FALSE(call(QStringLiteral("acknowledge"), listed).isValid()) << "files already gone count as deleted";
}

TEST_F(DropInboxTest, WhatCannotBeCopiedIsReportedAndTheRestArrives) {
  call(QStringLiteral("pending"));
  const std::uintmax_t limit = 25'165'824;
  fs::create_directories(root() / "desk" / "folder");
  inbox->queueDrop({file("limit.jpg", limit), file("over.jpg", limit + 1),
                    QString::fromStdString((root() / "desk" / "folder").string())});
  ASSERT_TRUE(waitForCalls(2));
  EXPECT_EQ(received[0].first, "error");
  EXPECT_EQ(received[0].second.toString(), "read");
  EXPECT_EQ(received[1].first, "paths");
  const QStringList listed = received[1].second.toStringList();
  ASSERT_EQ(listed.size(), 1);
  EXPECT_TRUE(listed[0].endsWith("-1-limit.jpg")) << "exactly 24 MiB is copied";
  EXPECT_FALSE(waiting().join(",").contains(".part")) << "no half copies stay";
}

TEST_F(DropInboxTest, AcknowledgingDeletesOnlyFilesOfTheInbox) {
  const QString outside = file("mine.pdf");
  const fs::path nested = inboxFolder() / "sub" / "x.pdf";
  fs::create_directories(nested.parent_path());
  std::ofstream(nested) << "x";
  const QString sneaky = QString::fromStdString((inboxFolder() / ".." / ".." / "desk" / "mine.pdf").string());
  EXPECT_TRUE(call(QStringLiteral("pending")).toStringList().isEmpty()) << "an empty inbox lists nothing";
  EXPECT_FALSE(call(QStringLiteral("acknowledge"), QVariantList{outside, sneaky, 7,
                                                                QString::fromStdString(nested.string())})
                   .isValid());
  EXPECT_TRUE(fs::exists(outside.toStdString()));
  EXPECT_TRUE(fs::exists(nested)) << "subfolders are not the inbox";
  QCoreApplication::processEvents();
  EXPECT_TRUE(received.empty()) << "no \"paths\" for an empty listing";
  EXPECT_FALSE(call(QStringLiteral("selectedBooks"), QVariantList{outside}).isValid()) << "not served";
}

TEST_F(DropInboxTest, FilesFromAnEarlierRunAreOfferedAtTheFirstAsk) {
  inbox->queueDrop({file("a.pdf")});
  inbox.reset();  // the worker finishes its copies before it ends
  inbox = std::make_unique<DropInbox>(inboxFolder());
  const QStringList listed = call(QStringLiteral("pending")).toStringList();
  ASSERT_EQ(listed.size(), 1);
  EXPECT_TRUE(listed[0].endsWith("-1-a.pdf"));
}

}  // namespace
}  // namespace voma
