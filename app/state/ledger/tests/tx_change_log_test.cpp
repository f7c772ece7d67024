// The entry changes a screen may follow since it last read the entries: only when
// each notification since came after exactly one noted change, and the entry
// list's sizes chain to what it holds now.
#include <gtest/gtest.h>

#include "state/ledger/tx_change_log.h"

namespace voma::tests {
namespace {

Tx entry(const std::string& id) {
  Tx tx;
  tx.id = id;
  return tx;
}

TxChange posted(const std::string& id) { return {std::nullopt, entry(id), 0}; }
TxChange edited(const std::string& id) { return {entry(id), entry(id), 0}; }
TxChange deleted(const std::string& id) { return {entry(id), std::nullopt, 0}; }

TEST(TxChangeLogTest, GivesTheChangesSinceAMarkOnlyWhenNothingElseHappened) {
  // Each event is a noted change ('p'osted, 'e'dited, 'd'eleted, with the list's
  // size before it) or a notification ('n'); the mark is taken after `markAfter` events.
  struct Case {
    const char* what;
    std::string events;
    std::size_t markAfter;
    std::size_t sizeNow;
    std::optional<std::string> expected;  // the changes' ids, oldest first
  };
  const std::vector<Case> cases{
      {"nothing since", "pn", 2, 1, ""},
      {"one post", "pn", 0, 1, "a"},
      {"a post, an edit and a delete", "pnendn", 0, 0, "abc"},
      {"only those after the mark", "pnpn", 2, 2, "b"},
      {"a notification without a change", "pnn", 0, 1, std::nullopt},
      {"two changes before one notification", "ppn", 0, 2, std::nullopt},
      {"a second change before the first notification since", "ppnpn", 1, 3, std::nullopt},
      {"sizes that do not chain", "pn", 0, 7, std::nullopt},
  };
  for (const Case& c : cases) {
    TxChangeLog log;
    std::uint64_t mark = 0;
    std::size_t size = 0;
    std::size_t sizeAtMark = 0;
    char id = 'a';
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      if (i == c.markAfter) {
        mark = log.notified();
        sizeAtMark = size;
      }
      const std::string name(1, id);
      switch (c.events[i]) {
        case 'p': log.note(posted(name), size++); ++id; break;
        case 'e': log.note(edited(name), size); ++id; break;
        case 'd': log.note(deleted(name), size--); ++id; break;
        case 'n': log.noteNotified(); break;
      }
    }
    if (c.markAfter == c.events.size()) {
      mark = log.notified();
      sizeAtMark = size;
    }
    const auto changes = log.since(mark, sizeAtMark, c.sizeNow);
    ASSERT_EQ(changes.has_value(), c.expected.has_value()) << c.what;
    if (!changes) continue;
    std::string ids;
    for (const TxChange* change : *changes) ids += change->after ? change->after->id : change->before->id;
    EXPECT_EQ(ids, *c.expected) << c.what;
  }
}

TEST(TxChangeLogTest, AChangeLetGoOfIsNeverLeftOut) {
  // Two posts before the first notification, then one edit before each of fifteen
  // more: the log lets the first post go, and the second alone must not be taken
  // for all that came before that notification.
  TxChangeLog log;
  log.note(posted("a"), 0);
  log.note(posted("b"), 1);
  log.noteNotified();
  for (int i = 0; i < 15; ++i) {
    log.note(edited("b"), 2);
    log.noteNotified();
  }
  EXPECT_FALSE(log.since(0, 1, 2).has_value());
  EXPECT_TRUE(log.since(1, 2, 2).has_value()) << "from the next notification on, each had its one change";
}

}  // namespace
}  // namespace voma::tests
