// The attachment badge of a ledger row, clicked in a real window: it lists the
// entry's files, and the row under it does not open, on a narrow window (where a
// row pushes the entry's page) and on a wide one (where it fills the side pane);
// a file of the list is saved under the name the user types.
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include "domain/attach/attach_kind.h"
#include "features/shell/tests/drawn_save_dialog.h"
#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/catalog/book_catalog.h"
#include "state/ledger/book_ledger.h"
#include "state/tests/run_to_end.h"
#include "state/tests/state_fixture.h"
#include "tools/sample_book.h"

namespace voma::tests {
namespace {

class LedgerBadgeTest : public RealWindowFixture<StateFixture>, public ::testing::WithParamInterface<int> {
 protected:
  QQuickItem* find(const QString& name, int ms = 3000) {
    QQuickItem* found = nullptr;
    settleUntil([&] { return (found = findVisibleIn(view.contentItem(), name)) != nullptr; }, ms);
    return found;
  }
  static int countIn(QQuickItem* item, const QString& name) {
    if (!item || !item->isVisible()) return 0;
    int count = item->objectName() == name ? 1 : 0;
    for (QQuickItem* child : item->childItems()) count += countIn(child, name);
    return count;
  }

  // The newest plain expense gets two files, so its row is the first of the list;
  // its badge is clicked in the ledger as the shell's navigation opens it. Call it
  // under ASSERT_NO_FATAL_FAILURE.
  void openTheBadgeOfAnEntryWithFiles() {
    AppState& s = loadState();
    runToEnd(fillSampleBook(s, "en", 12));
    s.catalog().takeBookFeedback();  // the book's creation notice would cover the rows
    std::optional<Tx> newest;
    for (const Tx& each : s.ledger().bookTx(s.currentBookId)) {
      if (each.type == TxType::expense && !each.docId && (!newest || each.happenedAt > newest->happenedAt)) newest = each;
    }
    ASSERT_TRUE(newest);
    std::vector<TxFile> stored;
    for (const std::string name : {"receipt.png", "invoice.png"}) {
      const auto file = resultOf(s.ledger().saveTxFile(s.currentBookId, kFileBytes, mimeOfName(name), name));
      ASSERT_TRUE(file);
      stored.push_back(*file);
    }
    TxEdit edit = unchangedEditOf(*newest);
    edit.files = stored;
    ASSERT_TRUE(s.ledger().updateTx(edit));

    VomaScope::attach(&s);
    ASSERT_NO_FATAL_FAILURE(showApp(view, GetParam()));
    // The ledger as the shell's navigation opens it: a pushed page on a phone-wide window.
    QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
    ASSERT_TRUE(shell);
    if (GetParam() < 600) {
      QMetaObject::invokeMethod(shell, "navMobile", Q_ARG(QVariant, 0));
    } else {
      QMetaObject::invokeMethod(shell, "navDesktop", Q_ARG(QVariant, 1));
    }
    settle(600);
    QQuickItem* row = find(QString::fromStdString("row-" + newest->id));
    ASSERT_TRUE(row);
    QQuickItem* badge = findVisibleIn(row, QStringLiteral("txBadge"));
    ASSERT_TRUE(badge) << "a row with files shows the badge";
    clickMiddle(view, badge, 400);
  }

  const Bytes kFileBytes = Bytes(16, 0x42);
  QQuickView view;
};

TEST_P(LedgerBadgeTest, TheBadgeListsTheEntrysFilesAndLeavesTheRowShut) {
  ASSERT_NO_FATAL_FAILURE(openTheBadgeOfAnEntryWithFiles());

  ASSERT_TRUE(find(QStringLiteral("attachSheetRow")));
  settle(300);
  EXPECT_EQ(countIn(view.contentItem(), QStringLiteral("attachSheetRow")), 2) << "both files are listed";
  EXPECT_EQ(countIn(view.contentItem(), QStringLiteral("attachSheetRemove")), 0) << "stored files are listed read-only";
  EXPECT_EQ(countIn(view.contentItem(), QStringLiteral("attachSheetSaveCopy")), 2) << "each file can be saved as a copy";
  EXPECT_EQ(countIn(view.contentItem(), QStringLiteral("txDetailPage")), 0) << "the row itself stayed shut";

  // A file of the list opens in the viewer.
  clickMiddle(view, find(QStringLiteral("attachSheetRow")), 300);
  EXPECT_TRUE(find(QStringLiteral("previewPager")));
  QTest::keyClick(&view, Qt::Key_Escape);
  settle(300);
}

// "Save" on a file of the list: the name the user types into the file dialog
// (Qt's own one here, which answers a typed name as a bare path) is the file
// written, in the folder the dialog shows.
TEST_P(LedgerBadgeTest, ACopySavedFromTheListUnderATypedNameIsWrittenThere) {
  ASSERT_NO_FATAL_FAILURE(openTheBadgeOfAnEntryWithFiles());
  QQuickItem* save = find(QStringLiteral("attachSheetSaveCopy"));
  ASSERT_TRUE(save);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QObject* dialog = saveDialogBeside(save);
  ASSERT_TRUE(dialog);
  dialog->setProperty("currentFolder", QUrl::fromLocalFile(dir.path()));
  clickMiddle(view, save, 400);
  QQuickItem* name = find(QStringLiteral("fileNameTextField"));
  ASSERT_TRUE(name) << "the dialog asks for a name";
  ASSERT_TRUE(typeNameAndSave(view, name, QStringLiteral("my copy.png"),
                              [&](QQuickItem* item) { clickMiddle(view, item, 400); }));
  const QString written = dir.filePath(QStringLiteral("my copy.png"));
  ASSERT_TRUE(settleUntil([&] { return QFile::exists(written); })) << "written under the typed name";
  QFile copy(written);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  const QByteArray bytes = copy.readAll();
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), kFileBytes);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("my copy.png")})
      << "nothing under the suggested name, no temporary left";
}

INSTANTIATE_TEST_SUITE_P(Widths, LedgerBadgeTest, ::testing::Values(420, 1280));

}  // namespace
}  // namespace voma::tests
