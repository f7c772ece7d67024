// The entry sheet's document applications against a loaded book: the tabs, the
// defaults of each kind, the refusals and the submission, and a draft of
// AI-assisted entry.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <filesystem>
#include <sys/stat.h>

#include "domain/platform/private_temp.h"
#include "features/compose/compose_sheet.h"
#include "features/shell/tests/real_window_fixture.h"
#include "state/docs/doc_desk.h"
#include "state/tests/ledger_fixture.h"
#include "state/members/book_members.h"

namespace voma::tests {
namespace {

// Puts the entry sheet through document applications on book b1 and checks what reaches the book.
// The fixture loads the book, attaches one sheet to its state and collects the sheet's notices; a
// test then opens the sheet, chooses a kind, fills in fields and commits. The outcome is read from
// two places: the document desk of the state for what was stored, and the last notice for why a
// commit was refused. A sheet gets its state first, is opened next, and takes its kind and amounts
// after that. Tests that build further sheets put them on the same state, so documents and the
// remembered kind carry over.
Category category(const std::string& id, TxType type, std::optional<std::string> parent = {}, bool isParent = false) {
  Category c;
  c.id = id;
  c.bookId = "b1";
  c.name = id;
  c.type = type;
  c.parentId = std::move(parent);
  c.isParent = isParent;
  return c;
}

// GoogleTest builds a new fixture for each test, so the sheet and the notices start empty. A test
// calls book() before submit() or docs(), as both work on the state it loads.
class ComposeDocsTest : public RealWindowFixture<LedgerFixture> {
 protected:
  // An owner of b1 with every document kind switched on.
  AppState& book(bool withPayee = true) {
    AppState& s = withBook();
    asOwner();
    BookFeatures features;
    features.reimburse = features.advance = features.collect = features.payment = true;
    access().features()["b1"] = features;
    // c-food is the one expense leaf: c-life is a parent and c-salary is income. The checks of
    // default categories depend on this, so another expense leaf here could change what they find.
    s.categories = {category("c-life", TxType::expense, std::nullopt, true),
                    category("c-food", TxType::expense, "c-life"), category("c-salary", TxType::income)};
    if (withPayee) {
      ReimbursePayee payee;
      payee.id = "p1";
      payee.institution = "Bank";
      payee.name = "Li Lei";
      s.reimbursePayees = {payee};
    }
    sheet.setState(&s);
    // Each call of book() adds a connection, so a test calls it once; a second call would record
    // each notice twice.
    QObject::connect(&sheet, &ComposeSheet::notice,
                     [this](const QString& text, const QString&, int) { notices.push_back(text.toStdString()); });
    return s;
  }

  // Waits for the commit to finish, so the stored document or the notice can be checked as soon as
  // this returns.
  bool submit() { return resultOf(sheet.commit(false)); }
  // Returns a new vector on each call, so what a test keeps from it has to be copied out, not held
  // by reference.
  std::vector<BookDoc> docs() { return state->docDesk().docsOf("b1"); }
  // Gives an empty text when nothing was reported, so failure messages can print it after a commit
  // without a notice.
  std::string lastNotice() const { return notices.empty() ? "" : notices.back(); }

  ComposeSheet sheet;
  std::vector<std::string> notices;
};

TEST_F(ComposeDocsTest, TheTabsOfferTheShortcutsTheTypesAndTheDocumentKinds) {
  book();
  sheet.open();
  QStringList labels;
  for (const QVariant& tab : sheet.typeTabs()) labels << tab.toMap().value("label").toString();
  // The order matters as much as the words, because tapTab takes a position in this list: 7 is
  // Reimburse and 1 is Expense.
  EXPECT_EQ(labels, QStringList({"Quick", "Expense", "Income", "Transfer", "Advance", "Payment", "Collect",
                                 "Reimburse"}));
  sheet.tapTab(7);
  EXPECT_EQ(sheet.docKind(), BookDocKind::reimburse);
  EXPECT_EQ(sheet.typeTabs().at(7).toMap().value("selected"), true);
  sheet.tapTab(1);
  EXPECT_EQ(sheet.docKind(), std::nullopt) << "a type tab leaves the application";
}

// One sheet goes through two refusals and then an accepted commit, so a refusal has to leave it
// usable.
TEST_F(ComposeDocsTest, ACollectionDefaultingToTheSameAccountIsRefusedUntilOneSideChanges) {
  AppState& s = book();
  // Neither side can stay: the to side would be BTC, which no document uses.
  for (Account& a : s.accounts) a.hidden = a.id != "a-cny" && a.id != "a-btc";
  sheet.open();
  // Confirms the starting point: unless the to side begins on a-btc, the fallback checked below
  // would prove nothing.
  ASSERT_EQ(sheet.toAccountId(), "a-btc");
  sheet.setDoc(BookDocKind::collect);
  EXPECT_EQ(sheet.accountId(), "a-cny");
  EXPECT_EQ(sheet.toAccountId(), "a-cny") << "no receivable accounts: the first account on both sides";
  // Shown again so that a-usd can be picked later. The sheet keeps a-cny on both sides, as the
  // refusal below shows.
  for (Account& a : s.accounts) a.hidden = false;
  // A valid amount is typed first, so the refusal can come only from the accounts.
  sheet.setAmountExpr("30");
  EXPECT_FALSE(submit());
  EXPECT_EQ(lastNotice(), "Can't transfer to the same account");
  EXPECT_TRUE(docs().empty());
  // A deposit account in another currency asks for the incoming amount.
  sheet.openPicker(3);
  sheet.pick("a-usd");
  sheet.setAmountExpr("30");
  // CNY to USD needs two amounts. The test stops here otherwise, since the next step focuses the
  // second one.
  ASSERT_TRUE(sheet.cross());
  // Field 1 is the incoming amount. Clearing it leaves the outgoing 30 in place, so the missing
  // amount is the incoming one.
  sheet.focusAmount(1);
  sheet.clearAmount();
  EXPECT_FALSE(submit());
  EXPECT_EQ(lastNotice(), "Enter an amount");
  // A single key makes the incoming amount 4, stored as 400 cents beside the outgoing 3000.
  sheet.pressKey("4");
  ASSERT_TRUE(submit()) << lastNotice();
  ASSERT_EQ(docs().size(), 1u);
  // Copied, because docs() returns a temporary and a reference to its first element would dangle
  // after this line.
  const BookDoc doc = docs().front();
  EXPECT_EQ(doc.kind, BookDocKind::collect);
  EXPECT_EQ(doc.amountCents, 3000);
  EXPECT_EQ(doc.toAmountCents, 400);
  EXPECT_EQ(doc.toAccountId, "a-usd");
}

TEST_F(ComposeDocsTest, PickingOneAccountForBothSidesOfACollectionKeepsBothAndIsRefused) {
  book();
  sheet.open();
  sheet.setDoc(BookDocKind::collect);
  // Picker 3 sets the to side and picker 2 the from side. The rows use different accounts so that
  // the second cannot pass on what the first left: both sides hold a-eur by then and have to move
  // to a-usd.
  const struct {
    int picker;
    const char* kept;  // the account the other side held
  } cases[] = {{3, "a-eur"}, {2, "a-usd"}};
  for (const auto& c : cases) {
    // The other side first holds an account of its own, then the picked side takes the same one.
    sheet.openPicker(c.picker == 3 ? 2 : 3);
    sheet.pick(QString::fromLatin1(c.kept));
    sheet.openPicker(c.picker);
    sheet.pick(QString::fromLatin1(c.kept));
    // Picking the account the other side holds neither swaps the two nor clears one; the commit is
    // what refuses the pair.
    EXPECT_EQ(sheet.accountId(), c.kept) << c.picker;
    EXPECT_EQ(sheet.toAccountId(), c.kept) << c.picker;
    sheet.setAmountExpr("30");
    EXPECT_FALSE(submit());
    EXPECT_EQ(lastNotice(), "Can't transfer to the same account") << c.picker;
  }
  EXPECT_TRUE(docs().empty());
}

TEST_F(ComposeDocsTest, AReimbursementWithoutAPayeeAsksForOneAndIsReadWithTwoDecimals) {
  AppState& s = book(false);
  sheet.open();
  // The BTC account is picked while the sheet is still a plain entry, because the pickers of a
  // document do not offer it.
  sheet.openPicker(2);
  sheet.pick("a-btc");
  sheet.setDoc(BookDocKind::reimburse);
  EXPECT_EQ(sheet.categoryId(), "c-food") << "the first expense leaf";
  // 12.5 is read as 1250 with two decimals; with eight it would be 1250000000, so the check below
  // tells the two apart.
  sheet.setAmountExpr("12.5");
  EXPECT_FALSE(submit());
  EXPECT_EQ(lastNotice(), "Add a reimbursement account in Me first");

  ReimbursePayee payee;
  payee.id = "p9";
  payee.name = "Han Meimei";
  s.reimbursePayees = {payee};
  EXPECT_FALSE(submit()) << "a payee added meanwhile still has to be chosen";
  EXPECT_EQ(sheet.payeeChoices().size(), 1);
  sheet.pickPayee("p9");
  EXPECT_EQ(sheet.payeeLabel(), "Han Meimei");
  ASSERT_TRUE(submit()) << lastNotice();
  ASSERT_EQ(docs().size(), 1u);
  EXPECT_EQ(docs().front().amountCents, 1250) << "two decimals, not the BTC account's eight";
  EXPECT_EQ(docs().front().payeeId, "p9");
  EXPECT_EQ(lastNotice(), "Submitted, waiting");
}

TEST_F(ComposeDocsTest, EachKindPassesOnlyItsOwnFields) {
  book();
  // An empty optional means that the document must carry no value in that field, which is not the
  // same as an empty string.
  struct Case {
    BookDocKind kind;
    std::optional<std::string> from, to, receivable, payee, category;
  };
  // The sheet's account a-cny ends up in a different field by kind: an advance stores it as the to
  // side, a payment as the from side, and a reimbursement stores neither but names the payee.
  const Case cases[] = {
      {BookDocKind::advance, std::nullopt, "a-cny", std::nullopt, std::nullopt, std::nullopt},
      {BookDocKind::payment, "a-cny", std::nullopt, std::nullopt, std::nullopt, "c-food"},
      {BookDocKind::reimburse, std::nullopt, std::nullopt, std::nullopt, "p1", "c-food"},
  };
  for (const Case& c : cases) {
    // A new sheet for each kind keeps the choices of one row out of the next, while the documents
    // gather in the same book.
    ComposeSheet one;
    one.setState(state.get());
    one.open();
    one.setDoc(c.kind);
    one.setAmountExpr("7");
    ASSERT_TRUE(resultOf(one.commit(false))) << static_cast<int>(c.kind);
    // Kept in a local because found points into it; searching a temporary would leave the iterator
    // dangling.
    const std::vector<BookDoc> all = docs();
    // The list also holds the documents of earlier rows. Each kind is submitted once, so the kind
    // is enough to find this one.
    const auto found = std::find_if(all.begin(), all.end(), [&](const BookDoc& d) { return d.kind == c.kind; });
    ASSERT_NE(found, all.end());
    const BookDoc doc = *found;
    EXPECT_EQ(doc.fromAccountId, c.from) << static_cast<int>(c.kind);
    EXPECT_EQ(doc.toAccountId, c.to) << static_cast<int>(c.kind);
    EXPECT_EQ(doc.payeeId, c.payee) << static_cast<int>(c.kind);
    EXPECT_EQ(doc.categoryId, c.category) << static_cast<int>(c.kind);
    EXPECT_EQ(one.postMark(), AiPostMark::submitted);
  }
}

TEST_F(ComposeDocsTest, AnApplicationOpensWithTheRememberedKindAndIsRememberedOnClose) {
  book();
  // The third argument opens the sheet as an application. Nothing is remembered yet, so this shows
  // the fallback.
  sheet.open({}, {}, true);
  EXPECT_EQ(sheet.docKind(), BookDocKind::advance) << "the first allowed kind";
  sheet.setDoc(BookDocKind::collect);
  sheet.close();
  ComposeSheet next;
  // A different sheet on the same state finds the kind, so it is remembered outside the sheet that
  // was closed.
  next.setState(state.get());
  next.open({}, {}, true);
  EXPECT_EQ(next.docKind(), BookDocKind::collect);
  ComposeSheet plain;
  plain.setState(state.get());
  plain.open();
  EXPECT_EQ(plain.docKind(), std::nullopt) << "only an application opens as a document";
}

TEST_F(ComposeDocsTest, AnAdvanceDraftOpensAsAnAdvanceAndReturnsSubmitted) {
  AppState& s = book();
  // The pinned time is 1,000,000 seconds, about eleven and a half days, after the draft's own. A
  // sheet that used the present moment instead would fail the happenedAt check.
  Clock::pin(Clock::fromMillis(1'760'000'000'000));
  AiDraft draft;
  draft.id = "d1";
  draft.kind = BookDocKind::advance;
  draft.amountCents = 12345;
  draft.accountId = "a-usd";
  draft.note = "trip";
  draft.happenedAt = Clock::fromMillis(1'759'000'000'000);
  // Attached before openSeed, as a spy records only what is emitted after it is made.
  QSignalSpy pad(&sheet, &ComposeSheet::padRequested);
  sheet.openSeed(draft);
  EXPECT_EQ(sheet.docKind(), BookDocKind::advance);
  EXPECT_EQ(sheet.accountId(), "a-usd") << "the draft's account is the deposit account";
  EXPECT_EQ(sheet.amountExpr(), "123.45");
  EXPECT_EQ(sheet.note(), "trip");
  EXPECT_TRUE(sheet.hasTime());
  EXPECT_EQ(sheet.memberId().toStdString(), s.members().meOf("b1").id);
  ASSERT_EQ(pad.count(), 1);
  EXPECT_EQ(pad.at(0).at(0), false) << "the keypad starts collapsed";
  ASSERT_TRUE(submit()) << lastNotice();
  EXPECT_EQ(sheet.postMark(), AiPostMark::submitted);
  ASSERT_EQ(docs().size(), 1u);
  EXPECT_EQ(docs().front().kind, BookDocKind::advance);
  EXPECT_EQ(docs().front().happenedAt, draft.happenedAt);
  // The pin is set on Clock itself and not on the fixture, so it is lifted here to keep it out of
  // later tests.
  Clock::pin(std::nullopt);
}

TEST_F(ComposeDocsTest, AnExpenseDraftOpensAsAPlainEntryAndHoldsNoDefaults) {
  AppState& s = book();
  AiDraft draft;
  draft.kind = BookDocKind::expense;
  draft.amountCents = 500;
  // An income category on an expense draft is dropped, leaving the field empty instead of falling
  // back to c-food.
  draft.categoryId = "c-salary";  // not an expense leaf
  draft.id = "d2";
  // 190 + 1 + 79 + 4 makes 274 characters with a slash inside, so the name is both too long and
  // unfit as a file name.
  draft.fileName = std::string(190, 'x') + "/" + std::string(79, 'y') + ".pdf";
  draft.fileBytes = std::vector<std::uint8_t>{1, 2, 3};
  sheet.openSeed(draft);
  // The draft's file is attached after openSeed returns, so the names are read once the sheet has
  // stopped adding.
  ASSERT_TRUE(settleUntil([&] { return !sheet.addingFiles(); }));
  // This text has 84 characters. Its last 80 are 76 times y and .pdf, so the underscore standing
  // for the slash is cut off too.
  const QString kept = "_" + QString(79, 'y') + ".pdf";
  EXPECT_EQ(sheet.fileNames(), QStringList({kept.right(80)})) << "the name's last 80 characters, made safe";
  EXPECT_EQ(sheet.docKind(), std::nullopt);
  EXPECT_EQ(sheet.type(), TxType::expense);
  EXPECT_EQ(sheet.accountId(), "") << "a draft without an account gets none";
  EXPECT_EQ(sheet.categoryId(), "");
  (void)s;
}

TEST_F(ComposeDocsTest, ADraftsFileIsCopiedPrivatelyAndGoesWithTheSheet) {
  book();
  AiDraft draft;
  draft.kind = BookDocKind::expense;
  draft.amountCents = 500;
  // Upper case: the copy's random part is lower-case base 36, so it can never
  // hold this id by chance.
  draft.id = "DRAFT-3";
  draft.fileName = "bill.pdf";
  draft.fileBytes = std::vector<std::uint8_t>{'%', 'P', 'D', 'F'};
  std::string path;
  {
    ComposeSheet seeded;
    seeded.setState(state.get());
    seeded.openSeed(draft);
    ASSERT_TRUE(settleUntil([&] { return !seeded.addingFiles(); }));
    const QVariantList files = seeded.attachmentList();
    ASSERT_EQ(files.size(), 1);
    // Stored outside the block, so the path can still be looked up after the sheet has closed.
    path = files[0].toMap()["path"].toString().toStdString();
    const std::filesystem::path copy(path);
    EXPECT_EQ(copy.parent_path(), privateTempDirPath(privateTempBase())) << path;
    EXPECT_EQ(copy.filename().string().find("DRAFT-3"), std::string::npos) << "no name to guess from the draft";
    EXPECT_TRUE(copy.filename().string().ends_with("-bill.pdf")) << path;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type and leaves the permission bits; 0600 is read and write for the
    // owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "readable by this user alone";
    seeded.close();
    // Polled, because the file may go a little after close returns.
    EXPECT_TRUE(settleUntil([&] { return !std::filesystem::exists(path); })) << "closing the sheet removes the copy";
  }
  // A sheet that goes while its copy is still being written leaves none behind.
  auto quick = std::make_unique<ComposeSheet>();
  quick->setState(state.get());
  quick->openSeed(draft);
  // Destroyed straight after openSeed, without close and without waiting, so the destructor alone
  // has to deal with the pending copy.
  quick.reset();
  // Lists the folder anew on each try and passes once no name begins with voma-ai-.
  EXPECT_TRUE(settleUntil([&] {
    for (const auto& entry : std::filesystem::directory_iterator(privateTempDirPath(privateTempBase()))) {
      if (entry.path().filename().string().starts_with("voma-ai-")) return false;
    }
    return true;
  }));
}

TEST_F(ComposeDocsTest, TheDocumentModeOffersOnlyTwoDecimalAccounts) {
  book();
  sheet.open();
  sheet.setDoc(BookDocKind::payment);
  // Opened after setDoc, so that its rows are those of the document mode.
  PickPanelModel* panel = sheet.openPicker(2);
  ASSERT_TRUE(panel);
  // The rows are turned into one JSON text, so an id is found in whichever field of a row it
  // stands.
  const QString all = QString::fromUtf8(QJsonDocument::fromVariant(panel->property("rows")).toJson());
  EXPECT_FALSE(all.contains("a-btc"));
  // Shows that the list has accounts at all; an empty one would pass the check for a-btc.
  EXPECT_TRUE(all.contains("a-usd"));
}

}  // namespace
}  // namespace voma::tests
