// Finding entries through the kept places: every answer must be the one a plain
// pass over the list gives, whatever happened to the list since the last look-up.
#include <gtest/gtest.h>

#include <functional>

#include "state/tx_places.h"

namespace voma {
namespace {

Tx entry(const std::string& id, const std::string& bookId = "b1") {
  Tx tx;
  tx.id = id;
  tx.bookId = bookId;
  return tx;
}

std::vector<std::size_t> plainPass(const std::vector<Tx>& txs, const std::string& id) {
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < txs.size(); ++i) {
    if (txs[i].id == id && txs[i].bookId == "b1") places.push_back(i);
  }
  return places;
}

// A list of 40 entries of "b1" with a few of another book among them, whose
// places were made by a first look-up or made aside for the whole list.
struct Listed {
  explicit Listed(bool madeAside) {
    for (int i = 0; i < 40; ++i) {
      txs.push_back(entry("t" + std::to_string(i)));
      if (i % 10 == 3) txs.push_back(entry("t" + std::to_string(i), "b2"));
    }
    if (madeAside) {
      places = TxPlaces::madeFor(txs, "b1");
    } else {
      places.find(txs, "b1", "t0");
    }
  }
  void remove(std::size_t place) {
    txs.erase(txs.begin() + static_cast<std::ptrdiff_t>(place));
    places.noteRemoved(place);
  }
  std::vector<Tx> txs;
  TxPlaces places;
};

TEST(TxPlacesTest, EveryLookUpAnswersAsAPlainPassAfterTheListChanged) {
  struct Case {
    const char* name;
    std::function<void(Listed&)> change;
  };
  const Case cases[] = {
      {"nothing changed", [](Listed&) {}},
      {"entries appended", [](Listed& l) { l.txs.push_back(entry("new-1")); l.txs.push_back(entry("new-2")); }},
      {"removals told, early and late", [](Listed& l) { l.remove(30); l.remove(0); l.remove(5); }},
      {"a removal, then an append, then a removal",
       [](Listed& l) {
         l.remove(2);
         l.txs.push_back(entry("new-1"));
         l.remove(10);
       }},
      {"an appended entry removed", [](Listed& l) { l.txs.push_back(entry("new-1")); l.remove(l.txs.size() - 1); }},
      {"a removal not told", [](Listed& l) { l.txs.erase(l.txs.begin() + 7); }},
      {"an entry replaced in place", [](Listed& l) { l.txs[12] = entry("swapped"); }},
      {"the list replaced whole", [](Listed& l) { l.txs = {entry("t39"), entry("t1"), entry("t2")}; }},
      {"an id carried twice", [](Listed& l) { l.txs.push_back(entry("t4")); }},
      {"more removals than the places are shifted for",
       [](Listed& l) {
         for (int i = 0; i < 70 && !l.txs.empty(); ++i) {
           l.remove(l.txs.size() / 2);
           l.txs.push_back(entry("again-" + std::to_string(i)));
         }
       }},
  };
  for (const bool madeAside : {false, true}) {
    SCOPED_TRACE(madeAside ? "places made aside" : "places made by a look-up");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Listed listed(madeAside);
      c.change(listed);
      std::vector<std::string> ids{"swapped", "new-1", "new-2", "missing"};
      for (int i = 0; i < 40; ++i) ids.push_back("t" + std::to_string(i));
      for (int i = 0; i < 70; ++i) ids.push_back("again-" + std::to_string(i));
      // Twice: the second look-up goes through what the first one rebuilt.
      for (int round = 0; round < 2; ++round) {
        for (const std::string& id : ids) {
          EXPECT_EQ(listed.places.findAll(listed.txs, "b1", id), plainPass(listed.txs, id)) << id;
        }
      }
    }
  }
}

// Appended entries are taken in and told removals shift the places: finding any
// entry then reads the list no more, whether the places were made by a first
// look-up or aside.
TEST(TxPlacesTest, AppendsAndToldRemovalsAreFollowedWithoutReadingTheList) {
  for (const bool madeAside : {false, true}) {
    SCOPED_TRACE(madeAside ? "places made aside" : "places made by a look-up");
    Listed listed(madeAside);
    const std::size_t reads = listed.places.wholeReads();
    for (int i = 0; i < 20; ++i) {
      listed.txs.push_back(entry("new-" + std::to_string(i)));
      listed.remove(static_cast<std::size_t>(i * 2));
      ASSERT_EQ(listed.places.find(listed.txs, "b1", "new-" + std::to_string(i)), listed.txs.size() - 1);
    }
    for (const Tx& tx : listed.txs) {
      if (tx.bookId != "b1") continue;
      EXPECT_EQ(listed.places.findAll(listed.txs, "b1", tx.id), plainPass(listed.txs, tx.id));
    }
    EXPECT_EQ(listed.places.wholeReads(), reads);
  }
}

TEST(TxPlacesTest, AnotherBooksEntriesAreNotFound) {
  Listed listed(false);
  EXPECT_EQ(listed.places.find(listed.txs, "b2", "t3"), std::optional<std::size_t>(4));
  EXPECT_EQ(listed.places.find(listed.txs, "b1", "t3"), std::optional<std::size_t>(3));
  EXPECT_EQ(listed.places.find(listed.txs, "b3", "t3"), std::nullopt);
}

}  // namespace
}  // namespace voma
