// The detail page's model over a loaded book: account lines in the receiving
// view, a document's entry without Edit and with its timeline, and saving a copy
// of an attachment.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "features/ledger/tx_detail_model.h"
#include "features/ledger/tests/owned_book_model_fixture.h"
#include "state/ledger/book_ledger.h"

namespace voma::tests {
namespace {

// The base fixture loads the book, makes this device its owner and hands the state to the model,
// so a test here only posts an entry and calls show.
class TxDetailModelTest : public OwnedBookModelFixture<TxDetailModel> {
 protected:
  // Each property that really changes makes the model refresh within the call, so its getters can
  // be read right after show without running an event loop. The id is set last, when the other
  // inputs already hold their new values.
  void show(const std::string& id, const QString& openedFrom = {}) {
    model.setProperty("locale", QStringLiteral("en"));
    model.setProperty("openedFrom", openedFrom);
    model.setProperty("canLocate", true);
    model.setProperty("txId", QString::fromStdString(id));
  }
  QStringList lineAccounts() const {
    QStringList ids;
    for (const QVariant& line : model.accountLines()) ids << line.toMap().value("accountId").toString();
    return ids;
  }
};

TEST_F(TxDetailModelTest, TheReceivingLedgerListsItsOwnLineFirst) {
  TxExtras extras;
  extras.toAccountId = "a-usd";
  extras.toAmountCents = 100;
  // 700 cents leave a-cny and 100 cents arrive in a-usd, so the test can tell by the amount which
  // side a line took its figure from.
  state->ledger().addTx("a-cny", 700, std::nullopt, Clock::now(), TxType::transfer, extras);
  const std::string id = state->transactions.back().id;
  show(id, "a-usd");
  ASSERT_TRUE(model.found());
  EXPECT_EQ(model.title(), "Transfer details");
  EXPECT_EQ(lineAccounts(), (QStringList{"a-usd", "a-cny"}));
  EXPECT_EQ(model.accountLines()[0].toMap().value("amount").toString(), "1.00");
  EXPECT_EQ(model.accountLines()[1].toMap().value("amount").toString(), "") << "the paying side has no amount";
  // The id stays the same here, so it is the emptied openedFrom alone that makes the model refresh
  // and puts the paying side first again.
  show(id);
  EXPECT_EQ(lineAccounts(), (QStringList{"a-cny", "a-usd"}));
  EXPECT_TRUE(model.categoryPath().isEmpty()) << "a transfer shows no category";
  show("missing");
  EXPECT_FALSE(model.found());
}

TEST_F(TxDetailModelTest, AnEntryADocumentPostedHasNoEditAndShowsTheTimeline) {
  state->ledger().addTx("a-cny", 500, std::nullopt, Clock::now(), TxType::expense);
  // A reference, because docId is set below on the stored entry itself. That assignment emits
  // nothing, so show must come after it.
  Tx& settled = state->transactions.back();
  BookDoc doc;
  doc.id = "doc-1";
  doc.bookId = "b1";
  doc.kind = BookDocKind::reimburse;
  doc.files = {TxFile{"f-1", "receipt.pdf", 10, "application/pdf"}};
  BookDocEvent submit;
  submit.action = "submit";
  BookDocEvent approve;
  approve.action = "approve";
  // Order matters: submit, with no files of its own, becomes row 0 and takes f-1 from the form,
  // while approve as row 1 is marked last.
  doc.events = {submit, approve};
  access().docs().push_back(doc);
  settled.docId = "doc-1";
  show(settled.id);
  EXPECT_FALSE(model.canEdit());
  EXPECT_EQ(model.title(), "Reimburse form Expense");
  EXPECT_EQ(model.flowTitle(), "Reimburse form timeline");
  ASSERT_EQ(model.events().size(), 2);
  EXPECT_EQ(model.events()[0].toMap().value("files").toList().size(), 1) << "a submit without files shows the form's";
  EXPECT_TRUE(model.events()[1].toMap().value("last").toBool());
}

TEST_F(TxDetailModelTest, AnAttachmentIsSavedWholeWhereTheUserChose) {
  const std::string text = "receipt body";
  // The file is stored before the entry exists, and the returned TxFile is then attached to it,
  // since saveFile accepts only ids that the entry lists.
  const auto file = resultOf(state->ledger().saveTxFile("b1", Bytes(text.begin(), text.end()), "text/plain", "r.txt"));
  ASSERT_TRUE(file);
  TxExtras extras;
  extras.files = {*file};
  extras.note = "taxi\t12\nbus\t3";
  state->ledger().addTx("a-cny", 1500, std::nullopt, Clock::now(), TxType::expense, extras);
  show(state->transactions.back().id);
  EXPECT_EQ(model.noteGrid().size(), 2);
  QSignalSpy finished(&model, &TxDetailModel::saveFinished);
  const QString target = dir.filePath("copy.txt");
  model.saveFile(QString::fromStdString(file->id), QUrl::fromLocalFile(target), QUrl::fromLocalFile(dir.path()));
  // The signal may have come before saveFile returned. Waiting then would look for a second one
  // and time out, so the count is checked first.
  ASSERT_TRUE(!finished.isEmpty() || finished.wait(3000));
  EXPECT_TRUE(finished[0][0].toBool());
  QFile copy(target);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll().toStdString(), text);

  model.saveFile(QStringLiteral("not-its-file"), QUrl::fromLocalFile(dir.filePath("other.txt")),
                 QUrl::fromLocalFile(dir.path()));
  // An unknown id is refused before any reading starts, so the second signal is already there and
  // needs no wait.
  ASSERT_EQ(finished.size(), 2);
  EXPECT_FALSE(finished[1][0].toBool());
  EXPECT_FALSE(QFile::exists(dir.filePath("other.txt")));

  // A name typed into Qt's drawn dialog comes as a bare path: written there.
  const QString typed = dir.filePath("typed name.txt");
  model.saveFile(QString::fromStdString(file->id), QUrl(typed), QUrl::fromLocalFile(dir.path()));
  ASSERT_TRUE(finished.size() == 3 || finished.wait(3000));
  EXPECT_TRUE(finished[2][0].toBool());
  QFile typedCopy(typed);
  ASSERT_TRUE(typedCopy.open(QIODevice::ReadOnly));
  EXPECT_EQ(typedCopy.readAll().toStdString(), text);

  // Outside the folder the dialog showed: refused, nothing written.
  const QString escaped = dir.filePath("inner/../../escaped.txt");
  // The folder has to exist for the path through it to resolve on disk. Without it a missing file
  // would not prove that the save was refused.
  ASSERT_TRUE(QDir(dir.path()).mkpath("inner"));
  model.saveFile(QString::fromStdString(file->id), QUrl(escaped), QUrl::fromLocalFile(dir.filePath("inner")));
  ASSERT_EQ(finished.size(), 4);
  EXPECT_FALSE(finished[3][0].toBool());
  // cleanPath folds inner/../.. away, so the check looks beside the test folder, where the copy
  // would have landed.
  EXPECT_FALSE(QFile::exists(QDir::cleanPath(escaped)));
}

}  // namespace
}  // namespace voma::tests
