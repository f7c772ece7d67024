// A round's facts read from a sync state's text must be what reading the state's
// tree gives, or nothing, so that the tree decides.
#include <gtest/gtest.h>

#include "domain/common/json.h"
#include "domain/crypto/memory_secret_store.h"
#include "domain/sync/sync_box_worker.h"
#include "domain/sync/sync_facts_text.h"
#include "domain/sync/sync_secrets.h"
#include "domain/sync/sync_state_queries.h"
#include "domain/tests/run_task.h"

namespace voma {
namespace {

using test::runTask;

void expectSameFacts(const SyncBookFacts& read, const SyncBookFacts& tree) {
  EXPECT_EQ(read.joined, tree.joined);
  EXPECT_EQ(read.awaitingJoin, tree.awaitingJoin);
  EXPECT_EQ(read.catalogSeen, tree.catalogSeen);
  EXPECT_EQ(read.keeper, tree.keeper);
  EXPECT_EQ(read.keeperNew, tree.keeperNew);
  EXPECT_EQ(read.keyedBuckets, tree.keyedBuckets);
  EXPECT_EQ(read.baseline.accountCaps, tree.baseline.accountCaps);
  EXPECT_EQ(read.baseline.gapBuckets, tree.baseline.gapBuckets);
  EXPECT_EQ(read.baseline.pushed, tree.baseline.pushed);
  EXPECT_EQ(read.baseline.synced, tree.baseline.synced);
}

struct FactsRig {
  FactsRig() { test::ensureQtApp(); }
  // The facts through the state's tree: a small state is always read that way.
  SyncBookFacts treeFactsOf(const std::string& text) {
    runTask(store->write(syncBookEntry("book1"), text));
    return runTask(syncBookFactsOf(secrets, "book1"));
  }

  std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
  SyncSecrets secrets{store, SyncAppLock{}};
};

TEST(SyncFactsText, StatesReadAsTheirTreeReadsThem) {
  const std::vector<std::string> states{
      R"({"joined":true,"awaitPull":true,"catalogSeen":true,"keeper":true,"keeperNew":true,)"
      R"("deks":{"header":"a2V5","acc-1":"","acc-2":null,"acc-3":5},"wraps":{"header":"x"},"cursor":17,)"
      R"("pullGaps":{"doc-1":4,"doc-2":{}},"accountCaps":{"acc-1":"read","acc-2":"write"},)"
      R"("pushed":["tx:a","tx:b"],"synced":{"header":"d0","tx:a":"d1","tx:b":"d2"}})",
      // A keeper of a book it did not join is none; a flag must be true itself.
      R"({"keeper":true,"joined":1,"catalogSeen":"true","accountCaps":[1],"deks":[]})",
      // A repeated key inside a map takes its last value.
      R"({"synced":{"b":"1","a":"2","b":"3"},"deks":{"h":"k","h":null,"g":"","g":"k"}})",
      R"({"pushed":null,"synced":null,"pullGaps":null,"accountCaps":null,"deks":null})",
      R"({"synced":{"tx:\u00e9\n":"d\"1","tx:\u0000":"d2"},"pushed":["tx:\u4e2d"]})",
      R"({})",
      R"([1,2])",
      R"("text")",
  };
  for (const std::string& text : states) {
    SCOPED_TRACE(text);
    FactsRig rig;
    const std::optional<SyncBookFacts> read = syncBookFactsOfPlainText(text);
    ASSERT_TRUE(read);
    expectSameFacts(*read, rig.treeFactsOf(text));
  }
}

// Whatever the tree decides otherwise, or refuses, is left to it.
TEST(SyncFactsText, WhatTheTreeDecidesOtherwiseIsLeftToIt) {
  const std::vector<std::string> states{
      R"({"synced":{"a":"1"})",                       // not JSON
      "\xEF\xBB\xBF{}",                               // a byte order mark
      R"({"synced":{"a":"1"},"synced":{"b":"2"}})",   // a repeated field
      R"({"pushed":["tx:a",3]})",                     // a pushed key that is no text
      R"({"synced":{"a":1}})",                        // a digest that is no text
      R"({"pushed":{"a":1}})",                        // pushed that is no list
      R"({"synced":["a"]})",                          // synced that is no map
      R"({"pullGaps":["doc-1"]})",                    // gaps that are no map
      R"({"accountCaps":{"acc-1":2}})",               // a cap that is no text
      R"({"v":2,"kind":"app","wrap":"c2VhbGVk"})",    // a sealed state's envelope
  };
  for (const std::string& text : states) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(syncBookFactsOfPlainText(text));
  }
}

// A large state is read from its text when the app lock is off; sealed under the
// lock it is read through its tree. Both give the same facts.
TEST(SyncFactsText, ALargeStateGivesTheFactsItsTreeGives) {
  FactsRig rig;
  Json state{{"joined", true}, {"deks", {{"header", "a2V5"}}}, {"pushed", Json::array({"tx:p"})}};
  Json synced = Json::object();
  for (int i = 0; i < 6000; ++i) synced["tx:" + std::to_string(100000 + i)] = std::string(64, static_cast<char>('a' + i % 6));
  state["synced"] = synced;
  runTask(rig.secrets.saveBook("book1", state));
  const std::optional<SecretText> stored = runTask(rig.secrets.storedBookState("book1"));
  ASSERT_TRUE(stored);
  ASSERT_GE(stored->size, kLargeSyncStateText);
  const SyncBookFacts plain = runTask(syncBookFactsOf(rig.secrets, "book1"));
  EXPECT_EQ(plain.baseline.synced.size(), 6000u);

  SyncSecrets sealed{rig.store, SyncAppLock{true, Bytes(32, 7)}};
  runTask(sealed.saveBook("book2", state));
  expectSameFacts(plain, runTask(syncBookFactsOf(sealed, "book2")));
}

}  // namespace
}  // namespace voma
