// The document page's modes, the cashier's payment across currencies, and the
// actions' guards: one call per tap, note files up to 8 MiB, and no stored file
// left behind by an action that was refused.
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include "features/docs/doc_detail_model.h"
#include "features/shell/tests/real_window_fixture.h"
#include "state/docs/doc_desk.h"
#include "state/tests/ledger_fixture.h"

namespace voma::tests {
namespace {

// Drives the page model against a real ledger state, collecting the notices it sends so that tests
// can compare the last one.
class DocDetailModelTest : public RealWindowFixture<LedgerFixture> {
 protected:
  // Call it once per test: each call connects the notices again, and a second one would record
  // every notice twice.
  AppState& book() {
    AppState& s = withBook();
    asOwner();
    VomaScope::attach(&s);
    QObject::connect(&page, &DocDetailModel::notice, [this](const QString& text) { notices.push_back(text.toStdString()); });
    return s;
  }

  // A pending document at its first step of the given types.
  BookDoc& pending(BookDocKind kind, std::vector<DocStepType> steps, std::int64_t amount = 70000) {
    BookDoc d;
    // The id comes from the list's length, so the first document added to an empty list is "doc-1"
    // and each further one differs.
    d.id = "doc-" + std::to_string(access().docs().size() + 1);
    d.bookId = "b1";
    d.kind = kind;
    d.amountCents = amount;
    d.applicantId = "someone";
    d.fromAccountId = "a-cny";
    d.reason = "trip";
    for (std::size_t i = 0; i < steps.size(); ++i) d.steps.push_back(DocStep{"s" + std::to_string(i), steps[i], {}});
    access().docs().push_back(d);
    // The reference points into the access list, which later calls append to; tests that go on
    // working with the document copy its id.
    return access().docs().back();
  }

  // An expense sent back to this device's member, who may edit it.
  BookDoc& returnedToMe(AppState& s) {
    BookDoc& d = pending(BookDocKind::expense, {DocStepType::approve});
    d.status = BookDocStatus::returned;
    d.stepIndex = -1;
    // Being the applicant is what gives this device's member the right to edit; one test takes the
    // right away by changing this field.
    d.applicantId = s.device.deviceId;
    return d;
  }

  void show(const BookDoc& d) { page.setDocId(QString::fromStdString(d.id)); }
  // Returns a copy, read afresh, so it shows what an action really did. The document must be in
  // book b1, as the result is dereferenced unchecked.
  BookDoc current(const std::string& id) { return *state->docDesk().docIn(id, "b1"); }
  QVariantMap view() const { return page.view(); }
  QVariantMap payOut() const { return page.view().value("payOut").toMap(); }
  // A failed ASSERT here leaves just this helper, and the test goes on to its own checks. The
  // short settle lets work that follows the action finish.
  void waitIdle() { ASSERT_TRUE(settleUntil([&] { return !page.busy(); })); settle(20); }
  // Flushes first, so that pending writes are in the store before the attachment rows are counted.
  std::size_t attachRows() {
    flush();
    return state->store()->payloadIds("b1", "attach").size();
  }
  std::string lastNotice() const { return notices.empty() ? "" : notices.back(); }

  QString fileOf(std::int64_t bytes, const QString& name = "note.pdf") {
    const QString path = files.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(bytes, 'x'));
    // The QFile closes as it goes out of scope, so all bytes are on disk when the caller uses the
    // path.
    return path;
  }

  DocDetailModel page;
  std::vector<std::string> notices;
  QTemporaryDir files;
};

// The expected values follow from 700 CNY: 700 / 7 gives USD 100 and a rate of 1 / 7 ≈ 0.142857;
// 700 / 500 gives BTC 1.4 and a rate of 0.002. The yuan account needs no conversion and pays the
// full 70000 cents. Without a rate for KPW there is no estimate, so the payment stops for want of
// an amount.
TEST_F(DocDetailModelTest, TheCashierPaysAcrossCurrenciesInThePayingAccountsOwnDecimals) {
  struct Case {
    const char* account;
    bool shown;
    QString estimate;  // the pay-out text estimated from the rates
    QString value;     // what the "Amount out" row reads
    QString rate;
    std::optional<std::int64_t> paid;  // what leaves the paying account; none: refused
    std::string notice;
  };
  // 700 CNY; USD 1 = CNY 7, 1 BTC = CNY 500; KPW has no rate.
  const std::vector<Case> cases{
      {"a-cny", false, "", "", "", 70000, ""},
      {"a-usd", true, "100", "USD 100.00", "Rate ≈ 0.142857", 10000, ""},
      {"a-btc", true, "1.4", "BTC 1.40", "Rate ≈ 0.002000", std::nullopt,
       "The action could not be completed. Check the document status, permissions, and accounts."},
      {"a-kpw", true, "", "KPW 0.00", "", std::nullopt, "Enter an amount"},
  };
  book();
  for (const Case& c : cases) {
    const BookDoc& d = pending(BookDocKind::reimburse, {DocStepType::cashier});
    const std::string id = d.id;
    // A new model per case, so that no account or pay-out carries over from the case before.
    DocDetailModel fresh;
    QObject::connect(&fresh, &DocDetailModel::notice, [this](const QString& text) { notices.push_back(text.toStdString()); });
    fresh.setDocId(QString::fromStdString(id));
    fresh.pickAccount(false, c.account);
    const QVariantMap out = fresh.view().value("payOut").toMap();
    EXPECT_EQ(out.value("shown").toBool(), c.shown) << c.account;
    EXPECT_EQ(fresh.payOutExpr(), c.estimate) << c.account;
    if (c.shown) {
      EXPECT_EQ(out.value("value").toString(), c.value) << c.account;
      EXPECT_EQ(out.value("rate").toString(), c.rate) << c.account;
    }
    // Cleared so that the notice compared below can come only from this payment.
    notices.clear();
    fresh.runFilled();
    ASSERT_TRUE(settleUntil([&] { return !fresh.busy(); }));
    const BookDoc after = current(id);
    if (!c.paid) {
      EXPECT_EQ(after.status, BookDocStatus::pending) << c.account;
      EXPECT_EQ(lastNotice(), c.notice) << c.account;
      continue;
    }
    // The last notice is printed on failure, as it tells why the payment was refused.
    ASSERT_EQ(after.status, BookDocStatus::done) << c.account << " " << lastNotice();
    ASSERT_TRUE(after.settlement) << c.account;
    EXPECT_EQ(after.settlement->accountId, c.account);
    EXPECT_EQ(after.settlement->amountCents, *c.paid) << c.account;
  }
}

// A rebuild must not replace what the cashier typed with the estimate, while choosing another
// account must, since the old figure is in another currency.
TEST_F(DocDetailModelTest, ATypedPayOutSurvivesRebuildsUntilAnotherAccountIsChosen) {
  AppState& s = book();
  show(pending(BookDocKind::reimburse, {DocStepType::cashier}));
  page.pickAccount(false, "a-usd");
  ASSERT_EQ(page.payOutExpr(), "100");
  // 9950 units in a currency of two decimals are 99.50; the editable text drops the trailing zero,
  // the displayed row keeps it.
  page.setPayOutUnits(9950);
  s.notifyListeners();
  settle(20);
  EXPECT_EQ(page.payOutExpr(), "99.5");
  EXPECT_EQ(payOut().value("value").toString(), "USD 99.50");
  page.pickAccount(false, "a-eur");
  EXPECT_EQ(page.payOutExpr(), "50") << "another account estimates again";
  page.pickAccount(false, "a-cny");
  EXPECT_EQ(page.payOutExpr(), "") << "the document's own currency needs no pay-out";
  EXPECT_FALSE(payOut().value("shown").toBool());
}

// The target and the paying account are both a-cny. The version staying at 1 shows that the
// document was not touched.
TEST_F(DocDetailModelTest, AnAdvancePaidIntoItsOwnPayingAccountIsRefusedWithoutACall) {
  book();
  BookDoc& d = pending(BookDocKind::advance, {DocStepType::cashier});
  d.toAccountId = "a-cny";
  const std::string id = d.id;
  show(d);
  page.pickAccount(false, "a-cny");
  page.runFilled();
  waitIdle();
  EXPECT_EQ(lastNotice(), "Can't transfer to the same account");
  EXPECT_EQ(current(id).version, 1);
}

// One document goes from editable to read-only while the page shows it. The 70000 cents seed the
// amount field as "700", and the typed "800" must outlast the next notification.
TEST_F(DocDetailModelTest, TheModeFollowsTheStatusAndTheRightToAct) {
  AppState& s = book();
  show(returnedToMe(s));
  EXPECT_EQ(view().value("mode").toString(), "editing");
  EXPECT_EQ(page.amountExpr(), "700") << "seeded from the document";
  page.setAmountExpr("800");
  s.notifyListeners();
  settle(20);
  EXPECT_EQ(page.amountExpr(), "800") << "seeded once, never again";
  EXPECT_EQ(view().value("actions").toMap().value("filled").toString(), "Resubmit");

  asMember({});  // the returned document now belongs to someone else
  // Changed directly in the access list, so the page learns of it only through the notification
  // that follows.
  access().docs().back().applicantId = "someone";
  s.notifyListeners();
  settle(20);
  EXPECT_EQ(view().value("mode").toString(), "readOnly");
  EXPECT_FALSE(view().value("actions").toMap().value("shown").toBool());

  DocDetailModel missing;
  missing.setDocId("not-in-this-book");
  EXPECT_FALSE(missing.view().value("found").toBool());
}

TEST_F(DocDetailModelTest, ADoubleTapApprovesOnceAndTheNoteIsCleared) {
  book();
  const std::string id = pending(BookDocKind::reimburse, {DocStepType::approve, DocStepType::cashier}).id;
  page.setDocId(QString::fromStdString(id));
  page.setNoteText("fine");
  page.runFilled();
  // Comes before any waiting, so it meets the first action still under way and must be ignored.
  page.runFilled();
  waitIdle();
  const BookDoc after = current(id);
  const auto approvals = std::count_if(after.events.begin(), after.events.end(),
                                       [](const BookDocEvent& event) { return event.action == "approve"; });
  EXPECT_EQ(approvals, 1) << "one approval";
  // The document moved from the approval to the cashier step, exactly one step on.
  EXPECT_EQ(after.stepIndex, 1);
  EXPECT_EQ(after.events.back().note, "fine");
  EXPECT_EQ(page.noteText(), "");
}

// The limit is 8 × 1024 × 1024 = 8388608 bytes and includes that size itself; 8388609 is the first
// to be refused.
TEST_F(DocDetailModelTest, ANoteFileOfEightMebibytesIsStoredAndOneByteMoreIsRefused) {
  book();
  const std::string big = pending(BookDocKind::expense, {DocStepType::approve, DocStepType::cashier}).id;
  page.setDocId(QString::fromStdString(big));
  page.addNoteFile(fileOf(8'388'609, "too-big.pdf"));
  page.runFilled();
  waitIdle();
  EXPECT_EQ(lastNotice(), "File is too large");
  // Still the version it started with: the refused file stopped the whole approval, not just the
  // upload.
  EXPECT_EQ(current(big).version, 1);
  EXPECT_EQ(page.noteFileCount(), 1) << "the note files stay";
  EXPECT_EQ(attachRows(), 0u);

  // A second page for the same document, because the first one still holds the file that is too
  // large.
  DocDetailModel other;
  other.setDocId(QString::fromStdString(big));
  other.addNoteFile(fileOf(8'388'608, "exact.pdf"));
  other.runFilled();
  ASSERT_TRUE(settleUntil([&] { return !other.busy(); }));
  const BookDoc after = current(big);
  ASSERT_EQ(after.version, 2);
  ASSERT_EQ(after.events.back().files.size(), 1u);
  EXPECT_EQ(after.events.back().files[0].size, 8'388'608);
  EXPECT_EQ(attachRows(), 1u);
}

// The note file is fine here and the account is what gets refused, so the test shows that the
// file's row does not outlive the failed action. The file stays on the page for another try.
TEST_F(DocDetailModelTest, ARefusedActionLeavesNoNewAttachmentRows) {
  book();
  const std::string id = pending(BookDocKind::reimburse, {DocStepType::cashier}).id;
  page.setDocId(QString::fromStdString(id));
  page.pickAccount(false, "a-btc");  // no cashier may pay from a crypto account
  page.addNoteFile(fileOf(100));
  page.runFilled();
  waitIdle();
  EXPECT_EQ(lastNotice(), "The action could not be completed. Check the document status, permissions, and accounts.");
  EXPECT_EQ(attachRows(), 0u);
  EXPECT_EQ(page.noteFileCount(), 1);
}

// Version 2 and a single attachment row together show that the second tap neither submitted again
// nor stored a second copy.
TEST_F(DocDetailModelTest, ResubmitTappedTwiceStoresTheDocumentsFilesOnce) {
  AppState& s = book();
  const std::string id = returnedToMe(s).id;
  show(access().docs().back());
  page.addDocFile(fileOf(2048, "receipt.pdf"));
  page.runFilled();
  page.runFilled();
  waitIdle();
  const BookDoc after = current(id);
  EXPECT_EQ(after.status, BookDocStatus::pending);
  EXPECT_EQ(after.version, 2);
  ASSERT_EQ(after.files.size(), 1u);
  EXPECT_EQ(attachRows(), 1u);
}

// The document is editable when the button is tapped and voided before the resubmission can
// finish, so files already stored have to be removed again.
TEST_F(DocDetailModelTest, ARefusedResubmitDropsTheFilesItStored) {
  AppState& s = book();
  const std::string id = returnedToMe(s).id;
  show(access().docs().back());
  page.addDocFile(fileOf(2048, "receipt.pdf"));
  // The workers are held, so that the voiding surely comes while the files are stored.
  QSemaphore held;
  QThreadPool& pool = *QThreadPool::globalInstance();
  const int workers = pool.maxThreadCount();
  // The semaphore starts with no permits, so these tasks block and, one per thread, fill the whole
  // pool. Work queued after them has to wait.
  for (int i = 0; i < workers; ++i) pool.start([&held] { held.acquire(); });
  page.runFilled();
  // Voided elsewhere while the page was storing the files.
  access().docs().back().status = BookDocStatus::voided;
  // One permit for each blocked task, which frees the pool for the page's own work.
  held.release(workers);
  waitIdle();
  EXPECT_EQ(current(id).status, BookDocStatus::voided);
  EXPECT_EQ(lastNotice(), "The action could not be completed. Check the document status, permissions, and accounts.");
  EXPECT_EQ(attachRows(), 0u);
}

// The reason typed in the dialog and the note on the page are separate: the rejection records the
// first and leaves the second as it was.
TEST_F(DocDetailModelTest, ARejectionKeepsThePageNoteAndNeedsAReason) {
  book();
  const std::string id = pending(BookDocKind::expense, {DocStepType::approve, DocStepType::cashier}).id;
  page.setDocId(QString::fromStdString(id));
  page.setNoteText("my own note");
  QSignalSpy refusals(&page, &DocDetailModel::rejectNotice);
  ASSERT_TRUE(page.beginReject());
  EXPECT_TRUE(page.blocked()) << "the buttons are off while the dialog is open";
  // A second dialog cannot be opened over the first.
  EXPECT_FALSE(page.beginReject());
  // Blanks alone count as no reason. The dialog stays usable afterwards, as the next reject()
  // succeeds without another beginReject().
  EXPECT_FALSE(page.reject("   ", {}));
  ASSERT_EQ(refusals.count(), 1);
  EXPECT_EQ(refusals.at(0).at(0).toString(), "Enter a reason");
  EXPECT_TRUE(page.reject(" wrong amount ", {}));
  waitIdle();
  const BookDoc after = current(id);
  EXPECT_EQ(after.status, BookDocStatus::returned);
  // The blanks around the reason are trimmed before it is recorded.
  EXPECT_EQ(after.events.back().note, "wrong amount");
  EXPECT_EQ(page.noteText(), "my own note");
  EXPECT_TRUE(page.blocked()) << "a second's rest after the action";
  // Waits for the rest to end, proving that the buttons come back by themselves.
  EXPECT_TRUE(settleUntil([&] { return !page.blocked(); }, 2000));
}

}  // namespace
}  // namespace voma::tests
