// The single-instance lock within one process: a second lock object stands for a
// second start of the program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include "host_test_app.h"
#include "single_instance.h"

namespace voma {
namespace {

using Status = SingleInstance::Status;

// Makes several SingleInstance objects for one application id and checks which of them becomes the
// holder and whether the holder is woken. Each test has a runtime folder of its own, set through
// XDG_RUNTIME_DIR before the first object is made, so it meets neither another test nor a program
// the user is running. Wake-ups are counted through onActivation after letEventsRun has given the
// event loop time to deliver them.
class SingleInstanceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ensureHostTestApplication(); }

  void SetUp() override {
    saved = qgetenv("XDG_RUNTIME_DIR");
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  }
  void TearDown() override { qputenv("XDG_RUNTIME_DIR", saved); }

  static void letEventsRun() {
    // Runs the full 300 ms without an early exit, because that a wake-up does not come can only be
    // shown by waiting.
    QDeadlineTimer deadline(300);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  QTemporaryDir runtime;
  QByteArray saved;
};

TEST_F(SingleInstanceTest, ALaterStartFindsTheLockAndWakesTheHolder) {
  SingleInstance first(QStringLiteral("Test.Desktop"), true);
  ASSERT_EQ(first.status(), Status::holder);
  int activations = 0;
  first.onActivation([&] { ++activations; });

  {
    // Destroyed before the events run, like a second start that has already ended: its wake-up
    // must reach the holder all the same.
    SingleInstance second(QStringLiteral("Test.Desktop"), true);
    EXPECT_EQ(second.status(), Status::other);
  }
  letEventsRun();
  EXPECT_EQ(activations, 1);

  // A start that must not disturb the running one (a purge) wakes nothing.
  {
    SingleInstance quiet(QStringLiteral("Test.Desktop"), false);
    EXPECT_EQ(quiet.status(), Status::other);
  }
  letEventsRun();
  EXPECT_EQ(activations, 1);

  SingleInstance otherProgram(QStringLiteral("Other.Desktop"), true);
  EXPECT_EQ(otherProgram.status(), Status::holder) << "each application id has its own lock";
}

TEST_F(SingleInstanceTest, OnlyThisUserCanReachTheRunningInstance) {
  SingleInstance first(QStringLiteral("Test.Desktop"), true);
  ASSERT_EQ(first.status(), Status::holder);
  // The six group and other bits; a single one of them set makes the checks below fail.
  const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                      QFile::ExeOther;
  const QFileInfo socket(runtime.filePath("Test.Desktop.Instance"));
  ASSERT_TRUE(socket.exists());
  EXPECT_FALSE(socket.permissions() & others);
  EXPECT_FALSE(QFileInfo(runtime.path()).permissions() & others);
}

TEST_F(SingleInstanceTest, TheLockIsFreeAgainOnceTheHolderEnds) {
  {
    SingleInstance first(QStringLiteral("Test.Desktop"), true);
    ASSERT_EQ(first.status(), Status::holder);
  }
  // What a holder that was killed leaves behind does not hold the lock.
  QFile stale(runtime.filePath("Test.Desktop.Instance"));
  // Leaves a plain empty file where the holder's socket belongs.
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  SingleInstance again(QStringLiteral("Test.Desktop"), true);
  EXPECT_EQ(again.status(), Status::holder);
  // Holding the lock is not enough: the leftover file must also have given way to a socket that
  // answers, or the later start could not wake this holder.
  int activations = 0;
  again.onActivation([&] { ++activations; });
  SingleInstance later(QStringLiteral("Test.Desktop"), true);
  EXPECT_EQ(later.status(), Status::other);
  letEventsRun();
  EXPECT_EQ(activations, 1);
}

}  // namespace
}  // namespace voma
