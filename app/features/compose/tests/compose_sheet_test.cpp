// The entry sheet against a loaded book: what it saves, when it refuses, and
// what its pickers offer.
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QCoro/QCoroTimer>
#include <map>
#include <set>

#include "features/compose/compose_sheet.h"
#include "features/compose/pick_lists.h"
#include "features/compose/pick_panel_model.h"
#include "features/shell/tests/real_window_fixture.h"
#include "l10n/app_localizations.h"
#include "state/setup/book_setup.h"
#include "state/tests/ledger_fixture.h"
#include "state/ledger/book_ledger.h"

namespace voma::tests {
namespace {

// The id given here is what the tests later pass to pick() and compare against. A category without
// a parent argument stands at the top level, and isParent has to be set by hand: naming a parent
// on a child doesn't mark that parent.
Category category(const std::string& id, const std::string& name, TxType type, std::optional<std::string> parent = {},
                  bool isParent = false) {
  Category c;
  c.id = id;
  c.bookId = "b1";
  c.name = name;
  c.type = type;
  c.parentId = std::move(parent);
  c.isParent = isParent;
  return c;
}

// The type follows from the arguments: a to account makes a transfer, and without one the entry is
// an expense, even when its category is an income category. The amount is left unset because the
// picker tests that use this read only accounts, categories and times.
Tx entry(const std::string& account, std::optional<std::string> toAccount, std::optional<std::string> category,
         int minutesAgo) {
  Tx tx;
  // The id comes from the age, so two entries in one test need different minutesAgo values to have
  // different ids.
  tx.id = "t" + std::to_string(minutesAgo);
  tx.bookId = "b1";
  tx.type = toAccount ? TxType::transfer : TxType::expense;
  tx.accountId = account;
  tx.toAccountId = std::move(toAccount);
  tx.categoryId = std::move(category);
  tx.happenedAt = Clock::now() - std::chrono::minutes(minutesAgo);
  return tx;
}

// A sheet whose waits on the state take a while, as on a busy vault, so that it
// can be closed during them. After a wait it touches only the state, never itself.
// Where a slow step of the sheet stands; it outlives the sheet.
struct SlowGate {
  bool reached = false;  // the step has started and waits
  bool open = false;     // the test lets it go on
};

// A sheet whose file store and fee category wait at the gate until the test opens
// it, so that the sheet can be closed in the middle however busy the machine is.
class SlowSheet : public ComposeSheet {
 public:
  // Only the addresses of the state and of the list are kept. Both must outlive the sheet and also
  // any step still waiting at the gate, because such a step goes on using them after the sheet is
  // deleted.
  SlowSheet(AppState& state, std::vector<TxFile>& stored, std::shared_ptr<SlowGate> gate)
      : vault_(&state), stored_(&stored), gate_(std::move(gate)) {
    setState(&state);
  }
  // Being static and taking the pointer by value, the coroutine holds its own share of the gate
  // and never reads the sheet. The loop can therefore go on polling every 5 ms after the sheet has
  // been deleted.
  static QCoro::Task<> untilOpen(std::shared_ptr<SlowGate> gate) {
    // Set before the first look at open, so a test that sees reached knows the step has begun and,
    // with the gate still shut, that it is held here.
    gate->reached = true;
    while (!gate->open) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
  }

 protected:
  QCoro::Task<std::optional<TxFile>> storeFile(std::string bookId, std::vector<unsigned char> bytes, std::string mime,
                                               std::string name) override {
    // The members are copied into locals before the first co_await. The sheet may be deleted
    // during the wait, and reading vault_ or stored_ after it would then go through a dead object.
    AppState* vault = vault_;
    std::vector<TxFile>* stored = stored_;
    co_await untilOpen(gate_);
    std::optional<TxFile> file = co_await vault->ledger().saveTxFile(bookId, std::move(bytes), mime, name);
    // The list records successful stores only, and it is filled even when the sheet is gone. That
    // is how a test learns that the store has finished.
    if (file) stored->push_back(*file);
    co_return file;
  }
  QCoro::Task<std::optional<std::string>> transferFeeCategory() override {
    // As in storeFile, the pointer is taken before the wait so that nothing after it needs the
    // sheet.
    AppState* vault = vault_;
    co_await untilOpen(gate_);
    const std::set<std::string> child{std::string("Fee")}, parent{std::string("Transfer fees")};
    co_return co_await vault->setup().ensureTransferFeeCategory("Fee", child, "Transfer fees", parent);
  }

 private:
  AppState* vault_;
  std::vector<TxFile>* stored_;
  std::shared_ptr<SlowGate> gate_;
};

// The program shares one GUI application with the tests that show windows.
class ComposeSheetTest : public RealWindowFixture<LedgerFixture> {
 protected:
  // Call this once, at the start of a test. A second call would add a-cny2 again and connect the
  // notice handler twice, so each notice would be recorded double.
  AppState& book() {
    AppState& s = withBook();
    asOwner();
    s.accounts.push_back(account("a-cny2", "CNY"));
    // The order matters: c-life is a parent and can't be the default, so c-food, the first leaf
    // after it, is what a new expense starts with. c-salary is the only income category, which
    // makes it the one an income entry gets.
    s.categories = {category("c-life", "Life", TxType::expense, std::nullopt, true),
                    category("c-food", "餐饮", TxType::expense, "c-life"),
                    category("c-taxi", "Taxi", TxType::expense, "c-life"),
                    category("c-salary", "Salary", TxType::income)};
    sheet.setState(&s);
    QObject::connect(&sheet, &ComposeSheet::notice,
                     [this](const QString& text, const QString&, int) { notices.push_back(text.toStdString()); });
    return s;
  }

  // Sends one key press per character, as the sheet's keypad would, so the formula is built up
  // step by step. It drives the fixture's own sheet only; tests with a SlowSheet press its keys
  // themselves.
  void type(const std::string& keys) {
    for (const char key : keys) sheet.pressKey(QString(QChar::fromLatin1(key)));
  }

  // Returns what commit() answered: true when the entry was saved, false when a check or a save
  // still under way refused it.
  bool save(bool again = false) { return resultOf(sheet.commit(again)); }

  ComposeSheet sheet;
  std::vector<std::string> notices;
};

TEST_F(ComposeSheetTest, AFormulaIsSavedAsItsValueWithTheSavedNotice) {
  AppState& s = book();
  sheet.open();
  EXPECT_EQ(sheet.accountId(), "a-cny");
  EXPECT_EQ(sheet.categoryId(), "c-food") << "the first leaf category of the type";
  type("12+3");
  EXPECT_EQ(sheet.formula(), "12+3");
  QSignalSpy sent(&sheet, &ComposeSheet::sent);
  ASSERT_TRUE(save());
  ASSERT_EQ(s.transactions.size(), 1u);
  // 12+3 is worked out to 15 and kept in cents, hence 1500. The notice further down shows the same
  // value without decimals.
  EXPECT_EQ(s.transactions[0].amountCents, 1500);
  EXPECT_EQ(s.transactions[0].categoryId, "c-food");
  EXPECT_EQ(notices, std::vector<std::string>{"Expense 15(CNY) saved"});
  EXPECT_EQ(sent.count(), 1);
}

TEST_F(ComposeSheetTest, ASecondDoneWhileTheFirstIsSendingPostsNothing) {
  AppState& s = book();
  sheet.open();
  type("8");
  EXPECT_TRUE(save());
  // A successful save leaves the sheet locked against another one until resetDraft() is called, so
  // the same draft can't be posted twice.
  EXPECT_FALSE(save()) << "the sheet is still sending the first entry";
  EXPECT_EQ(s.transactions.size(), 1u);
  sheet.resetDraft();  // "Add another": the form comes back empty
  EXPECT_EQ(sheet.amountExpr(), "");
  EXPECT_EQ(sheet.accountId(), "a-cny") << "accounts and category stay";
  type("9");
  EXPECT_TRUE(save());
  EXPECT_EQ(s.transactions.size(), 2u);
}

TEST_F(ComposeSheetTest, ADayWithoutATimeTakesTheTimeOfSaving) {
  AppState& s = book();
  LocalTime noon{2026, 3, 14, 12, 34, 56};
  // With the clock fixed at 12:34:56, the time of day that the save fills in can be compared
  // exactly.
  Clock::pin(Clock::fromLocal(noon));
  sheet.open();
  type("1");
  // The false says that no time was chosen, so the midnight in the value is a placeholder. The
  // entry ends up on 10 March at 12:34:56: the day from here, the time from the clock.
  sheet.setWhen(QDateTime(QDate(2026, 3, 10), QTime(0, 0)), false);
  ASSERT_TRUE(save());
  EXPECT_EQ(Clock::toLocal(s.transactions.at(0).happenedAt), (LocalTime{2026, 3, 10, 12, 34, 56, 0, 8 * 3600}));
  // The pin is set through a static call and isn't tied to the fixture, so it is taken off here to
  // keep later tests from running at a standing time.
  Clock::pin(std::nullopt);
}

TEST_F(ComposeSheetTest, ChecksRunBeforeAnythingIsPosted) {
  AppState& s = book();
  sheet.open();
  EXPECT_FALSE(save());
  // Type 2 is a transfer. In openPicker, 1 is the category, 2 the account and 3 the to account.
  sheet.setType(2);
  type("5");
  ASSERT_EQ(sheet.accountId(), "a-cny");
  sheet.openPicker(3);
  sheet.pick("a-cny");
  EXPECT_EQ(sheet.toAccountId(), "a-cny");
  EXPECT_EQ(sheet.accountId(), "") << "picking the other side's account empties that side";
  EXPECT_FALSE(save());
  // One notice per refused save, in order: the first had no amount, the second had 5 but no from
  // account.
  EXPECT_EQ(notices, (std::vector<std::string>{"Enter an amount", "Choose an account"}));
  EXPECT_TRUE(s.transactions.empty());
}

TEST_F(ComposeSheetTest, ADirectTransferWithFeesPostsThemInTheFeeCategoryAtTheSameTime) {
  AppState& s = book();
  sheet.open();
  sheet.setType(2);
  sheet.openPicker(3);
  sheet.pick("a-cny2");
  type("100");
  // The first fee belongs to the from account and the second to the to account, so 2 and 1 become
  // 200 cents on a-cny and 100 cents on a-cny2.
  sheet.setFees(true, "2", "1");
  ASSERT_TRUE(save());
  ASSERT_EQ(s.transactions.size(), 3u);
  const Tx* transfer = nullptr;
  std::vector<const Tx*> fees;
  // Both branches give a pointer that can be assigned to: the transfer's own, or a new empty slot
  // that emplace_back returns. Sorting the entries this way keeps the test free of the order in
  // which they were posted.
  for (const Tx& tx : s.transactions) (tx.type == TxType::transfer ? transfer : fees.emplace_back()) = &tx;
  ASSERT_TRUE(transfer);
  EXPECT_EQ(transfer->amountCents, 10000);
  ASSERT_EQ(fees.size(), 2u);
  std::map<std::string, std::int64_t> feeByAccount;
  for (const Tx* fee : fees) {
    feeByAccount[fee->accountId] = fee->amountCents;
    EXPECT_EQ(fee->type, TxType::expense);
    EXPECT_EQ(fee->happenedAt, transfer->happenedAt);
    ASSERT_TRUE(fee->categoryId);
    const std::optional<Category> feeCategory = s.category(fee->categoryId);
    ASSERT_TRUE(feeCategory);
    EXPECT_EQ(feeCategory->name, "Fee");
  }
  EXPECT_EQ(feeByAccount, (std::map<std::string, std::int64_t>{{"a-cny", 200}, {"a-cny2", 100}}));
}

TEST_F(ComposeSheetTest, AnAttachmentOverEightMebibytesStopsTheSave) {
  AppState& s = book();
  QTemporaryDir files;
  const QString small = files.filePath("receipt.png"), big = files.filePath("scan.pdf");
  QFile smallFile(small), bigFile(big);
  ASSERT_TRUE(smallFile.open(QIODevice::WriteOnly) && bigFile.open(QIODevice::WriteOnly));
  smallFile.write("png");
  // The limit is 8 × 1024 × 1024 = 8,388,608 bytes, and 9,000,000 is just above it.
  bigFile.write(QByteArray(9 * 1000 * 1000, 'x'));
  smallFile.close();
  bigFile.close();
  sheet.open();
  type("3");
  sheet.addFile(small);
  sheet.addFile(big);
  EXPECT_FALSE(save());
  EXPECT_EQ(notices, std::vector<std::string>{"File is too large"});
  EXPECT_TRUE(s.transactions.empty());

  // Files are numbered from 0 in the order they were added, so 1 is scan.pdf. The save that
  // follows also shows that a refused save doesn't leave the sheet locked.
  sheet.removeFile(1);
  ASSERT_TRUE(save());
  ASSERT_EQ(s.transactions.size(), 1u);
  ASSERT_EQ(s.transactions[0].files.size(), 1u);
  EXPECT_EQ(s.transactions[0].files[0].name, "receipt.png");
  // The file holds just the three letters "png", so this type can't have come from its content.
  EXPECT_EQ(s.transactions[0].files[0].mime, "image/png");
}

// An empty file has nothing to keep: it is refused when picked, and the entry
// saves with the files that hold something.
TEST_F(ComposeSheetTest, APickedEmptyFileIsRefusedAtOnce) {
  AppState& s = book();
  QTemporaryDir files;
  const QString empty = files.filePath("blank.pdf"), receipt = files.filePath("receipt.png");
  QFile emptyFile(empty), receiptFile(receipt);
  // Opening for writing creates the file, so blank.pdf exists on disk with zero bytes although
  // nothing is written to it.
  ASSERT_TRUE(emptyFile.open(QIODevice::WriteOnly) && receiptFile.open(QIODevice::WriteOnly));
  receiptFile.write("png");
  emptyFile.close();
  receiptFile.close();
  sheet.open();
  type("3");
  sheet.addFiles({QUrl::fromLocalFile(empty), QUrl::fromLocalFile(receipt)});
  // addFiles() finishes later, so the notice and the list can be checked only once addingFiles()
  // has turned false.
  ASSERT_TRUE(settleUntil([&] { return !sheet.addingFiles(); }));
  EXPECT_EQ(notices, std::vector<std::string>{"File is empty"});
  ASSERT_EQ(sheet.attachmentList().size(), 1);
  ASSERT_TRUE(save());
  ASSERT_EQ(s.transactions.size(), 1u);
  ASSERT_EQ(s.transactions[0].files.size(), 1u);
  EXPECT_EQ(s.transactions[0].files[0].name, "receipt.png");
}

TEST_F(ComposeSheetTest, ClosingTheSheetWhileAFileIsStoredLeavesNoStoredFileBehind) {
  AppState& s = book();
  QTemporaryDir folder;
  QFile receipt(folder.filePath("receipt.png"));
  ASSERT_TRUE(receipt.open(QIODevice::WriteOnly));
  receipt.write("png");
  receipt.close();
  std::vector<TxFile> stored;
  auto gate = std::make_shared<SlowGate>();
  // Created with new so that the test can delete it in the middle of a save.
  auto* slow = new SlowSheet(s, stored, gate);
  slow->open();
  slow->pressKey("5");
  slow->addFile(receipt.fileName());
  slow->save(false);
  // Without this wait the sheet could be deleted before the store had begun, and the case under
  // test wouldn't happen.
  ASSERT_TRUE(settleUntil([&] { return gate->reached; }));
  delete slow;  // closed while the file is being stored
  // Opened only after the delete, so the store is certain to finish with the sheet already gone.
  gate->open = true;
  settleUntil([&] { return !stored.empty(); });
  // The list is filled as soon as the file is stored, which is before its removal, so the removal
  // needs some further time.
  settle(300);
  flush();
  ASSERT_EQ(stored.size(), 1u) << "the store finished after the sheet had gone";
  EXPECT_TRUE(s.transactions.empty());
  EXPECT_TRUE(s.store()->payloadIds("b1", "attach").empty()) << "the file no entry carries is removed";
}

TEST_F(ComposeSheetTest, APostedTransfersFeesArePostedWhenTheSheetClosesWhileTheFeeCategoryIsMade) {
  AppState& s = book();
  std::vector<TxFile> stored;
  auto gate = std::make_shared<SlowGate>();
  auto* slow = new SlowSheet(s, stored, gate);
  slow->open();
  slow->setType(2);
  slow->openPicker(3);
  slow->pick("a-cny2");
  for (const char key : std::string("100")) slow->pressKey(QString(QChar::fromLatin1(key)));
  slow->setFees(true, "2", "1");
  slow->save(false);
  // The draft has no files, so the step that reaches the gate can only be the fee category.
  ASSERT_TRUE(settleUntil([&] { return gate->reached; }));
  ASSERT_TRUE(settleUntil([&] { return s.transactions.size() == 1u; })) << "the transfer is posted before its fees";
  delete slow;  // closed while the fee category is made
  gate->open = true;
  // One transfer and two fees make three entries. If the fees never come, the comparison below
  // fails.
  settleUntil([&] { return s.transactions.size() == 3u; });
  std::map<std::string, std::int64_t> feeByAccount;
  for (const Tx& tx : s.transactions) {
    if (tx.type == TxType::expense) feeByAccount[tx.accountId] = tx.amountCents;
  }
  EXPECT_EQ(feeByAccount, (std::map<std::string, std::int64_t>{{"a-cny", 200}, {"a-cny2", 100}}));
}

TEST_F(ComposeSheetTest, AForeignCurrencyExpenseOrIncomeShowsItsRateAndBaseValue) {
  book();
  sheet.open();
  // Worked through: 15 × 7 = 105.00 and 2.5 × 14 = 35.00. For a-btc, 0.00000123 × 500 = 0.000615
  // shows as 0.00, while 0.0001 × 500 gives 0.05. An empty amount counts as zero and still shows
  // the rate.
  const struct {
    int type;
    const char* account;
    const char* amount;
    const char* line;
  } cases[] = {
      {0, "a-usd", "15", "Rate ≈ 7.000000 · In base currency 105.00"},
      {1, "a-eur", "2.5", "Rate ≈ 14.000000 · In base currency 35.00"},
      {0, "a-btc", "0.00000123", "Rate ≈ 500.000000 · In base currency 0.00"},
      {0, "a-btc", "0.0001", "Rate ≈ 500.000000 · In base currency 0.05"},
      {0, "a-usd", "", "Rate ≈ 7.000000 · In base currency 0.00"},
      {0, "a-cny", "15", ""},  // the base currency itself
      {0, "a-kpw", "15", ""},  // no rate
      {2, "a-usd", "15", ""},  // a transfer has rates of its own
  };
  for (const auto& c : cases) {
    sheet.setType(c.type);
    sheet.openPicker(2);
    sheet.pick(QString::fromLatin1(c.account));
    sheet.setAmountExpr(QString::fromUtf8(c.amount));
    EXPECT_EQ(sheet.rateLine().toStdString(), c.line) << c.account << " " << c.amount;
  }
  sheet.setLocaleName("ru");
  // The loop ended on a transfer, which shows no rate line, so the type has to go back to expense
  // first. The labels change with the language, but the numbers keep their decimal point.
  sheet.setType(0);
  sheet.openPicker(2);
  sheet.pick("a-usd");
  sheet.setAmountExpr("15");
  EXPECT_EQ(sheet.rateLine().toStdString(), "Курс ≈ 7.000000 · В основной валюте 105.00");
}

TEST_F(ComposeSheetTest, AnEditRestoresTheEntryAndSavesItInPlace) {
  AppState& s = book();
  ASSERT_EQ(s.ledger().addTx("a-cny", 1250, std::string("c-taxi"), Clock::now(), TxType::expense), PostTxResult::posted);
  const std::string id = s.transactions.at(0).id;
  sheet.open(QString::fromStdString(id));
  EXPECT_TRUE(sheet.editing());
  // 1250 cents come back as 12.5, without the trailing zero.
  EXPECT_EQ(sheet.amountExpr(), "12.5");
  EXPECT_EQ(sheet.categoryTitle(), "Taxi");
  QSignalSpy closed(&sheet, &ComposeSheet::closeRequested);
  type("4");  // the first digit replaces the restored amount
  ASSERT_TRUE(save());
  EXPECT_EQ(s.ledger().txById(id)->amountCents, 400);
  ASSERT_EQ(closed.count(), 1);
  EXPECT_FALSE(closed.at(0).at(0).toBool());
}

TEST_F(ComposeSheetTest, ClosingANewEntryRemembersItsChoicesForTheNext) {
  book();
  sheet.open();
  sheet.setType(1);
  sheet.close();
  // The second sheet shares nothing with the first except the state, so the remembered type must
  // have travelled through it.
  ComposeSheet next;
  next.setState(state.get());
  next.open();
  EXPECT_EQ(next.type(), TxType::income);
  EXPECT_EQ(next.categoryId(), "c-salary");
}

// --- pickers ------------------------------------------------------------------

TEST_F(ComposeSheetTest, RecentAccountsAreAtMostTenNewestFirstFromAccountFirst) {
  AppState& s = book();
  std::vector<Account> offered;
  for (int i = 0; i < 12; ++i) offered.push_back(account("x" + std::to_string(i), "CNY"));
  s.accounts = offered;
  // Newest first, the walk meets x0, then x0 again with x1, then x2 to x11. Dropping the repeat
  // leaves twelve accounts, and the limit cuts the list after x9.
  s.transactions = {entry("x0", "x1", std::nullopt, 1)};
  for (int i = 2; i < 12; ++i) s.transactions.push_back(entry("x" + std::to_string(i), std::nullopt, std::nullopt, i));
  s.transactions.push_back(entry("x0", std::nullopt, std::nullopt, 0));  // newest, already seen afterwards
  s.transactions.push_back(entry("gone", std::nullopt, std::nullopt, 100));
  const std::vector<PickItem> recent = recentAccountItems(s, offered);
  ASSERT_EQ(recent.size(), kRecentPickLimit);
  EXPECT_EQ(recent[0].id, "x0");
  EXPECT_EQ(recent[1].id, "x1") << "a transfer's to account right after its from account";
  EXPECT_EQ(recent[2].id, "x2");
  EXPECT_EQ(recent[0].title, "x0(CNY)");
}

TEST_F(ComposeSheetTest, RecentCategoriesSkipOtherTypesAndParents) {
  AppState& s = book();
  // For expenses, c-salary has the wrong type, c-life is a parent, one entry has no category, and
  // the two c-taxi entries count once, which leaves a single item.
  s.transactions = {entry("a-cny", std::nullopt, "c-salary", 1), entry("a-cny", std::nullopt, "c-life", 2),
                    entry("a-cny", std::nullopt, "c-taxi", 3), entry("a-cny", std::nullopt, std::nullopt, 4),
                    entry("a-cny", std::nullopt, "c-taxi", 5)};
  const std::vector<PickItem> recent = recentCategoryItems(s, TxType::expense);
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0].id, "c-taxi");
  // entry() made the c-salary entry an expense, yet it is offered for income: the category's type
  // decides, not the entry's.
  EXPECT_TRUE(recentCategoryItems(s, TxType::income).size() == 1u);
}

TEST_F(ComposeSheetTest, ThePickerFindsChineseTitlesByPinyinAndShowsThePromptWhenNothingMatches) {
  AppState& s = book();
  s.transactions = {entry("a-cny", std::nullopt, "c-taxi", 1)};
  sheet.open();
  PickPanelModel* panel = sheet.openPicker(1);
  ASSERT_TRUE(panel);
  // Flattens the rows as they stand at each call, so it follows the current query. Header rows
  // give their title; a grid row has none worth listing and gives its items, marked with a dot.
  const auto titles = [&] {
    std::vector<std::string> out;
    for (const QVariant& row : panel->rows()) {
      const QVariantMap map = row.toMap();
      if (map["kind"] != "grid") out.push_back(map["title"].toString().toStdString());
      for (const QVariant& item : map["items"].toList()) out.push_back("· " + item.toMap()["title"].toString().toStdString());
    }
    return out;
  };
  EXPECT_EQ(titles(), (std::vector<std::string>{"Recent", "· Taxi", "Life", "· 餐饮", "· Taxi"}));
  // The spaces around the query are ignored. A parent's header stays when one of its children
  // matches.
  panel->setQuery(QStringLiteral(" cy "));
  EXPECT_EQ(titles(), (std::vector<std::string>{"Life", "· 餐饮"})) << "initials of 餐饮; no recent row while searching";
  panel->setQuery(QStringLiteral("canyin"));
  EXPECT_EQ(titles(), (std::vector<std::string>{"Life", "· 餐饮"}));
  panel->setQuery(QStringLiteral("zzz"));
  EXPECT_TRUE(panel->empty());
  EXPECT_EQ(panel->prompt(), "Category");
  // The pick is taken by id even though the query has emptied the panel, and it closes the picker,
  // so the target goes from 1 back to 0.
  sheet.pick("c-taxi");
  EXPECT_EQ(sheet.categoryId(), "c-taxi");
  EXPECT_EQ(sheet.pickTarget(), 0);
}

TEST_F(ComposeSheetTest, MerchantAccountsAreGroupedUnderTheirMerchant) {
  AppState& s = book();
  Merchant shop;
  shop.id = "m-1";
  shop.bookId = "b1";
  shop.name = "Shop";
  s.merchants = {shop};
  Account p1 = account("p1", "CNY"), p2 = account("p2", "CNY"), p3 = account("p3", "CNY");
  p1.type = p2.type = p3.type = AccountType::platform;
  p1.merchantId = "m-1";
  p3.merchantId = "m-1";
  // No merchant has this id, so p2 can't be placed under a name and falls into the general group,
  // which comes after Shop.
  p2.merchantId = "m-deleted";
  // p2 stands between p1 and p3, yet those two still end up in one group: accounts are gathered by
  // merchant, not by being neighbours in the list.
  const auto sections = accountSections(s, lookupAppLocalizations("en"), {account("cash", "CNY"), p1, p2, p3});
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].title, "Cash");
  ASSERT_EQ(sections[1].groups.size(), 2u);
  EXPECT_EQ(sections[1].groups[0].title, "Shop");
  EXPECT_EQ(sections[1].groups[0].items.size(), 2u);
  EXPECT_EQ(sections[1].groups[1].title, "Merchants & customers");
}

}  // namespace
}  // namespace voma::tests
