// The AI entry session: what a send carries to the service, what comes back as
// drafts, how drafts are posted, and what the session refuses.
#include "state/ai/ai_session.h"

#include <QFile>
#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <qcoro/qcorotimer.h>

#include "domain/ai/ai_key_store.h"
#include "domain/ai/spreadsheet_csv.h"
#include "domain/ai/tests/xlsx_fixture.h"
#include "domain/sync/testing/loopback_ai_vendor.h"
#include "state/docs/doc_desk.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "state/tests/ledger_fixture.h"
#include "state/user_choices.h"

namespace voma::tests {
namespace {

// Fills the members in their declared order. They are references, so the state must outlive every
// session built from the result.
AiSessionParts partsOf(AppState& state) {
  return {state.core(), state.members(), state.choices(), state.docDesk(), state.ledger()};
}

// Keeps the pool's workers from the work queued while it stands, so that a
// file's preparation cannot finish before the test has acted. On a loaded
// machine the worker could otherwise be done before the send's first wait, and
// the send then carried on in the call itself.
class HeldPool {
 public:
  // With the limit at one, the blocked task takes the pool's only place and later work waits in
  // the queue behind it.
  HeldPool() : threads_(QThreadPool::globalInstance()->maxThreadCount()) {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // The held task may wake after this is gone: it keeps its own gate.
    QThreadPool::globalInstance()->start([gate = gate_] {
      std::unique_lock lock(gate->mutex);
      // The predicate covers a release that comes before this task has started: open is already
      // true then, and no notification is needed.
      gate->opened.wait(lock, [&gate] { return gate->open; });
    });
  }
  ~HeldPool() { release(); }
  void release() {
    {
      const std::lock_guard lock(gate_->mutex);
      // Makes release repeatable. The destructor after an explicit release must not set the thread
      // count again, because another HeldPool may have lowered it since.
      if (gate_->open) return;
      gate_->open = true;
    }
    gate_->opened.notify_all();
    QThreadPool::globalInstance()->setMaxThreadCount(threads_);
  }

 private:
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  // Read in the initialiser list, before the constructor body lowers the limit, so release can
  // restore the earlier count.
  const int threads_;
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

// One complete expense: 3500 cents are 35.00, and the account is given by its id, which the draft
// then carries as accountId.
const std::string kLunchAnswer =
    R"({"items":[{"kind":"expense","amountCents":3500,"currency":"CNY","accountName":"a-cny","note":"lunch"}]})";

// Stands in for the service: keeps what each send carried and answers with the
// set text, after a short wait when asked, so a test can act while it waits.
struct FakeService {
  std::vector<AiOutbound> sent;
  std::vector<AiVendor> vendors;
  std::string answer = kLunchAnswer;
  std::optional<std::string> failure;
  bool slow = false;
  QTimer* gate = nullptr;  // when set, a slow answer waits for it instead of its own 50 ms

  AiCompleter completer() {
    // The request is recorded before any wait, so a test can see that it has left. The answer and
    // the failure are read after the wait, so a change made meanwhile reaches a send already under
    // way.
    return [this](std::string, AiOutbound outbound, AiVendorPrefs, AiVendor vendor) -> QCoro::Task<std::string> {
      sent.push_back(outbound);
      vendors.push_back(vendor);
      if (slow && gate) {
        // Resumes at the timer's next timeout, so the test decides when the answer comes by
        // restarting the timer.
        co_await *gate;
      } else if (slow) {
        QTimer wait;
        wait.setSingleShot(true);
        wait.start(50);
        co_await wait;
      }
      if (failure) throw AiClientException(*failure);
      co_return std::string(answer);  // a copy: the task's result is moved out
    };
  }
};

class AiSessionTest : public LedgerFixture {
 protected:
  // Brings the state to where a send goes out: a current book, the owner's rights, a stored key,
  // and the service marked ready and made active.
  AppState& ready(AiVendor vendor = AiVendor::qwen) {
    AppState& s = withBook();
    asOwner();
    runToEnd(writeAiKey(*secrets, vendor, "sk-test"));
    runToEnd(s.choices().markAiVendorReady(vendor, true));
    runToEnd(s.choices().setAiActive(vendor));
    return s;
  }

  // Built on first use, so the book and the active service have to be in place before the first
  // call. Resetting session_ makes the next call open a fresh session over the same state.
  AiSession& session() {
    if (!session_) session_ = std::make_unique<AiSession>(partsOf(*state), service.completer());
    return *session_;
  }

  const AiDraft& onlyDraft() {
    // Throws because a gtest ASSERT cannot be used in a function that returns a value, and front()
    // on an empty board would be undefined.
    if (session().board().drafts.size() != 1u) throw std::logic_error("not one draft");
    return session().board().drafts.front();
  }

  FakeService service;
  // Declared after service and so destroyed before it: the session's completer holds a pointer to
  // service.
  std::unique_ptr<AiSession> session_;
};

// The smallest workbook these tests need: A1 points to shared string 0, "Lunch", and B1 holds the
// number 35, which read as CSV gives "Lunch,35".
std::string workbook() {
  return test::zipOf({{"xl/sharedStrings.xml", "<sst><si><t>Lunch</t></si></sst>"},
                      {"xl/worksheets/sheet1.xml",
                       R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>35</v></c></row></sheetData></worksheet>)"}});
}

TEST_F(AiSessionTest, AHeldFileTravelsAsTheServiceTakesIt) {
  struct Row {
    AiVendor vendor;
    std::string name;
    std::string bytes;
    bool asFile;  // else as the sheet's text in the prompt
  };
  // The same workbook goes as a file to one service and as text to the two others, while a CSV
  // goes as text even to the service that takes workbooks. The upper-case extension shows that the
  // case of the name does not matter.
  const Row rows[] = {
      {AiVendor::gpt, "costs.xlsx", workbook(), true},
      {AiVendor::qwen, "costs.XLSX", workbook(), false},
      {AiVendor::gemini, "costs.xlsx", workbook(), false},
      {AiVendor::gpt, "costs.csv", "Lunch,35\n", false},
      {AiVendor::qwen, "receipt.jpg", "\xff\xd8 not really", true},
      {AiVendor::gemini, "bill.pdf", "%PDF-1.4", true},
  };
  AppState& s = withBook();
  asOwner();
  // All services get a key and are marked ready up front, so each row only has to switch the
  // active one.
  for (AiVendor vendor : kAiVendors) {
    runToEnd(writeAiKey(*secrets, vendor, "sk-test"));
    runToEnd(s.choices().markAiVendorReady(vendor, true));
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name + " to " + std::string(aiVendorName(row.vendor)));
    // A board kept from the row before would still hold its draft, and the count of one below
    // would fail.
    session_.reset();
    service.sent.clear();
    runToEnd(s.choices().setAiActive(row.vendor));
    ASSERT_EQ(session().hold(row.name, row.bytes), AiHoldAnswer::held);
    ASSERT_EQ(resultOf(session().send("")), AiSendStart::sent);
    ASSERT_EQ(service.sent.size(), 1u);
    const AiOutbound& out = service.sent[0];
    EXPECT_EQ(out.hasFile(), row.asFile);
    if (row.asFile) {
      EXPECT_EQ(out.fileName, row.name);
      EXPECT_EQ(out.fileBytes, row.bytes);
    } else {
      EXPECT_NE(out.prompt.find("Lunch,35"), std::string::npos);
    }
    EXPECT_FALSE(session().held());
    // The answer's drafts fold into one that carries the file.
    ASSERT_EQ(session().board().drafts.size(), 1u)
        << static_cast<int>(session().turns().back().kind) << static_cast<int>(session().turns().back().line);
    EXPECT_EQ(onlyDraft().fileName, row.name);
  }
}

TEST_F(AiSessionTest, AFileThatCannotBeReadEndsInAnErrorTurnAndLeavesTheComposer) {
  ready();
  // Two formats the session cannot open and a CSV holding only white space, which ends the same
  // way as they do.
  for (const char* name : {"letter.docx", "old.xls", "blank.csv"}) {
    ASSERT_EQ(session().hold(name, std::string(name) == "blank.csv" ? " \n " : "PK\x03\x04"), AiHoldAnswer::held);
    // The result is still sent, since the turn was accepted; the failure shows only in the
    // conversation, as an error turn right after the user's own.
    ASSERT_EQ(resultOf(session().send("see attached")), AiSendStart::sent);
    EXPECT_EQ(session().turns().back().kind, AiTurnKind::error) << name;
    EXPECT_EQ(session().turns().back().line, AiTurnLine::cannotOpen) << name;
    EXPECT_EQ(session().turns()[session().turns().size() - 2].fileName, name);
    EXPECT_FALSE(session().held()) << name;
  }
  // Checked after the loop, so it covers all three files: none of them reached the service.
  EXPECT_TRUE(service.sent.empty());
}

TEST_F(AiSessionTest, AFileIsPreparedOffTheUiThreadAndAClosedSessionSendsNothing) {
  ready();
  ASSERT_EQ(session().hold("costs.xlsx", workbook()), AiHoldAnswer::held);
  // Has to stand before the send, otherwise the worker could finish preparing the workbook before
  // the checks below.
  auto held = std::make_unique<HeldPool>();
  auto sending = session().send("");
  EXPECT_TRUE(session().sending());
  EXPECT_TRUE(service.sent.empty()) << "the send waits for the worker instead of reading the file in the call";
  held->release();
  QCoro::waitFor(std::move(sending));
  ASSERT_EQ(service.sent.size(), 1u);

  // Closed while the worker reads: nothing is sent or appended.
  service.sent.clear();
  ASSERT_EQ(session().hold("costs.xlsx", workbook()), AiHoldAnswer::held);
  // The new pool holder is built before the old one is destroyed. That works because the old one
  // was released: the thread count is back to normal when the new one reads it, and the old
  // destructor then returns early.
  held = std::make_unique<HeldPool>();
  auto closing = session().send("");
  session().close();
  // Counted after close, so the user's turn is already in and only something appended by the late
  // worker could change the number.
  const std::size_t turns = session().turns().size();
  held->release();
  QCoro::waitFor(std::move(closing));
  EXPECT_EQ(session().turns().size(), turns);
  EXPECT_TRUE(service.sent.empty());
  // Gone while the worker reads: the send ends without touching it.
  session_.reset();
  ASSERT_EQ(session().hold("costs.xlsx", workbook()), AiHoldAnswer::held);
  held = std::make_unique<HeldPool>();
  auto going = session().send("");
  // The task is held by the test, not by the session, so it can still be awaited once the session
  // is destroyed; it completes with the answer of a send that was accepted.
  session_.reset();
  held->release();
  EXPECT_EQ(QCoro::waitFor(std::move(going)), AiSendStart::sent);
  EXPECT_TRUE(service.sent.empty());
}

TEST_F(AiSessionTest, AWaitGivenUpDropsItsAnswerAndLetsTheUserSendAgain) {
  ready();
  service.slow = true;
  auto first = session().send("lunch 35");
  ASSERT_TRUE(session().sending());
  // Given up once the request has left, so its answer still comes.
  for (int i = 0; i < 2000 && service.sent.empty(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  ASSERT_EQ(service.sent.size(), 1u);
  session().cancelSend();
  EXPECT_FALSE(session().sending());
  EXPECT_EQ(session().turns().back().kind, AiTurnKind::user) << "the sentence stays";
  // The fake reads this after its wait, so the first send can receive it too. What shows that the
  // first answer was dropped is that onlyDraft throws on a second draft.
  service.answer = R"({"items":[{"kind":"expense","amountCents":2000,"currency":"CNY","accountName":"a-cny"}]})";
  // The second answer is held until the first has come, whatever the machine's pace:
  // two timers due at once on a slow machine would answer both in one turn.
  QTimer gate;
  gate.setSingleShot(true);
  // A minute is far longer than the first answer's 50 ms, so the second stays pending until the
  // timer is restarted with 0 below. The first send had already chosen its own timer, and setting
  // the gate now does not touch it.
  gate.start(60'000);
  service.gate = &gate;
  auto second = session().send("taxi 20");
  EXPECT_TRUE(session().sending());
  // The answer given up still arrives and its task still completes. It belongs to an earlier
  // round, so it must neither clear the sending state of the second send nor add drafts.
  QCoro::waitFor(std::move(first));
  EXPECT_TRUE(session().sending()) << "the answer given up does not end the wait after it";
  gate.start(0);
  QCoro::waitFor(std::move(second));
  // The gate is local to this test, so the fake must not keep a pointer to it.
  service.gate = nullptr;
  EXPECT_FALSE(session().sending());
  EXPECT_EQ(service.sent.size(), 2u);
  EXPECT_EQ(onlyDraft().amountCents, 2000) << "only the answer still awaited becomes drafts";
}

TEST_F(AiSessionTest, ASheetPastThePromptsBudgetIsSentCutAndTheUserIsTold) {
  ready();
  std::string cells;
  // Every cell points to the same shared string of 1000 characters, so a small workbook unfolds
  // into about 3,000,000 characters of sheet text.
  for (int row = 1; row <= 3000; ++row) {
    cells += "<c r=\"A" + std::to_string(row) + "\" t=\"s\"><v>0</v></c>";
  }
  const std::string book =
      test::zipOf({{"xl/sharedStrings.xml", "<sst><si><t>" + std::string(1000, 'x') + "</t></si></sst>"},
                   {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + cells + "</sheetData></worksheet>"}});
  ASSERT_EQ(session().hold("long.xlsx", book), AiHoldAnswer::held);
  ASSERT_EQ(resultOf(session().send("")), AiSendStart::sent);
  ASSERT_EQ(service.sent.size(), 1u);
  EXPECT_NE(service.sent[0].prompt.find("表格（太长，只附上了前面的部分）："), std::string::npos);
  // The allowance of 8192 bytes is for the rest of the prompt around the cut sheet.
  EXPECT_LT(service.sent[0].prompt.size(), kAiSheetTextBudget + 8192);
  const auto& turns = session().turns();
  // Stops the test before the index from the end is used on too short a list.
  ASSERT_GE(turns.size(), 3u);
  EXPECT_EQ(turns[turns.size() - 2].line, AiTurnLine::sheetCut) << "said before the answer";
  EXPECT_EQ(turns.back().kind, AiTurnKind::reply);
}

TEST_F(AiSessionTest, NothingIsSentWithoutAReadyServiceAndKey) {
  AppState& s = withBook();
  asOwner();
  // Something to send is held all along, so the refusals below come from the service or the key
  // and not from an empty composer.
  session().hold("a.csv", "x,1");
  EXPECT_EQ(resultOf(session().send("lunch 35")), AiSendStart::noModel);  // no active service
  runToEnd(s.choices().markAiVendorReady(AiVendor::gpt, true));
  EXPECT_EQ(resultOf(session().send("lunch 35")), AiSendStart::noModel);  // active, but no key
  runToEnd(writeAiKey(*secrets, AiVendor::gpt, "   "));
  EXPECT_EQ(resultOf(session().send("lunch 35")), AiSendStart::noModel);  // a blank key
  runToEnd(writeAiKey(*secrets, AiVendor::gpt, "sk"));
  // A held file is enough to send with blank text, so it has to go before white space alone can
  // count as nothing to send.
  session().dropHeld();
  EXPECT_EQ(resultOf(session().send("  \n ")), AiSendStart::ignored);
  EXPECT_TRUE(service.sent.empty());
  EXPECT_EQ(session().turns().size(), 1u);  // only the welcome
}

TEST_F(AiSessionTest, AnswersBecomeDraftsOrALineOrTheFailuresMessage) {
  ready();
  struct Row {
    std::string answer;
    std::optional<std::string> failure;
    AiTurnKind kind;
    AiTurnLine line;
    std::string text;
  };
  // The rows run in one session, one after another: an answer with an item, prose without any, and
  // a failure thrown by the service, whose message becomes the turn's text.
  const Row rows[] = {
      {kLunchAnswer, {}, AiTurnKind::reply, AiTurnLine::none, ""},
      {"I could not find anything to record.", {}, AiTurnKind::greet, AiTurnLine::nothingFound, ""},
      {"", "HTTP 401 bad key", AiTurnKind::error, AiTurnLine::none, "HTTP 401 bad key"},
  };
  for (const Row& row : rows) {
    service.answer = row.answer;
    service.failure = row.failure;
    ASSERT_EQ(resultOf(session().send("lunch 35")), AiSendStart::sent);
    const AiTurn& last = session().turns().back();
    EXPECT_EQ(last.kind, row.kind) << row.answer;
    EXPECT_EQ(last.line, row.line) << row.answer;
    EXPECT_EQ(last.text, row.text) << row.answer;
    // Holds after the failure as well, which is what lets the user try again.
    EXPECT_FALSE(session().sending());
  }
  // Only the first row adds a draft; the other two leave the board as it was.
  EXPECT_EQ(session().board().drafts.size(), 1u);
  EXPECT_EQ(onlyDraft().amountCents, 3500);
  EXPECT_EQ(onlyDraft().accountId, "a-cny");
}

TEST_F(AiSessionTest, ABookSwitchClosesTheSessionAndAnAnswerAfterCloseIsDropped) {
  AppState& s = ready();
  ASSERT_EQ(resultOf(session().send("lunch 35")), AiSendStart::sent);
  service.slow = true;
  bool done = false;
  // The wrapper records that a caller awaiting send is resumed even though the session closes
  // meanwhile. It is a named local because the coroutine reads its captures through the lambda
  // object, which must live until the task ends.
  const auto sendTaxi = [&]() -> QCoro::Task<> {
    co_await session().send("taxi 20");
    done = true;
  };
  auto sending = sendTaxi();
  ASSERT_TRUE(session().sending());
  Book other;
  other.id = "b2";
  s.books.push_back(other);
  // The switch happens while the answer is pending, with one draft from the first send on the
  // board, so leaving has both a draft and an answer to drop.
  s.currentBookId = "b2";
  EXPECT_TRUE(session().leaveIfBookChanged());
  EXPECT_FALSE(session().leaveIfBookChanged());  // only once
  EXPECT_TRUE(session().board().drafts.empty());
  // Taken after leaving, so the comparison below sees only what the late answer might add.
  const std::size_t turns = session().turns().size();
  QCoro::waitFor(std::move(sending));
  EXPECT_TRUE(done);
  EXPECT_EQ(session().turns().size(), turns);
  EXPECT_TRUE(session().board().drafts.empty());
  EXPECT_TRUE(s.transactions.empty());
}

TEST_F(AiSessionTest, ConfirmingTwiceAtOncePostsOnce) {
  AppState& s = ready();
  session().hold("receipt.pdf", "%PDF-1.4");  // storing it keeps the first posting waiting
  resultOf(session().send("lunch 35"));
  // Copied, because the reference from onlyDraft points into the board, which changes as the draft
  // is posted.
  const std::string id = onlyDraft().id;
  auto first = session().confirmOne(id);
  // Started before the first posting is awaited, as a double tap would be. The exact refusal
  // depends on how far the first has come, so the check only rules out a second recording.
  auto second = session().confirmOne(id);
  // The second tap finds the posting under way, or the draft already recorded.
  EXPECT_NE(resultOf(std::move(second)), AiConfirmAnswer::recorded);
  EXPECT_EQ(resultOf(std::move(first)), AiConfirmAnswer::recorded);
  EXPECT_EQ(resultOf(session().confirmOne(id)), AiConfirmAnswer::notReady);  // already posted
  ASSERT_EQ(s.transactions.size(), 1u);
  EXPECT_EQ(s.transactions[0].amountCents, 3500);
  EXPECT_EQ(onlyDraft().mark, AiDraftMark::posted);
}

TEST_F(AiSessionTest, ABatchPostsTheReadyDraftsAndCountsTheRest) {
  AppState& s = ready();
  // The second item names no account and so stays not ready; the first and third name one but no
  // currency, and are still recorded.
  service.answer = R"({"items":[
      {"kind":"expense","amountCents":1000,"accountName":"a-cny","note":"a"},
      {"kind":"expense","amountCents":2000,"note":"no account"},
      {"kind":"income","amountCents":3000,"accountName":"a-cny","note":"c"}]})";
  resultOf(session().send("three things"));
  ASSERT_EQ(session().board().drafts.size(), 3u);
  for (const AiDraft& one : session().board().drafts) {
    // The first draft opens the selection and is selected by that; the other two are toggled in,
    // which makes three.
    if (session().selecting()) {
      session().toggleSelected(one.id);
    } else {
      session().startSelecting(one.id);
    }
  }
  ASSERT_EQ(session().selected().size(), 3u);
  const AiBatchSummary summary = resultOf(session().confirmSelected());
  EXPECT_EQ(summary.recorded, 2);
  EXPECT_EQ(summary.left, 1);
  EXPECT_EQ(s.transactions.size(), 2u);
  EXPECT_FALSE(session().selecting());
  // The draft counted as left stays open on the board, where it can still be completed.
  EXPECT_EQ(session().board().drafts[1].mark, AiDraftMark::open);
}

TEST_F(AiSessionTest, AnEntryThatNeedsApprovalMarksTheDraftSubmitted) {
  AppState& s = ready();
  PermissionGroupChanges rights;
  rights.allAccounts = true;
  rights.addExpense = true;
  rights.approveExpense = true;
  rights.viewTxs = TxScope::all;
  // Replaces the owner's rights that ready gave. The member may add expenses, but they need
  // approval.
  asMember(rights);
  resultOf(session().send("lunch 35"));
  // For the session a submitted document counts as recorded. Only the draft's mark tells it from a
  // posted entry, and the ledger stays empty while one approval document exists.
  EXPECT_EQ(resultOf(session().confirmOne(onlyDraft().id)), AiConfirmAnswer::recorded);
  EXPECT_EQ(onlyDraft().mark, AiDraftMark::submitted);
  EXPECT_TRUE(s.transactions.empty());
  EXPECT_EQ(access().docs().size(), 1u);
}

TEST_F(AiSessionTest, ACurrencyOfOtherDecimalsThanTheAccountsIsNotPosted) {
  AppState& s = ready();
  service.answer = R"({"items":[{"kind":"expense","amountCents":3500,"currency":"CNY","accountName":"a-cny"}]})";
  resultOf(session().send("lunch 35"));
  for (Account& account : s.accounts) {
    // The account changes after the draft was made, so the check has to happen at posting. 3500
    // means 35.00 at two decimals but 0.00003500 at the eight of BTC, and posting it as it stands
    // would change the amount.
    if (account.id == "a-cny") account.currency = "BTC";  // changed meanwhile
  }
  EXPECT_EQ(resultOf(session().confirmOne(onlyDraft().id)), AiConfirmAnswer::currencyMismatch);
  EXPECT_TRUE(s.transactions.empty());
  EXPECT_EQ(onlyDraft().mark, AiDraftMark::open);
}

TEST_F(AiSessionTest, ADraftFromAFilePostsWithTheFileAttached) {
  AppState& s = ready();
  session().hold("receipt.pdf", "%PDF-1.4 lunch");
  // Blank text is accepted because a file is held; the answer's draft then carries that file to
  // the posting.
  resultOf(session().send(""));
  EXPECT_EQ(resultOf(session().confirmOne(onlyDraft().id)), AiConfirmAnswer::recorded);
  ASSERT_EQ(s.transactions.size(), 1u);
  ASSERT_EQ(s.transactions[0].files.size(), 1u);
  EXPECT_EQ(s.transactions[0].files[0].name, "receipt.pdf");
  EXPECT_EQ(s.transactions[0].files[0].mime, "application/pdf");
}

TEST_F(AiSessionTest, PinningTransferEmptiesAndClosesTheCategoryPin) {
  AppState& s = ready();
  Category food;
  food.id = "c-food";
  food.bookId = "b1";
  food.name = "Food";
  food.type = TxType::expense;
  // A copy that differs only in id and type, so the type alone decides whether the pin survives.
  Category pay = food;
  pay.id = "c-pay";
  pay.type = TxType::income;
  s.categories = {food, pay};
  struct Row {
    BookDocKind kind;
    std::string pinned;
    std::optional<std::string> kept;
  };
  // An expense category survives pinning payment and an income one does not; income keeps the
  // income category; transfer takes none, so even a category that another kind accepts is dropped.
  const Row rows[] = {{BookDocKind::transfer, "c-food", std::nullopt},
                      {BookDocKind::payment, "c-food", "c-food"},
                      {BookDocKind::payment, "c-pay", std::nullopt},
                      {BookDocKind::income, "c-pay", "c-pay"}};
  for (const Row& row : rows) {
    // Clears the previous row's kind first, so that the category is pinned with no kind to fit.
    session().pinKind(std::nullopt);
    session().pinCategory(row.pinned);
    session().pinAccount("a-usd");
    session().pinKind(row.kind);
    EXPECT_EQ(session().pinCategoryId(), row.kept) << row.pinned;
    // The account pin is not tied to the kind and outlives every change of it.
    EXPECT_EQ(session().pinAccountId(), "a-usd");
  }
  session().pinKind(BookDocKind::transfer);
  EXPECT_TRUE(session().pinnableCategories().empty());
}

TEST_F(AiSessionTest, TheHeldFileIsLimitedToEightMebibytes) {
  ready();
  const std::string pdf(kAiHeldFileLimit, 'x');
  // The limit is inclusive: a file of exactly that many bytes is held, and one byte more is
  // refused.
  EXPECT_EQ(session().hold("exact.pdf", pdf), AiHoldAnswer::held);
  EXPECT_EQ(session().hold("big.pdf", std::string(9'000'000, 'x')), AiHoldAnswer::tooLarge);
  EXPECT_EQ(session().hold("over.pdf", pdf + "x"), AiHoldAnswer::tooLarge);
  EXPECT_EQ(session().held()->name, "exact.pdf");  // the held file stays as it was
}

TEST_F(AiSessionTest, AFileArrivingWhileBusyStaysQueued) {
  ready();
  // Nothing is held or being sent yet, so the size alone turns this file away; it is not kept for
  // later.
  EXPECT_EQ(session().acceptFile("big.pdf", std::string(kAiHeldFileLimit + 1, 'x')), AiIntake::tooLarge);
  EXPECT_EQ(session().acceptFile("a.pdf", "%PDF"), AiIntake::taken);
  EXPECT_EQ(session().acceptFile("b.pdf", "%PDF"), AiIntake::kept);  // one is held already
  service.slow = true;
  // The slow answer keeps the session busy long enough to offer another file.
  auto sending = session().send("");
  ASSERT_TRUE(session().sending());
  EXPECT_EQ(session().acceptFile("c.pdf", "%PDF"), AiIntake::kept);
  QCoro::waitFor(std::move(sending));
  // The same file that was kept during the send is taken once the answer has been read.
  EXPECT_EQ(session().acceptFile("c.pdf", "%PDF"), AiIntake::taken);
}

// The whole path once against the stand-in of the services over HTTPS.
TEST_F(AiSessionTest, ASentenceBecomesAPostedEntryThroughTheLoopbackService) {
  const std::string fixtures = VOMA_DOMAIN_FIXTURES;
  test::LoopbackAiVendor vendor(fixtures + "/loopback_cert.pem", fixtures + "/loopback_key.pem", "sk-loop");
  vendor.setAnswer(kLunchAnswer, 2);
  AppState& s = withBook();
  asOwner();
  runToEnd(s.choices().saveAiVendorKey(AiVendor::gpt, "sk-loop"));
  // The address is known only once the loopback service exists, so the preferences are written
  // after it is built.
  runToEnd(s.choices().setAiVendorPrefs(AiVendor::gpt, vendor.address() + "/v1", std::nullopt));
  runToEnd(s.choices().markAiVendorReady(AiVendor::gpt, true));
  AiClientOptions options;
  QFile cert(QString::fromStdString(fixtures + "/loopback_cert.pem"));
  ASSERT_TRUE(cert.open(QIODevice::ReadOnly));
  // The loopback certificate is added as an authority, since no system store knows it and the
  // HTTPS connection would be refused.
  options.extraCaCertificates = QSslCertificate::fromData(cert.readAll());
  setAiClientOptions(options);
  // No completer is passed, so this session uses the default client and the request really crosses
  // the connection.
  AiSession live(partsOf(s));
  EXPECT_EQ(resultOf(live.send("lunch 35")), AiSendStart::sent);
  // The client options are global; they are put back right after the send, before any ASSERT could
  // end the test and leave them set for the next one.
  setAiClientOptions({});
  ASSERT_EQ(vendor.requests().size(), 1u);
  EXPECT_TRUE(vendor.requests()[0].deviations.empty());
  ASSERT_EQ(live.board().drafts.size(), 1u);
  EXPECT_EQ(resultOf(live.confirmOne(live.board().drafts[0].id)), AiConfirmAnswer::recorded);
  ASSERT_EQ(s.transactions.size(), 1u);
  EXPECT_EQ(s.transactions[0].note, "lunch");
}

}  // namespace
}  // namespace voma::tests
