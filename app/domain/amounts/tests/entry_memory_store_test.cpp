/*
 * Runs the store over a real INI file in a temporary directory, checking the raw settings values
 * as well as what the store reads back. Each test gets its own fixture and so its own file, and no
 * state passes between tests.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "domain/amounts/entry_memory_store.h"

namespace voma {
namespace {

class EntryMemoryStoreTest : public ::testing::Test {
 protected:
  // The order of these members matters: settings needs the path from dir, and store needs
  // settings. Destruction runs in reverse, so the directory is removed last.
  QTemporaryDir dir;
  QSettings settings{dir.filePath("prefs.ini"), QSettings::IniFormat};
  EntryMemoryStore store{settings};
};

TEST_F(EntryMemoryStoreTest, AnArrayReadsAsNoneAndIsOverwrittenByTheNextWrite) {
  settings.setValue("compose_last", "[1,2,3]");
  EXPECT_EQ(store.readLast("b1"), std::nullopt);
  ComposeLast last;
  last.type = TxType::income;
  last.categoryId = "c9";
  store.writeLast("b1", last);
  EXPECT_EQ(settings.value("compose_last").toString().toStdString(),
            R"({"b1":{"shortcut":false,"type":"income","doc":null,"accountId":null,"toAccountId":null,)"
            R"("categoryId":"c9","memberId":null}})");
  EXPECT_EQ(store.readLast("b1"), last);
}

TEST_F(EntryMemoryStoreTest, ValuesSurviveAReopenedStore) {
  ComposeLast last;
  last.doc = BookDocKind::collect;
  store.writeLast("b1", last);
  store.writeFeePct("b1", 1.5, 0);
  store.writeFeePct("", 9, 9);  // without a book nothing is stored
  // Pending changes go to prefs.ini before a second QSettings object opens the same path.
  settings.sync();

  QSettings reopened(dir.filePath("prefs.ini"), QSettings::IniFormat);
  EntryMemoryStore again(reopened);
  EXPECT_EQ(again.readLast("b1"), last);
  EXPECT_EQ(again.readFeePct("b1"), (FeePctMemory{1.5, 0}));
  // The exact text also proves that the write with an empty book id left no second key.
  EXPECT_EQ(reopened.value("compose_fee_pct").toString().toStdString(), R"({"b1":{"out":1.5,"in":0.0}})");
}

TEST_F(EntryMemoryStoreTest, AValueOfAnotherTypeReadsAsNothingRemembered) {
  // The number 42 holds no entry for a book, so it reads as none and does not hinder the next
  // write.
  settings.setValue("compose_fee_pct", 42);
  EXPECT_EQ(store.readFeePct("b1"), std::nullopt);
  store.writeFeePct("b1", 0.5, 0);
  EXPECT_EQ(store.readFeePct("b1"), (FeePctMemory{0.5, 0}));
}

}  // namespace
}  // namespace voma
