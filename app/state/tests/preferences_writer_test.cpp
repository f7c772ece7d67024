// The preferences file written on a worker: nothing is lost at quit, a write that
// fails is told and tried again, and what a crash left beside the file is ignored.
#include <QDir>
#include <QFile>

#include "state/preferences.h"
#include "state/tests/state_fixture.h"

namespace voma::tests {
namespace {

class PreferencesWriterTest : public StateFixture {
 protected:
  // The file as it is on disk (a store of the same file in this process would
  // show values not written yet).
  QByteArray fileText() const {
    QFile file(prefsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QString beside() const { return prefsFile() + QStringLiteral(".writing"); }

  Pending written() { return state->flushPendingWrites(); }
};

TEST_F(PreferencesWriterTest, QuittingRightAfterABookListChangeLosesNothing) {
  struct Quit {
    const char* how;
    bool flushFirst;  // the program's quit waits for the writes; a destroyed state must not need it
  };
  for (const Quit& quit : {Quit{"destroyed at once", false}, Quit{"flushed before quitting", true}}) {
    SCOPED_TRACE(quit.how);
    AppState& s = loadState();
    // A write of an earlier change is under way on the worker when the book list changes.
    writePreference(s.preferences(), QStringLiteral("earlier"), QString::fromLatin1(quit.how));
    QCoreApplication::processEvents();
    const std::string name = std::string("Club ") + quit.how;
    s.books.push_back(Book::fromJson(Json{{"id", "b-" + std::to_string(s.books.size())}, {"name", name}}));
    s.persistCatalog();
    if (quit.flushFirst) EXPECT_TRUE(s.flushBeforeQuit(3000));
    state.reset();

    EXPECT_TRUE(fileText().contains(QByteArray::fromStdString(name)));
    EXPECT_TRUE(fileText().contains(quit.how));
    AppState& again = loadState();
    EXPECT_TRUE(std::any_of(again.books.begin(), again.books.end(), [&](const Book& b) { return b.name == name; }));
  }
}

TEST_F(PreferencesWriterTest, AChangeIsReadAtOnceAndReachesTheFileWithoutTheCallerWriting) {
  AppState& s = loadState();
  writePreference(s.preferences(), QStringLiteral("probe"), QStringLiteral("written aside"));
  EXPECT_EQ(s.preferences().value(QStringLiteral("probe")).toString(), QStringLiteral("written aside"));
  EXPECT_FALSE(fileText().contains("written aside"));

  runToEnd(written());
  EXPECT_TRUE(fileText().contains("written aside"));
  EXPECT_FALSE(QFile::exists(beside()));
}

TEST_F(PreferencesWriterTest, AFailedWriteIsToldAndTheNextFlushWritesEverything) {
  AppState& s = loadState();
  QStringList failures;
  QObject::connect(&s, &AppState::writeFailed, &s, [&](const QString& what, const QString&) { failures << what; });
  // A folder where the writer puts its copy: the copy cannot be written.
  ASSERT_TRUE(QDir().mkpath(beside() + QStringLiteral("/blocked")));
  writePreference(s.preferences(), QStringLiteral("first"), QStringLiteral("one"));
  EXPECT_THROW(runToEnd(s.flushPendingWrites()), std::exception);
  EXPECT_EQ(failures, QStringList{QStringLiteral("preferences")});
  EXPECT_FALSE(s.flushBeforeQuit(3000)) << "quitting tries again, and says it failed";
  EXPECT_FALSE(fileText().contains("one"));

  ASSERT_TRUE(QDir(beside()).removeRecursively());
  runToEnd(written());
  EXPECT_TRUE(fileText().contains("one"));
}

TEST_F(PreferencesWriterTest, WhatACrashLeftBesideTheFileDoesNotStopWriting) {
  {
    QFile left(beside());
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("[General\n\x01\x02 half a file");
  }
  AppState& s = loadState();
  writePreference(s.preferences(), QStringLiteral("after"), QStringLiteral("the crash"));
  runToEnd(written());
  EXPECT_TRUE(fileText().contains("the crash"));
}

}  // namespace
}  // namespace voma::tests
