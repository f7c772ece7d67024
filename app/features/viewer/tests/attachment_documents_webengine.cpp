// Office files and CSV attached to an entry, as a user meets them in the running
// program: each opens from the entry's page in the document viewer, is drawn by
// its engine within the render timeout and shows its text, and goes with its
// private copy when the page's close button is pressed. Runs with the other web
// engine tests on a virtual display (scripts/viewer_page_tests.sh).
#include <gtest/gtest.h>

#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "domain/attach/attach_kind.h"
#include "domain/platform/private_temp.h"
#include "domain/viewer/tests/xls_samples.h"
#include "features/shell/voma_scope.h"
#include "features/viewer/tests/viewer_page_probe.h"
#include "startup.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "tools/sample_book.h"

namespace voma {
namespace {

namespace fs = std::filesystem;

constexpr int kRenderLimitMs = 20000;

// A fixture that cannot be opened gives empty bytes, not a failure here; the test notices later,
// when the document does not show its word.
QByteArray fixtureBytes(const char* name) {
  QFile file(QStringLiteral(VOMA_VIEWER_FIXTURES "/") + QString::fromLatin1(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A legacy workbook of one sheet whose first cell holds the word.
QByteArray legacyWorkbook(const std::string& word) {
  using namespace tests::xls;
  // The length goes in front of the characters, so "Papaya" is written with 6; the cast keeps 16
  // bits, which limits the word to 65535 characters. The cell at (0, 0) refers to this string by
  // its index 0.
  const std::string strings = record(0x00FC, u32(1) + u32(1) + u16(static_cast<std::uint16_t>(word.size())) + compressed(word));
  const std::string cells = record(0x00FD, cell(0, 0) + u32(0)) + record(0x0203, cell(0, 1) + f64(12.5));
  const std::string file = workbookFile(workbookStream(strings, {{"Fruit", cells}}));
  // The size is passed explicitly because the workbook contains zero bytes, at which a plain C
  // string would end.
  return QByteArray(file.data(), static_cast<qsizetype>(file.size()));
}

struct Attached {
  const char* name;
  QByteArray bytes;
  const char* word;  // a word of the document that the page's search finds
};

// Built once to store the files and again in the test body to check them. Both runs must give the
// same order, since row i on the page is compared with entry i here.
std::vector<Attached> attachments() {
  return {{"prices.csv", fixtureBytes("prices.csv"), "Quince"},
          {"receipt.docx", fixtureBytes("receipt.docx"), "Pelican"},
          {"ledger.xlsx", fixtureBytes("ledger.xlsx"), "Marmalade"},
          {"quarter.pptx", fixtureBytes("quarter.pptx"), "Flamingo"},
          {"fruit.xls", legacyWorkbook("Papaya"), "Papaya"}};
}

// The entry of the sample book that carries the attachments, in their order.
std::string entryWithAttachments(AppState& s) {
  std::vector<TxFile> files;
  for (const Attached& each : attachments()) {
    const Bytes bytes(each.bytes.begin(), each.bytes.end());
    const auto stored = QCoro::waitFor(s.ledger().saveTxFile(s.currentBookId, bytes, mimeOfName(each.name), each.name));
    // An empty id stands for every failure in this function; the test asserts on it before it
    // opens a window.
    if (!stored) return {};
    files.push_back(*stored);
  }
  std::optional<Tx> plain;
  for (const Tx& tx : s.ledger().bookTx(s.currentBookId)) {
    // The loop does not stop at a match, so the last fitting expense wins. Entries with a target
    // account or a document are passed over because the edit below does not carry those fields.
    if (tx.type == TxType::expense && !tx.toAccountId && !tx.docId) plain = tx;
  }
  if (!plain) return {};
  // The edit repeats the entry's own values, so that the files are the only thing meant to change.
  TxEdit edit;
  edit.id = plain->id;
  edit.accountId = plain->accountId;
  edit.amountCents = plain->amountCents;
  edit.categoryId = plain->categoryId;
  edit.files = files;
  edit.happenedAt = plain->happenedAt;
  edit.note = plain->note;
  edit.type = plain->type;
  return s.ledger().updateTx(edit) ? plain->id : std::string();
}

// Searches depth first and skips everything below an invisible item, so a page that still exists
// but is hidden counts as gone. A null item gives null.
QQuickItem* shownIn(QQuickItem* item, const QString& name) {
  if (!item || !item->isVisible()) return nullptr;
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = shownIn(child, name)) return found;
  }
  return nullptr;
}

// Unlike shownIn it goes on after a match and appends in child order. It never empties the list,
// so a caller that polls has to clear it first.
void collectShown(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& out) {
  if (!item || !item->isVisible()) return;
  if (item->objectName() == name) out.push_back(item);
  for (QQuickItem* child : item->childItems()) collectShown(child, name, out);
}

void clickAt(QQuickView& view, QQuickItem* item, QPointF at) {
  QTest::mouseClick(&view, Qt::LeftButton, {}, item->mapToScene(at).toPoint());
}

// Points the runtime folder at a temporary directory of its own for each test, so the preview
// folders counted are not those of another running program.
class AttachmentDocumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied before setenv, which may invalidate the pointer getenv returned. The optional stays
    // empty when the variable was not set, and TearDown then removes it again.
    if (old) oldRuntime = old;
    setenv("XDG_RUNTIME_DIR", runtime.path().toUtf8().constData(), 1);
  }
  void TearDown() override {
    if (oldRuntime) {
      setenv("XDG_RUNTIME_DIR", oldRuntime->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  // What the document pages left in the private folder.
  std::size_t previewFolders() const {
    std::size_t count = 0;
    std::error_code error;
    // With the error code, a folder that does not exist yet gives an empty range and a count of 0
    // instead of an exception.
    for (const auto& entry : fs::directory_iterator(privateTempDirPath(runtime.path().toStdString()), error)) {
      if (entry.path().filename().string().starts_with("voma-preview-")) ++count;
    }
    return count;
  }

  QTemporaryDir runtime;
  QTemporaryDir book;
  std::optional<std::string> oldRuntime;
};

TEST_F(AttachmentDocumentsTest, EachOpensFromTheEntryPageRendersAndShowsItsText) {
  const std::unique_ptr<AppState> s = loadSampleState(book.path(), QStringLiteral("en"));
  ASSERT_TRUE(s);
  const QString entry = QString::fromStdString(entryWithAttachments(*s));
  ASSERT_FALSE(entry.isEmpty());

  // Declared after the state, so the view and its screens are destroyed before the state they
  // read.
  QQuickView view;
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  view.setGeometry(0, 0, 1280, 1000);  // every file row shows unscrolled
  VomaScope::attach(s.get());
  showAppFrame(view);
  view.show();
  QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
  ASSERT_TRUE(shell);
  shell->setProperty("selected", 1);
  QObject* ledger = nullptr;
  ASSERT_TRUE(tests::waitFor([&] {
    return (ledger = view.rootObject()->findChild<QObject*>(QStringLiteral("ledgerPage"))) != nullptr;
  }, 5000));
  // The argument is wrapped in a QVariant because untyped parameters of a QML function have that
  // type.
  QMetaObject::invokeMethod(ledger, "openTx", Q_ARG(QVariant, entry));

  const std::vector<Attached> files = attachments();
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    QQuickItem* detail = nullptr;
    ASSERT_TRUE(tests::waitFor([&] { return (detail = shownIn(view.contentItem(), "txDetailPage")) != nullptr; }, 5000));
    std::vector<QQuickItem*> rows;
    ASSERT_TRUE(tests::waitFor([&] {
      // Each poll starts from an empty list; otherwise a poll that saw 3 rows followed by one that
      // saw 5 would hold 8 and never equal the number of files.
      rows.clear();
      collectShown(detail, QStringLiteral("txFileRow"), rows);
      return rows.size() == files.size();
    }, 5000));
    clickAt(view, rows[i], {20, rows[i]->height() / 2});

    QQuickItem* page = nullptr;
    ASSERT_TRUE(tests::waitFor([&] { return (page = shownIn(view.contentItem(), "attachmentDocumentPage")) != nullptr; }, 5000));
    QObject* controller = qvariant_cast<QObject*>(page->property("controller"));
    ASSERT_TRUE(controller);
    // Either final status ends the wait, so a failed document is reported at once with its failure
    // text instead of using up the whole limit.
    const bool ready = tests::waitFor([&] {
      const QString status = controller->property("status").toString();
      return status == QLatin1String("ready") || status == QLatin1String("failed");
    }, kRenderLimitMs);
    ASSERT_TRUE(ready && controller->property("status").toString() == QLatin1String("ready"))
        << controller->property("status").toString().toStdString() << " "
        << controller->property("failureText").toString().toStdString();
    EXPECT_TRUE(controller->property("rendered").toBool());
    // The text probe: the page's own search finds a word of the document.
    QMetaObject::invokeMethod(controller, "search", Q_ARG(QString, QString::fromLatin1(files[i].word)));
    // Hits are polled because the search's result may arrive after the call has returned.
    EXPECT_TRUE(tests::waitFor([&] { return controller->property("hits").toInt() > 0; }, 5000)) << files[i].word;
    QQuickItem* web = shownIn(page, QStringLiteral("viewerWebView"));
    ASSERT_TRUE(web);
    EXPECT_GT(web->width(), 100) << "shown full size once rendered";
    // Exactly one: this document has its copy, and none is left from the document before it.
    EXPECT_EQ(previewFolders(), 1u) << "the attachment's private copy";

    QQuickItem* close = shownIn(page, QStringLiteral("appBarLeading-close"));
    // The leading button goes by one of two names, so the back button is tried when no close
    // button shows.
    if (!close) close = shownIn(page, QStringLiteral("appBarLeading-back"));
    ASSERT_TRUE(close);
    clickAt(view, close, {close->width() / 2, close->height() / 2});
    EXPECT_TRUE(tests::waitFor([&] { return !shownIn(view.contentItem(), "attachmentDocumentPage"); }, 5000));
    // Waiting for zero also lets the next round start clean, where the count has to be exactly one
    // again.
    EXPECT_TRUE(tests::waitFor([&] { return previewFolders() == 0; }, 5000)) << "the copy goes with the page";
  }
  VomaScope::preview({});
}

}  // namespace
}  // namespace voma
