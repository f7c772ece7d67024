// Creating books from the wizard's choices and changing their face, against a
// real vault, with the sync calls written down.
#include <QTemporaryDir>
#include <fstream>

#include "domain/common/clock.h"
#include "state/tests/state_fixture.h"
#include "state/members/book_members.h"
#include "state/catalog/book_catalog.h"

namespace voma::tests {
namespace {


// Adds books to a loaded app state, changes their name, currency, cover and mode, then checks the
// rows in memory, the rows in the vault and the order of sync calls. The state is loaded with a
// recording sync that turns each call it overrides into one line of text, so that order can be
// compared as a list of strings. Tests either create books through the catalog or place a ready
// cloud book straight into memory. Writes are queued, so a test flushes them before it reads the
// vault or the stored catalog.
class RecordingSync : public NoSyncCoordination {
 public:
  // Kept in order of arrival and mostly compared whole, so an extra call fails a test just as a
  // missing one does.
  std::vector<std::string> calls;
  void pushCloud(const std::string& bookId) override { calls.push_back("push " + bookId); }
  void pushCloudSoon(const std::string& bookId) override { calls.push_back("push soon " + bookId); }
  void noteCatalogEdit(const std::string& bookId, const std::string& key) override {
    calls.push_back("edit " + bookId + " " + key);
  }
  void replaceFromLocal(const std::string& bookId) override { calls.push_back("replace " + bookId); }
  void syncIfEntered(const std::string& bookId) override { calls.push_back("enter " + bookId); }
  // The suffix appears only with the flag set, so "sync b" and "sync b maintain" tell the two
  // kinds of call apart.
  void syncBook(const std::string& bookId, bool maintain) override {
    calls.push_back("sync " + bookId + (maintain ? " maintain" : ""));
  }
  QCoro::Task<> clearCloudMemory(std::string bookId) override {
    calls.push_back("clear " + bookId);
    co_return;
  }

 protected:
  // One call gives one line with its keys in the given order: catalog, cover and header for c1
  // become "enqueue c1 catalog cover header". Splitting the keys over two calls would therefore
  // show up as two lines.
  void queueKeys(const std::string& bookId, const std::vector<std::string>& keys) override {
    std::string line = "enqueue " + bookId;
    for (const std::string& key : keys) line += " " + key;
    calls.push_back(line);
  }
};

// Drafts differ only in name, type and merchant. The opening amount is not zero, so a test can
// tell that it was carried over to the account.
AccountDraft draft(const std::string& name, AccountType type = AccountType::cash,
                   std::optional<Merchant> merchant = std::nullopt) {
  AccountDraft each;
  each.name = name;
  each.type = type;
  each.currency = "CNY";
  each.icon = "wallet";
  each.openingCents = 1234;
  each.merchant = std::move(merchant);
  return each;
}

// Drafts that take the same result share its id, which is how a test asks for two accounts of one
// merchant.
Merchant wizardMerchant(const std::string& id, const std::string& name) {
  Merchant merchant;
  merchant.id = id;
  merchant.name = name;
  merchant.icon = "shop";
  return merchant;
}

// GoogleTest builds a new fixture object for each test, so the recorder starts empty every time.
class BooksTest : public StateFixture {
 protected:
  // The fixture keeps owning the state; the returned reference holds until the state is replaced
  // or reset.
  AppState& loadRecorded() {
    AppStateEnv e = env();
    e.sync = sync;
    // The lambda is a temporary that lives to the end of this statement. Its captured references
    // stay valid because runToEnd finishes the coroutine within the same statement.
    runToEnd([&]() -> QCoro::Task<> { state = co_await AppState::load(e); }());
    // Drops whatever loading itself recorded, so the tests see the calls of their own steps alone.
    sync->calls.clear();
    return *state;
  }

  // The least a book needs to be accepted. The mode is left at its default, which gives a local
  // book.
  NewBookOptions named(const std::string& name) {
    NewBookOptions options;
    options.name = name;
    options.baseCurrency = "CNY";
    return options;
  }

  // Returns once addBook has ended; its vault writes may still be queued, so tests flush before
  // reading them.
  void add(NewBookOptions options) { runToEnd(state->catalog().addBook(std::move(options))); }

  // Throws when the name is missing, which fails the test instead of handing back a wrong book.
  // The reference points into the list of books, so it must not be kept across another add.
  const Book& only(const std::string& name) {
    for (const Book& each : state->books) {
      if (each.name == name) return each;
    }
    throw std::runtime_error("no book " + name);
  }

  // A record without text becomes an empty string and so keeps its place in the count. The book
  // must have a configuration, as the result is used without a check.
  std::vector<std::string> recordTexts(const std::string& bookId) {
    std::vector<std::string> texts;
    const std::optional<BookConfigPayload> config = state->configOf(bookId);
    for (const OpRecord& record : config->records) texts.push_back(record.text.value_or(""));
    return texts;
  }

  // A cloud book "c1" held in memory, with this device as its owner unless told.
  void cloudBook(MemberRole role = MemberRole::owner) {
    // The stored word "private" stands for BookMode::private_.
    Book book = Book::fromJson(Json{{"id", "c1"}, {"name", "Club"}, {"mode", "private"}});
    book.serverUrl = "https://sync.example";
    book.tlsPin = "pin";
    book.serverKey = "key";
    // Put in memory directly rather than through addBook, so no sync call is recorded while the
    // book is set up.
    state->books.push_back(book);
    state->currentBookId = "c1";
    // Marked as loaded because its contents exist in memory alone.
    access().loaded().insert("c1");
    Person self;
    // The member carries this device's id, which ties it to the device under test. It stays at
    // index 0, where the tests change its role and groups.
    self.id = state->device.deviceId;
    self.role = role;
    // The second member has a role, a device code and a group, so that a switch to local has
    // something of each to take away.
    Person other;
    other.id = "m-2";
    other.role = MemberRole::admin;
    other.deviceCode = "VOMA-AAAA-BBBB";
    other.permGroupIds = {"g-1"};
    access().members()["c1"] = {self, other};
  }

  // Shared with the state through its environment, so a test can read the calls while the state is
  // still using it.
  std::shared_ptr<RecordingSync> sync = std::make_shared<RecordingSync>();
};

// Follows one creation from the wizard's options to the stored rows. Five drafts go in, and the
// checks cover which survive, what is rewritten on the way and what is kept as given.
TEST_F(BooksTest, ABookIsCreatedCurrentLoadedAndWrittenWithItsStarterAccounts) {
  AppState& s = loadRecorded();
  NewBookOptions options = named("  Home  ");
  Category food;
  food.id = "c-food";
  // A foreign book id on purpose: the category is later found under the new book, so creation has
  // to rewrite this field while keeping the category's own id.
  food.bookId = "elsewhere";
  food.name = "Food";
  options.categories = {food};
  const Merchant shop = wizardMerchant("w-shop", "Shop");
  // The last name has ten characters and comes back with eight: an account name that is too long
  // is cut, whereas a book name that is too long is refused.
  options.accounts = {draft("Wallet"),
                      draft("   "),
                      draft("Shop card", AccountType::platform, shop),
                      draft("Shop credit", AccountType::liability, shop),
                      draft("零钱零钱零钱零钱零钱", AccountType::debit)};
  add(options);

  ASSERT_EQ(s.books.size(), 1u);
  const Book book = s.books[0];
  EXPECT_EQ(book.name, "Home");
  EXPECT_EQ(s.currentBookId, book.id);
  EXPECT_EQ(book.mode, BookMode::local);
  EXPECT_TRUE(s.bookById(book.id));
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(book.id.rfind("book-", 0), 0u);

  ASSERT_EQ(s.merchants.size(), 1u) << "two accounts of one merchant share it";
  const Merchant merchant = s.merchants[0];
  EXPECT_EQ(merchant.name, "Shop");
  EXPECT_NE(merchant.id, "w-shop");
  EXPECT_TRUE(merchant.id.starts_with("mer-")) << "the activity log knows merchants by this prefix: " << merchant.id;
  EXPECT_EQ(merchant.bookId, book.id);

  ASSERT_EQ(s.accounts.size(), 4u) << "a blank name makes no account";
  // In draft order with the blank one left out, so index i pairs each account with its row. The
  // two Shop accounts differ in colour although they share a merchant, so the colour cannot come
  // from the merchant.
  const struct {
    std::string name;
    std::int64_t color;
    std::optional<std::string> merchantId;
  } expected[] = {{"Wallet", 0xffc8924a, std::nullopt},
                  {"Shop card", 0xff3d8b8b, merchant.id},
                  {"Shop credit", 0xffc43c3c, merchant.id},
                  {"零钱零钱零钱零钱", 0xffd4a04a, std::nullopt}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.accounts[i].name, expected[i].name);
    EXPECT_EQ(s.accounts[i].color, expected[i].color);
    EXPECT_EQ(s.accounts[i].merchantId, expected[i].merchantId);
    EXPECT_EQ(s.accounts[i].bookId, book.id);
    EXPECT_EQ(s.accounts[i].openingCents, 1234);
  }
  ASSERT_EQ(s.categoriesOf(book.id).size(), 1u);
  EXPECT_EQ(s.categoriesOf(book.id)[0].id, "c-food");

  const std::vector<Person> members = s.members().membersOf(book.id);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].role, MemberRole::owner);
  EXPECT_EQ(members[0].id, s.device.deviceId);

  EXPECT_TRUE(s.catalog().hasBookFeedback());
  // Taking the feedback also empties it, which the next two checks confirm.
  EXPECT_EQ(s.catalog().takeBookFeedback(), (std::vector<BookFeedback>{{BookFeedbackKind::created, "Home"}}));
  EXPECT_FALSE(s.catalog().hasBookFeedback());
  EXPECT_TRUE(s.catalog().takeBookFeedback().empty());

  // The key and the configuration are read from the vault below, so the queued writes have to land
  // first.
  runToEnd(s.flushPendingWrites());
  const std::optional<Bytes> key = resultOf(s.store()->loadDeviceWrap(book.id));
  ASSERT_TRUE(key) << "the new book got a key of its own";
  const std::optional<Json> config = s.store()->readConfigPayload(*key, book.id);
  ASSERT_TRUE(config);
  EXPECT_EQ((*config)["book"]["name"], "Home");
  EXPECT_EQ((*config)["accounts"].size(), 4u);
  EXPECT_EQ(Json::parse(pref("book_catalog").toStdString())["currentBookId"], book.id);
  EXPECT_TRUE(sync->calls.empty()) << "a local book never syncs";
}

// The two variants of Home are duplicates only once trimmed. The other rows try a blank name, one
// that is too long, and currencies that are refused in upper and lower case or when blank.
TEST_F(BooksTest, RejectedNamesDuplicatesAndCurrenciesCreateNothing) {
  AppState& s = loadRecorded();
  add(named("Home"));
  // Removes the notice about Home, so any feedback seen in the loop would come from a refused
  // attempt.
  s.catalog().takeBookFeedback();
  const struct {
    std::string name;
    std::string currency;
  } refused[] = {{" Home ", "CNY"}, {"Home\t", "USD"}, {"", "CNY"}, {"   ", "CNY"},
                 {"A name much too long to fit", "CNY"}, {"Trip", "BTC"}, {"Trip", "eth"}, {"Trip", " "}};
  for (const auto& each : refused) {
    SCOPED_TRACE(each.name + "/" + each.currency);
    NewBookOptions options = named(each.name);
    options.baseCurrency = each.currency;
    add(options);
    EXPECT_EQ(s.books.size(), 1u);
    EXPECT_FALSE(s.catalog().hasBookFeedback());
  }
  // The same name passes with CNY, so the Trip rows above failed on their currency alone.
  add(named("Trip"));
  EXPECT_EQ(s.books.size(), 2u);
  EXPECT_EQ(s.currentBookId, only("Trip").id);
  EXPECT_FALSE(access().loaded().contains(only("Home").id)) << "the other book was released";
}

// A bad connection does not refuse the book; it is created as a local one. Case A also shows the
// clean-up: the trailing slash goes, and the pin and key are trimmed.
TEST_F(BooksTest, APrivateBookNeedsAGoodAddressPinAndKey) {
  AppState& s = loadRecorded();
  const struct {
    std::string name, url, pin, key;
    bool cloud;
  } cases[] = {{"A", "https://sync.example/", " pin ", " key ", true},
               {"B", "http://sync.example", "pin", "key", false},
               {"C", "https://sync.example", "  ", "key", false},
               {"D", "https://sync.example", "pin", "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewBookOptions options = named(c.name);
    options.mode = BookMode::private_;
    options.serverUrl = c.url;
    options.tlsPin = c.pin;
    options.serverKey = c.key;
    add(options);
    const Book& book = only(c.name);
    EXPECT_EQ(book.mode, c.cloud ? BookMode::private_ : BookMode::local);
    if (c.cloud) {
      EXPECT_EQ(book.serverUrl, "https://sync.example");
      EXPECT_EQ(book.tlsPin, "pin");
      EXPECT_EQ(book.serverKey, "key");
    } else {
      // The fallback keeps no part of the connection, not even the fields that were good by
      // themselves.
      EXPECT_FALSE(book.serverUrl || book.tlsPin || book.serverKey);
    }
  }
  runToEnd(s.flushPendingWrites());
  EXPECT_EQ(sync->calls, std::vector<std::string>{"sync " + only("A").id + " maintain"}) << "its first sync follows the writes";
}

TEST_F(BooksTest, TheChosenCoverIsCopiedIntoTheCoversFolder) {
  AppState& s = loadRecorded();
  const std::string picked = dir.filePath("picked.png").toStdString();
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // cover is copied.
  std::ofstream(picked, std::ios::binary) << "png";
  NewBookOptions options = named("Home");
  options.coverImagePath = picked;
  add(options);
  const Book book = s.books[0];
  ASSERT_TRUE(book.coverPath);
  // The copy is named after the book and takes the extension of the picked file.
  EXPECT_EQ(std::filesystem::path(*book.coverPath), paths.documentsDir / "book_covers" / (book.id + ".png"));
  EXPECT_TRUE(std::filesystem::exists(*book.coverPath));

  NewBookOptions missing = named("Trip");
  missing.coverImagePath = dir.filePath("none.png").toStdString();
  add(missing);
  EXPECT_FALSE(only("Trip").coverPath) << "a cover that cannot be copied leaves the book without one";
}

TEST_F(BooksTest, UpdatesStampTheFaceAndLeaveChangeRecords) {
  AppState& s = loadRecorded();
  add(named("Home"));
  const std::string id = s.books[0].id;
  // With the clock held at 5000, stamps can be checked as exact numbers.
  Clock::pin(Clock::fromMillis(5000));

  s.catalog().updateBook(id, {.name = " Home "});
  EXPECT_EQ(s.books[0].nameAt, 0) << "the same name stamps nothing";
  EXPECT_TRUE(recordTexts(id).empty());

  // The line break stays in the name, but the change record below shows it as a space. The
  // currency is trimmed and put in upper case.
  s.catalog().updateBook(id, {.name = "Flat\nshare", .baseCurrency = " usd "});
  EXPECT_EQ(s.books[0].name, "Flat\nshare");
  EXPECT_EQ(s.books[0].nameAt, 5000);
  EXPECT_EQ(s.books[0].baseCurrency, "USD");
  EXPECT_EQ(s.books[0].currencyAt, 5000);

  // The clock still says 5000 and the name already carries that stamp, so the new one becomes
  // 5001.
  s.catalog().updateBook(id, {.name = "Flat", .baseCurrency = "BTC"});
  EXPECT_EQ(s.books[0].nameAt, 5001) << "a stamp always moves forward";
  EXPECT_EQ(s.books[0].baseCurrency, "USD") << "a rejected currency counts as not given";

  // The cover has a stamp of its own: it gets 5000 although the name is already at 5001.
  s.catalog().updateBook(id, {.coverPath = "/somewhere/old.png"});
  EXPECT_EQ(s.books[0].coverPath, "/somewhere/old.png");
  EXPECT_EQ(s.books[0].coverAt, 5000);
  s.catalog().updateBook(id, {.coverPath = "/somewhere/new.png", .clearCover = true});
  EXPECT_FALSE(s.books[0].coverPath) << "clearing wins";
  EXPECT_EQ(s.books[0].coverAt, 5001);
  s.catalog().updateBook("unknown", {.name = "Other"});
  // The pin is shared by the whole process, so it is released before other tests run.
  Clock::pin(std::nullopt);

  // Five records for the changes that took effect. The unchanged name, the refused currency and
  // the unknown book leave none.
  EXPECT_EQ(recordTexts(id), (std::vector<std::string>{"name:Home→Flat share", "currency:CNY→USD",
                                                       "name:Flat share→Flat", "cover", "cover"}));
  const OpRecord first = s.configOf(id)->records.front();
  EXPECT_EQ(first.scope, "book");
  EXPECT_EQ(first.action, "edit");
  EXPECT_EQ(first.actorId, s.device.deviceId);
  runToEnd(s.flushPendingWrites());
  EXPECT_EQ(Json::parse(pref("book_catalog").toStdString())["books"][0]["name"], "Flat");
}

TEST_F(BooksTest, ACurrencyChangeIsRefusedOnceTheBookHasEntries) {
  AppState& s = loadRecorded();
  add(named("Home"));
  const std::string id = s.books[0].id;
  // Added in memory only; the vault does not hold this entry until its rows are persisted below.
  s.transactions.push_back(Tx::fromJson(Json{{"id", "t-1"}, {"bookId", id}, {"happenedAt", 0}, {"amountCents", 5}}));
  s.catalog().updateBook(id, {.name = "Flat", .baseCurrency = "USD"});
  EXPECT_EQ(s.books[0].baseCurrency, "CNY");
  EXPECT_EQ(s.books[0].currencyAt, 0);
  EXPECT_EQ(s.books[0].name, "Flat") << "the other changes of the call still apply";
  EXPECT_EQ(recordTexts(id), std::vector<std::string>{"name:Home→Flat"});

  // A book not in memory has its entries in the vault only.
  runToEnd(s.persistTxRows(id));
  runToEnd(s.flushPendingWrites());
  add(named("Trip"));
  // Without this the following checks could be answered from memory and would prove nothing about
  // the vault.
  ASSERT_FALSE(access().loaded().contains(id));
  EXPECT_TRUE(s.catalog().bookHasEntries(id));
  s.catalog().updateBook(id, {.baseCurrency = "USD"});
  EXPECT_EQ(s.bookById(id)->baseCurrency, "CNY");
  EXPECT_FALSE(s.catalog().bookHasEntries(only("Trip").id));
}

TEST_F(BooksTest, ACloudBookQueuesItsKeysAndOnlyItsManagersChangeIt) {
  loadRecorded();
  cloudBook();
  AppState& s = *state;
  // The edit is noted before the key is queued, and the push comes last.
  s.catalog().updateBook("c1", {.name = "Club 2"});
  EXPECT_EQ(sync->calls, (std::vector<std::string>{"edit c1 catalog/book/name", "enqueue c1 catalog", "push c1"}));
  sync->calls.clear();
  // A cover change notes no catalog edit but queues three keys in a single call.
  s.catalog().updateBook("c1", {.coverPath = "/covers/c1.png"});
  EXPECT_EQ(sync->calls, (std::vector<std::string>{"enqueue c1 catalog cover header", "push c1"}));

  // A member without a managing group changes nothing.
  access().members()["c1"][0].role = MemberRole::member;
  sync->calls.clear();
  s.catalog().updateBook("c1", {.name = "Mine"});
  EXPECT_EQ(s.bookById("c1")->name, "Club 2");
  // With one it changes the face, but never the connection.
  PermissionGroup managers;
  managers.id = "g-own";
  managers.bookId = "c1";
  managers.manageLedger = true;
  access().groups().push_back(managers);
  access().members()["c1"][0].permGroupIds = {"g-own"};
  s.catalog().updateBook("c1", {.mode = BookMode::local});
  EXPECT_EQ(s.bookById("c1")->mode, BookMode::private_);
  s.catalog().updateBook("c1", {.name = "Mine"});
  EXPECT_EQ(s.bookById("c1")->name, "Mine");
  // A managing group of another book confers nothing here.
  access().groups().back().bookId = "other";
  // The group keeps its id and its right; only its book has changed, so matching by group id alone
  // would let this through.
  s.catalog().updateBook("c1", {.name = "Not mine"});
  EXPECT_EQ(s.bookById("c1")->name, "Mine");
}

// This device's member stays owner with this device as its only one. The other member remains
// listed but loses its role, devices and groups.
TEST_F(BooksTest, SwitchingACloudBookToLocalUnbindsEveryoneElse) {
  loadRecorded();
  cloudBook();
  AppState& s = *state;
  s.catalog().updateBook("c1", {.mode = BookMode::local});
  const Book book = *s.bookById("c1");
  EXPECT_EQ(book.mode, BookMode::local);
  EXPECT_FALSE(book.serverUrl || book.tlsPin || book.serverKey);
  const std::vector<Person> members = s.members().membersOf("c1");
  EXPECT_EQ(members[0].role, MemberRole::owner);
  ASSERT_EQ(members[0].boundDevices().size(), 1u);
  EXPECT_EQ(members[0].boundDevices()[0].id, s.device.deviceId);
  EXPECT_EQ(members[1].role, MemberRole::viewer);
  EXPECT_TRUE(members[1].boundDevices().empty());
  EXPECT_TRUE(members[1].permGroupIds.empty());
  runToEnd(s.flushPendingWrites());
  EXPECT_EQ(sync->calls, std::vector<std::string>{"clear c1"}) << "no outbox key for a book that left its cloud";
  EXPECT_EQ(recordTexts("c1"), std::vector<std::string>{"mode:private:local"});
}

TEST_F(BooksTest, SwitchingALocalBookToACloudReplacesItsCloudCopy) {
  AppState& s = loadRecorded();
  add(named("Home"));
  const std::string id = s.books[0].id;
  s.catalog().updateBook(id, {.mode = BookMode::private_, .serverUrl = " https://sync.example/ ", .tlsPin = "pin", .serverKey = "key"});
  const Book book = *s.bookById(id);
  EXPECT_EQ(book.mode, BookMode::private_);
  EXPECT_TRUE(book.cloudInitializing);
  EXPECT_EQ(book.serverUrl, "https://sync.example");
  // The replace has to come before the entering, so that the local contents are put forward as the
  // cloud copy first.
  EXPECT_EQ(sync->calls, (std::vector<std::string>{"replace " + id, "enter " + id}));
}

TEST_F(BooksTest, CommittingACoverQueuesItAndClearsTheOlderRow) {
  AppState& s = loadRecorded();
  add(named("Home"));
  const std::string id = s.books[0].id;
  runToEnd(s.catalog().commitBookCover(id));
  runToEnd(s.flushPendingWrites());
  EXPECT_EQ(sync->calls, std::vector<std::string>{"push soon " + id}) << "a local book queues no key";
  // The key is taken from the cache, where creating the book left it; at() would throw if it were
  // missing.
  EXPECT_FALSE(s.store()->readPayload(access().bmkCache().at(id), id, "meta", "cover"));
  EXPECT_TRUE(s.store()->hasRows());

  cloudBook();
  sync->calls.clear();
  runToEnd(s.catalog().commitBookCover("c1"));
  // Unlike a cover path set through updateBook, a commit queues the cover key alone and asks for
  // the later push.
  EXPECT_EQ(sync->calls, (std::vector<std::string>{"enqueue c1 cover", "push soon c1"}));
}

}  // namespace
}  // namespace voma::tests
