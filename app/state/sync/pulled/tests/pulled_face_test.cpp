// The book's face, catalog, accounts and owner roster as a pull applies them.
#include "state/sync/pulled/tests/pulled_face_fixture.h"
#include "state/members/book_members.h"

namespace voma::tests {
namespace {

// Applies header, catalog, account and owner roster records to a book owned by this device. Many
// tests are tables that follow one pattern: reset the local row, set the protected keys, apply a
// single record and see which side's name survives. The stamp normally decides, and the tables add
// the ties, the unstamped rows and the local changes waiting for push. Where the owner's device
// has to send something back, the test reads the fixture's queued list.
class PulledFaceTest : public PulledFaceFixture {};

// With at 0 the nameAt field is left out altogether, which makes an unstamped entry.
Json catalogName(const std::string& name, std::int64_t at) {
  Json face{{"name", name}};
  if (at > 0) face["nameAt"] = at;
  return Json{{"kind", "catalog_put"}, {"entryKey", "catalog/book/name"}, {"book", face}};
}

// Both stamps are always written, and here 0 stands for no stamp.
Json header(const std::string& name, std::int64_t nameAt, const std::string& currency = "CNY",
            std::int64_t currencyAt = 0) {
  return Json{{"kind", "header_put"}, {"name", name},           {"baseCurrency", currency},
              {"nameAt", nameAt},     {"currencyAt", currencyAt}, {"categories", Json::array()}};
}

TEST_F(PulledFaceTest, TheBookNameFollowsStampsThenSettlesOnTheLargerName) {
  struct Case {
    const char* what;
    Json record;
    std::int64_t localAt;
    const char* name;
  };
  // At equal stamps the name that sorts last wins: Zoo replaces Home, Attic does not. Without
  // stamps a catalog entry leaves the name and a header replaces it. The last two carry stamp 900
  // against 500 and would win by age, so it is the 28-character name and the blank one that are
  // refused.
  const Case cases[] = {
      {"equal stamps, larger pulled", catalogName("Zoo", 500), 500, "Zoo"},
      {"equal stamps, smaller pulled", catalogName("Attic", 500), 500, "Home"},
      {"newer pulled", catalogName("Attic", 600), 500, "Attic"},
      {"older pulled", catalogName("Zoo", 400), 500, "Home"},
      {"no stamps, catalog", catalogName("Zoo", 0), 0, "Home"},
      {"no stamps, header", header("Attic", 0), 0, "Attic"},
      {"too wide", catalogName("A name far wider than twenty", 900), 500, "Home"},
      {"blank", catalogName("   ", 900), 500, "Home"},
  };
  for (const Case& c : cases) {
    // An applied record can change the name and its stamp together, so each case sets both again.
    book().name = "Home";
    book().nameAt = c.localAt;
    apply(c.record);
    EXPECT_EQ(book().name, c.name) << c.what;
  }
}

TEST_F(PulledFaceTest, AHeaderWithoutStampsIsOrderedByItsChangeRecords) {
  book().nameAt = 5000;
  auto edit = [](std::int64_t at, const std::string& text) {
    return Json{{"id", "rec-" + std::to_string(at)}, {"at", at}, {"actorId", "p-o"}, {"scope", "book"},
                {"action", "edit"}, {"text", text}};
  };
  // With nameAt 0 the header takes its stamp from its own change records, namely the latest book
  // edit that ends in the header's name. Here that is 4000 against the local 5000, so Home stays.
  Json older = header("Attic", 0);
  older["records"] = Json::array({edit(4000, "name: Home→Attic")});
  apply(older);
  EXPECT_EQ(book().name, "Home");

  Json newer = header("Club", 0);
  // The edit at 6000 beats 5000, and that derived stamp is stored as the book's nameAt along with
  // the new name.
  newer["records"] = Json::array({edit(6000, "name: Home→Club")});
  apply(newer);
  EXPECT_EQ(book().name, "Club");
  EXPECT_EQ(book().nameAt, 6000);
}

TEST_F(PulledFaceTest, TheBaseCurrencyStaysOnceEntriesExistExceptThroughTheJoinPullsHeader) {
  // A single transaction in the book is enough to lock its base currency.
  Tx entry;
  entry.id = "tx-1";
  entry.bookId = "b1";
  s().transactions.push_back(entry);
  const Json entryRecord{{"kind", "catalog_put"},
                         {"entryKey", "catalog/book/baseCurrency"},
                         {"book", {{"baseCurrency", "usd"}, {"currencyAt", 900}}}};
  struct Case {
    const char* what;
    Json record;
    bool joinPull;
    const char* currency;
  };
  // The pulled stamp 900 beats 100 in all four cases, so only the lock can hold the change back.
  // It gives way when both conditions meet, a header record and the join pull; either one alone is
  // not enough.
  const Case cases[] = {
      {"catalog", entryRecord, false, "CNY"},
      {"catalog in the join pull", entryRecord, true, "CNY"},
      {"header", header("Home", 0, "USD", 900), false, "CNY"},
      {"header in the join pull", header("Home", 0, "USD", 900), true, "USD"},
  };
  for (const Case& c : cases) {
    book().baseCurrency = "CNY";
    book().currencyAt = 100;
    apply(c.record, c.joinPull);
    EXPECT_EQ(book().baseCurrency, c.currency) << c.what;
  }
  s().transactions.clear();
  apply(entryRecord);
  EXPECT_EQ(book().baseCurrency, "USD") << "a book without entries";
  // A local stamp of 0 lets 2000 win, so the refusal comes from the currency and not from its age.
  book().currencyAt = 0;
  apply(header("Home", 0, "BTC", 2000));
  EXPECT_EQ(book().baseCurrency, "USD") << "no crypto base currency";
}

TEST_F(PulledFaceTest, AProtectedNameOrCategoryStaysWhileTheRestApplies) {
  Category mine;
  mine.id = "c-1";
  mine.bookId = "b1";
  mine.name = "Mine";
  s().categories.push_back(mine);
  // Keys name single parts of the catalog, so one record can be held back in part: its name and
  // c-1 are skipped while c-2 is added.
  protect({"catalog/book/name", "catalog/categories/c-1"});
  Json record = header("Club", 900);
  // The pulled c-1 has stamp 99 against an unstamped local row and would win without the protected
  // key. c-2 names another book, and that name is replaced with b1.
  record["categories"] = Json::array({Json{{"id", "c-1"}, {"name", "Theirs"}, {"at", 99}},
                                      Json{{"id", "c-2"}, {"name", "New"}, {"bookId", "elsewhere"}}});
  apply(record);
  EXPECT_EQ(book().name, "Home");
  ASSERT_EQ(s().categories.size(), 2u);
  EXPECT_EQ(s().category("c-1")->name, "Mine");
  EXPECT_EQ(s().category("c-2")->bookId, "b1") << "a pulled category belongs to the book it came with";
}

TEST_F(PulledFaceTest, ADeletionEntryRemovesTheRowFromEveryTable) {
  Merchant shop;
  shop.id = "mer-1";
  shop.bookId = "b1";
  shop.name = "Shop";
  s().merchants.push_back(shop);
  Merchant other = shop;
  other.id = "mer-2";
  s().merchants.push_back(other);
  addAccount("acc-gone");
  addAccount("acc-kept");
  // The tables in this record are present but empty. An empty table does not clear the local one:
  // rows go only when a deletion names them, which is why mer-2 and acc-kept stay.
  const Json record{{"kind", "catalog_put"},
                    {"records", Json::array({deletion("rec-1", "book", "mer-1"),
                                             deletion("rec-2", "account", "acc-gone")})},
                    {"members", Json::array()},
                    {"permGroups", Json::array()},
                    {"categories", Json::array()},
                    {"merchants", Json::array()},
                    {"accounts", Json::array()}};
  apply(record);
  ASSERT_EQ(s().merchants.size(), 1u);
  EXPECT_EQ(s().merchants[0].id, "mer-2");
  EXPECT_EQ(accountIds(), std::vector<std::string>{"acc-kept"});
  // Both deletions are also kept as history after they have done their work.
  EXPECT_EQ(access().records()["b1"].size(), 2u);
  // The owner pushes back the header and access lists for the lost account.
  EXPECT_EQ(queued, (std::vector<std::string>{"header", "acl"}));
}

TEST_F(PulledFaceTest, TheOwnerQueuesPulledAccountsWhoseBucketsItHasNoKeyFor) {
  addAccount("acc-1", 10);
  // Only acc-2 is usable. The second row has a number as its id and the third lacks the account
  // prefix, so neither is stored nor queued.
  const Json record{{"kind", "catalog_put"},
                    {"entryKey", "catalog/accounts/acc-2"},
                    {"accounts", Json::array({Json{{"id", "acc-2"}, {"name", "New"}, {"at", 5}},
                                              Json{{"id", 7}, {"name", "Odd"}},
                                              Json{{"id", "x-3"}, {"name", "Not an account id"}}})}};
  apply(record);
  EXPECT_EQ(accountIds(), (std::vector<std::string>{"acc-2", "acc-1"})) << "new accounts come first";
  EXPECT_EQ(queued, (std::vector<std::string>{"account:acc-2", "acl"}));

  queued.clear();
  apply(record, true);
  EXPECT_TRUE(queued.empty()) << "nothing is pushed back during the join pull";
}

TEST_F(PulledFaceTest, APulledAccountMeetsTheLocalOneByStamp) {
  struct Case {
    const char* what;
    std::int64_t localAt, pulledAt;
    bool protectedKey;
    const char* name;
  };
  // A local stamp of 20 beats 10 and also holds at 20 against 20, while two unstamped copies let
  // the pulled one in. The protected key in the last case outweighs even a newer stamp.
  const Case cases[] = {
      {"newer pulled", 10, 20, false, "Pulled"},
      {"older pulled", 20, 10, false, "Local"},
      {"equal stamps", 20, 20, false, "Local"},
      {"both unstamped", 0, 0, false, "Pulled"},
      {"newer pulled while a local change waits", 10, 20, true, "Local"},
  };
  for (const Case& c : cases) {
    s().accounts.clear();
    addAccount("acc-1", c.localAt, "Local");
    // Set on every round, with an empty set where nothing waits, so that no case inherits the
    // protection of another.
    protect(c.protectedKey ? std::set<std::string>{"account:acc-1"} : std::set<std::string>{});
    apply(Json{{"kind", "account_put"}, {"account", {{"id", "acc-1"}, {"name", "Pulled"}, {"at", c.pulledAt}}}});
    ASSERT_EQ(s().accounts.size(), 1u) << c.what;
    EXPECT_EQ(s().accounts[0].name, c.name) << c.what;
  }
  // The loop leaves exactly one account behind, so a count of 1 means that acc-9 was not added.
  apply(Json{{"kind", "account_put"}, {"account", {{"id", "acc-9"}, {"bookId", "b2"}, {"name", "Foreign"}}}});
  EXPECT_EQ(s().accounts.size(), 1u) << "an account of another book is ignored";
}

TEST_F(PulledFaceTest, TheOwnerRosterAddsTheOwnersOtherDevicesButNeverThisOne) {
  // The roster lists this device along with the phone. Its own entry is filtered out, so a single
  // device remains.
  const Json record{{"kind", "owners_put"},
                    {"devices", Json::array({Json{{"id", "d00000000000000aa"}, {"code", "AAAA"}, {"name", "Phone"}},
                                             Json{{"id", s().device.deviceId}, {"name", "Me"}}})}};
  apply(record);
  const std::vector<OwnerDevice> devices = s().members().ownerDevicesOf("b1");
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].cloudId, "d00000000000000aa");
  EXPECT_EQ(devices[0].name, "Phone");
}

TEST_F(PulledFaceTest, APulledGroupMeetsTheLocalOneByStampAndUnpushedChangesKeepUnstampedRows) {
  struct Case {
    const char* what;
    std::int64_t localAt, pulledAt;
    bool catalogQueued;
    const char* name;
  };
  // The broad key "catalog" protects only unstamped rows: at 0 and 0 the local group stays, but
  // 600 against 500 still wins while the catalog waits. A key that names one row, as for the
  // protected category above, keeps a stamped row out too.
  const Case cases[] = {
      {"older pulled", 500, 400, false, "Local"},
      {"newer pulled", 500, 600, false, "Pulled"},
      {"equal stamps", 500, 500, false, "Local"},
      {"unstamped", 0, 0, false, "Pulled"},
      {"unstamped while the catalog waits for push", 0, 0, true, "Local"},
      {"newer pulled while the catalog waits for push", 500, 600, true, "Pulled"},
  };
  for (const Case& c : cases) {
    PermissionGroup local;
    local.id = "pg-1";
    local.bookId = "b1";
    local.name = "Local";
    local.at = c.localAt;
    // Replaces all groups, so slot 0 is the group under test in each round.
    access().groups() = {local};
    protect(c.catalogQueued ? std::set<std::string>{"catalog"} : std::set<std::string>{});
    apply(Json{{"kind", "catalog_put"},
               {"entryKey", "catalog/permGroups/pg-1"},
               {"permGroups", Json::array({Json{{"id", "pg-1"}, {"name", "Pulled"}, {"at", c.pulledAt}}})}});
    ASSERT_EQ(access().groups().size(), 1u) << c.what;
    EXPECT_EQ(access().groups()[0].name, c.name) << c.what;
  }
}

// pg-x carries the manage right, so taking it into b1 would bring a right that belongs to another
// book. A row that names no book, like pg-y, is given to b1.
TEST_F(PulledFaceTest, ARowNamingAnotherBookIsLeftOut) {
  apply(Json{{"kind", "catalog_put"},
             {"permGroups", Json::array({Json{{"id", "pg-x"}, {"bookId", "b2"}, {"manageLedger", true}},
                                         Json{{"id", "pg-y"}, {"name", "Ours"}}})},
             {"merchants", Json::array({Json{{"id", "mer-x"}, {"bookId", "b2"}, {"name", "Theirs"}}})}});
  EXPECT_TRUE(access().groups().size() == 1 && access().groups()[0].id == "pg-y");
  EXPECT_EQ(access().groups()[0].bookId, "b1");
  EXPECT_TRUE(s().merchants.empty());
}

TEST_F(PulledFaceTest, RecordsOfTheWrongShapeChangeNothing) {
  // One valid account is held so that both a wrongly added and a wrongly removed row would change
  // the count compared at the end.
  addAccount("acc-1", 10, "Local");
  const Json before = Json{{"name", book().name}, {"accounts", s().accounts.size()}};
  // Each record has a known kind but a part of the wrong type, or an empty id. The acl_put is the
  // subtle one: its accounts value is a single object with a proper id where an array belongs, and
  // it must not be read as a row.
  const Json records[] = {
      Json{{"kind", "catalog_put"}, {"book", "not an object"}, {"accounts", "nope"}, {"features", 3}},
      Json{{"kind", "header_put"}, {"name", 12}, {"categories", Json::object()}},
      Json{{"kind", "account_put"}, {"account", Json::array()}},
      Json{{"kind", "account_put"}, {"account", {{"id", ""}}}},
      Json{{"kind", "acl_put"}, {"accounts", {{"id", "acc-2"}}}},
      Json{{"kind", "owners_put"}, {"devices", "none"}},
  };
  for (const Json& record : records) apply(record);
  EXPECT_EQ((Json{{"name", book().name}, {"accounts", s().accounts.size()}}), before);
}

}  // namespace
}  // namespace voma::tests
