// The rule a pulled transaction meets the local copy by: stamps decide unless
// both copies say the same, and a dropped attachment makes them differ.
#include <gtest/gtest.h>

#include "state/sync/pulled/pulled_tx_merge.h"

namespace voma {
namespace {

// Both copies share the id, book and account, so a case can differ only in amount, stamp `at` and
// attachments. Each file's name is its id, with size and type fixed, so equal ids make equal
// files.
Tx copy(std::int64_t amount, std::int64_t at, std::vector<std::string> files = {}) {
  Tx t;
  t.id = "t1";
  t.bookId = "b1";
  t.accountId = "a1";
  t.amountCents = amount;
  t.at = at;
  for (const std::string& file : files) t.files.push_back(TxFile{file, file, 1, "image/png"});
  return t;
}

// Lets a failed case print the action as a word rather than a bare enum value; "?" is reached only
// by a value outside the three.
const char* nameOf(SyncTxPull action) {
  switch (action) {
    case SyncTxPull::apply:
      return "apply";
    case SyncTxPull::keep:
      return "keep";
    case SyncTxPull::keepAndPush:
      return "keepAndPush";
  }
  return "?";
}

TEST(PulledTxMerge, StampsDecideUnlessBothCopiesSayTheSame) {
  struct Case {
    const char* name;
    Tx local;
    Tx pulled;
    bool pending;
    SyncTxPull expected;
    std::size_t dropped;
  };
  // Stamps of 1 and 9 with the same amount give keep, so a newer stamp alone moves nothing.
  // `pending` matters here only between two unstamped copies: 5 against 6 at stamp 0 applies, but
  // is kept while pending. The dropped count is checked apart from the action: at equal stamps of
  // 3 the local copy is kept and "f1" is still reported.
  const Case cases[] = {
      {"same content, pulled newer", copy(5, 1), copy(5, 9), false, SyncTxPull::keep, 0},
      {"same content, local newer", copy(5, 9), copy(5, 1), false, SyncTxPull::keep, 0},
      {"pulled newer", copy(5, 1), copy(6, 2), true, SyncTxPull::apply, 0},
      {"local newer", copy(5, 3), copy(6, 2), false, SyncTxPull::keepAndPush, 0},
      {"equal stamps of 1 or more", copy(5, 4), copy(6, 4), false, SyncTxPull::keep, 0},
      {"both unstamped", copy(5, 0), copy(6, 0), false, SyncTxPull::apply, 0},
      {"both unstamped while pending", copy(5, 0), copy(6, 0), true, SyncTxPull::keep, 0},
      {"a dropped attachment, pulled newer", copy(5, 1, {"f1", "f2"}), copy(5, 2, {"f2"}), false, SyncTxPull::apply,
       1},
      {"a dropped attachment, equal stamps", copy(5, 3, {"f1"}), copy(5, 3), false, SyncTxPull::keep, 1},
      {"an added attachment", copy(5, 1), copy(5, 2, {"f1"}), false, SyncTxPull::apply, 0},
  };
  for (const Case& c : cases) {
    const PulledTxMerge merge = mergeWithLocal(c.local, c.pulled, c.pending);
    EXPECT_STREQ(nameOf(merge.action), nameOf(c.expected)) << c.name;
    EXPECT_EQ(merge.droppedFiles.size(), c.dropped) << c.name;
  }
}

TEST(PulledTxMerge, TheDroppedFilesAreTheLocalOnesThePulledCopyLacks) {
  const PulledTxMerge merge = mergeWithLocal(copy(5, 1, {"f1", "f2", "f3"}), copy(5, 2, {"f2", "f4"}), false);
  // This must stop the test on a wrong size, since the lines below index the vector. "f4" exists
  // only in the pulled copy and does not count; the rest keep their local order.
  ASSERT_EQ(merge.droppedFiles.size(), 2u);
  EXPECT_EQ(merge.droppedFiles[0].id, "f1");
  EXPECT_EQ(merge.droppedFiles[1].id, "f3");
}

}  // namespace
}  // namespace voma
