// Attachments in the running frame, as a user meets them: a photo attached to a
// new expense is fitted and stored with it, opens from the entry's page in the
// viewer, zooms, is saved as a copy, and is deleted from the entry again.
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQmlProperty>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "domain/attach/attach_kind.h"
#include "domain/platform/private_temp.h"
#include "features/compose/attachment_viewer.h"
#include "features/compose/compose_sheet.h"
#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/ledger/book_ledger.h"
#include "state/tests/run_to_end.h"
#include "state/tests/state_fixture.h"
#include "tools/sample_book.h"
#include "widgets/notice_stack.h"

namespace voma::tests {
namespace {

namespace fs = std::filesystem;

class AttachmentFlowTest : public RealWindowFixture<StateFixture> {
 protected:
  void SetUp() override {
    RealWindowFixture<StateFixture>::SetUp();
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old) oldRuntime = old;
    setenv("XDG_RUNTIME_DIR", runtime.path().toUtf8().constData(), 1);
  }
  void TearDown() override {
    RealWindowFixture<StateFixture>::TearDown();
    if (oldRuntime) {
      setenv("XDG_RUNTIME_DIR", oldRuntime->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }

  static QQuickItem* findIn(QQuickItem* item, const QString& name) {
    if (item->objectName() == name && item->isVisible()) return item;
    for (QQuickItem* child : item->childItems()) {
      if (QQuickItem* found = findIn(child, name)) return found;
    }
    return nullptr;
  }
  QQuickItem* waitFor(QQuickView& view, const QString& name, int ms = 3000) {
    QQuickItem* found = nullptr;
    settleUntil([&] { return (found = findIn(view.contentItem(), name)) != nullptr; }, ms);
    return found;
  }
  void click(QQuickView& view, QQuickItem* target) {
    ASSERT_TRUE(target);
    clickMiddle(view, target, 300);
  }
  // Names of what the viewer left in the private folder.
  std::vector<std::string> previewFolders() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(privateTempDirPath(runtime.path().toStdString()), error)) {
      if (entry.path().filename().string().starts_with("voma-preview-")) names.push_back(entry.path().string());
    }
    return names;
  }

  QTemporaryDir runtime;
  QTemporaryDir files;
  std::optional<std::string> oldRuntime;
};

TEST_F(AttachmentFlowTest, PhotoIsAttachedViewedZoomedSavedAndDeleted) {
  AppState& s = loadState();
  runToEnd(fillSampleBook(s, "en", 0));
  QQuickView view;
  VomaScope::attach(&s);
  ASSERT_NO_FATAL_FAILURE(showApp(view));
  view.setGeometry(0, 0, 1280, 900);  // tall enough that the entry sheet's attach button shows unscrolled
  view.rootObject()->findChild<QObject*>(QStringLiteral("shell"))->setProperty("selected", 1);
  settle();

  // A new expense with a 3000 x 2000 photo from the file dialog.
  const Account wallet = s.accountsOf(s.currentBookId).front();
  std::optional<std::string> leaf;
  for (const Category& c : s.categoriesOf(s.currentBookId)) {
    if (c.type == TxType::expense && !c.isParent) leaf = c.id;
  }
  ASSERT_TRUE(leaf);
  QImage photo(3000, 2000, QImage::Format_RGB32);
  photo.fill(Qt::darkGreen);
  const QString photoPath = files.filePath("IMG_0042.png");
  ASSERT_TRUE(photo.save(photoPath, "PNG"));

  QTest::keyClick(&view, Qt::Key_N, Qt::ControlModifier);
  QQuickItem* composePage = waitFor(view, "composePage");
  ASSERT_TRUE(composePage);
  settle(300);
  click(view, waitFor(view, "accountRow"));
  click(view, waitFor(view, "pickTile_" + QString::fromStdString(wallet.id)));
  click(view, waitFor(view, "categoryRow"));
  click(view, waitFor(view, "pickTile_" + QString::fromStdString(*leaf)));
  for (const char c : std::string("9.5")) QTest::keyClick(&view, c);
  click(view, waitFor(view, "composeAttach"));
  QObject* attachSheet = nullptr;
  ASSERT_TRUE(settleUntil([&] {
    attachSheet = composePage->findChild<QObject*>(QStringLiteral("attachSheet"));
    return attachSheet && attachSheet->property("opened").toBool();
  })) << "the attachment sheet opens";
  ASSERT_TRUE(waitFor(view, "attachSheetChoose"));
  auto* sheet = composePage->findChild<ComposeSheet*>();
  ASSERT_TRUE(sheet);
  // What the file dialog hands over when the user picks the photo.
  QMetaObject::invokeMethod(attachSheet, "addRequested", Q_ARG(QVariant, QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(photoPath)})));
  ASSERT_TRUE(settleUntil([&] { return !sheet->addingFiles() && sheet->attachmentList().size() == 1; }));
  ASSERT_TRUE(waitFor(view, "attachSheetRow"));
  click(view, waitFor(view, "attachSheetSave"));
  ASSERT_TRUE(settleUntil([&] { return !attachSheet->property("visible").toBool(); })) << "the attachment sheet closes";
  QStringList notices;  // what the sheet told the user, kept past the notices' own short life
  QObject::connect(sheet, &ComposeSheet::notice, sheet, [&](const QString& text) { notices << text; });
  click(view, waitFor(view, "composeDone"));
  std::optional<Tx> found;
  // Storing the fitted photo encrypted in the vault takes a while on a busy machine.
  ASSERT_TRUE(settleUntil([&] {
    for (const Tx& tx : s.ledger().bookTx(s.currentBookId)) {
      if (tx.amountCents == 950 && !tx.files.empty()) found = tx;
    }
    return found.has_value();
  }, 20000)) << "the expense is posted with its photo" << [&] {
    std::string seen;
    for (const Tx& tx : s.ledger().bookTx(s.currentBookId)) seen += std::to_string(tx.amountCents) + "/" + std::to_string(tx.files.size()) + " ";
    seen += " sheet open: " + std::to_string(waitFor(view, "composePage", 10) != nullptr) + " amount " + sheet->amountText().toStdString();
    seen += " sheet said: " + notices.join(" | ").toStdString();
    auto* stack = view.engine()->singletonInstance<NoticeStack*>(qmlTypeId("Voma", 1, 0, "VomaNotice"));
    if (stack) {
      for (const auto& notice : stack->items()) seen += " notice: " + notice.text.toStdString();
    }
    return seen;
  }();
  const Tx posted = *found;
  ASSERT_EQ(posted.files.size(), 1u);
  EXPECT_EQ(posted.files[0].name, "IMG_0042.jpg") << "fitted into a JPEG";
  EXPECT_EQ(posted.files[0].mime, "image/jpeg");
  const std::optional<Bytes> stored = resultOf(s.ledger().readTxFileBytes(s.currentBookId, posted.files[0].id));
  ASSERT_TRUE(stored);
  QImage storedPicture;
  ASSERT_TRUE(storedPicture.loadFromData(stored->data(), static_cast<int>(stored->size())));
  EXPECT_EQ(storedPicture.size(), QSize(2048, 1365));

  // The entry's page opens the photo in the viewer.
  click(view, waitFor(view, QStringLiteral("row-") + QString::fromStdString(posted.id)));
  QQuickItem* fileRow = waitFor(view, "txFileRow");
  ASSERT_TRUE(fileRow);
  QTest::mouseClick(&view, Qt::LeftButton, {}, fileRow->mapToScene({20, fileRow->height() / 2}).toPoint());
  QQuickItem* picture = nullptr;
  ASSERT_TRUE(settleUntil([&] {
    picture = findIn(view.contentItem(), "previewPicture");
    return picture && picture->property("status").toInt() == 1;  // Image.Ready
  })) << "the viewer draws the photo";
  EXPECT_EQ(findIn(view.contentItem(), "previewCounter")->property("text").toString(), "1 / 1");
  EXPECT_EQ(findIn(view.contentItem(), "previewTitle")->property("text").toString(), "IMG_0042.jpg");
  ASSERT_EQ(previewFolders().size(), 1u) << "its copy sits in the private folder";

  // Zoomed in by the button, the picture grows and the zoom stays within its bound.
  const double fittedWidth = picture->width();
  QQuickItem* zoomer = findIn(view.contentItem(), "preview-image");
  ASSERT_TRUE(zoomer);
  for (int i = 0; i < 8; ++i) click(view, waitFor(view, "preview-zoom-in"));
  EXPECT_GT(picture->width(), fittedWidth * 2);
  EXPECT_NEAR(zoomer->property("zoom").toDouble(), zoomer->property("maxZoom").toDouble(), 1e-9)
      << "never past the largest zoom";
  EXPECT_TRUE(zoomer->property("interactive").toBool()) << "zoomed, the picture pans";

  // A copy saved where the user chose holds the stored bytes.
  // The viewer is a popup: its pages belong to the popup its drawn item stands for.
  QQuickItem* drawn = findIn(view.contentItem(), "previewPager");
  while (drawn && drawn->parentItem() && drawn->parentItem() != view.contentItem() &&
         !drawn->inherits("QQuickPopupItem")) {
    drawn = drawn->parentItem();
  }
  ASSERT_TRUE(drawn && drawn->parent() && drawn->parent()->objectName() == "attachmentViewer");
  auto* viewerModel = drawn->parent()->findChild<AttachmentViewerModel*>();
  ASSERT_TRUE(viewerModel) << "the viewer's pages";
  const QString copyPath = files.filePath("saved.jpg");
  viewerModel->saveCopy(0, QUrl::fromLocalFile(copyPath), QUrl::fromLocalFile(files.path()));
  ASSERT_TRUE(settleUntil([&] { return QFileInfo::exists(copyPath); }));
  settle(100);
  QFile copy(copyPath);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  const QByteArray saved = copy.readAll();
  EXPECT_EQ(Bytes(saved.begin(), saved.end()), *stored);

  // Closed by its button once the "Saved" notice over it has gone, the viewer
  // deletes its copies, and the very next tap reaches the entry's page: the close
  // button's tap once also reached the book drawer's edge, whose invisible dim
  // then swallowed that next tap.
  auto* noticeStack = view.engine()->singletonInstance<NoticeStack*>(qmlTypeId("Voma", 1, 0, "VomaNotice"));
  ASSERT_TRUE(noticeStack);
  ASSERT_TRUE(settleUntil([&] { return noticeStack->count() == 0; }, 6000));
  const QPointer<QObject> viewer = drawn->parent();
  click(view, waitFor(view, "preview-close"));
  EXPECT_TRUE(!viewer || !viewer->property("visible").toBool()) << "gone at once";

  // Deleted from the entry: edited, the file removed, saved.
  click(view, waitFor(view, "editTx"));
  EXPECT_TRUE(settleUntil([&] { return previewFolders().empty(); })) << "the viewer's copies went with it";
  composePage = waitFor(view, "composePage");
  ASSERT_TRUE(composePage);
  settle(300);
  sheet = composePage->findChild<ComposeSheet*>();
  ASSERT_TRUE(sheet && sheet->editing());
  ASSERT_EQ(sheet->attachmentList().size(), 1);
  click(view, waitFor(view, "composeAttach"));
  click(view, waitFor(view, "attachSheetRemove"));
  ASSERT_TRUE(settleUntil([&] { return sheet->attachmentList().isEmpty(); })) << "the sheet's remove button";
  click(view, waitFor(view, "attachSheetSave"));
  click(view, waitFor(view, "composeDone"));
  settle(600);
  ASSERT_TRUE(s.ledger().txById(posted.id));
  EXPECT_TRUE(s.ledger().txById(posted.id)->files.empty());
  runToEnd(s.flushPendingWrites());
  EXPECT_FALSE(resultOf(s.ledger().readTxFileBytes(s.currentBookId, posted.files[0].id))) << "the stored file is gone";
}

// From an entry's page a CSV opens in the document viewer over a private copy
// that goes when the page closes; a picture and an unknown file open in the
// attachment viewer.
TEST_F(AttachmentFlowTest, EntryFilesOpenInTheViewerForTheirKind) {
  AppState& s = loadState();
  runToEnd(fillSampleBook(s, "en", 12));
  s.catalog().takeBookFeedback();  // the book's creation notice would cover the panel's bar
  std::vector<TxFile> stored;
  const std::pair<std::string, std::string> sources[] = {
      {"bank.csv", "date,amount\n2026-01-02,9.50\n"}, {"receipt.png", "not really a picture"}, {"setup.exe", "MZ"}};
  for (const auto& [name, text] : sources) {
    const auto file = resultOf(s.ledger().saveTxFile(s.currentBookId, Bytes(text.begin(), text.end()), mimeOfName(name), name));
    ASSERT_TRUE(file);
    stored.push_back(*file);
  }
  std::optional<Tx> plain;
  for (const Tx& each : s.ledger().bookTx(s.currentBookId)) {
    if (each.type == TxType::expense && !each.toAccountId && !each.docId) plain = each;
  }
  ASSERT_TRUE(plain);
  const Tx tx = *plain;
  TxEdit edit = unchangedEditOf(tx);
  edit.files = stored;
  ASSERT_TRUE(s.ledger().updateTx(edit));

  QQuickView view;
  VomaScope::attach(&s);
  ASSERT_NO_FATAL_FAILURE(showApp(view));
  view.setGeometry(0, 0, 1280, 900);  // every file row shows unscrolled
  view.rootObject()->findChild<QObject*>(QStringLiteral("shell"))->setProperty("selected", 1);
  settle();
  QObject* ledger = view.rootObject()->findChild<QObject*>(QStringLiteral("ledgerPage"));
  ASSERT_TRUE(ledger);
  QMetaObject::invokeMethod(ledger, "openTx", Q_ARG(QVariant, QString::fromStdString(tx.id)));
  auto openRow = [&](int index) {
    QQuickItem* detail = waitFor(view, "txDetailPage");
    ASSERT_TRUE(detail);
    std::vector<QQuickItem*> rows;
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
      if (item->objectName() == "txFileRow" && item->isVisible()) rows.push_back(item);
      for (QQuickItem* child : item->childItems()) collect(child);
    };
    collect(detail);
    ASSERT_EQ(rows.size(), 3u);
    // Clicked once the page has come to rest where it opens.
    QPointF at = rows[index]->mapToScene({20, rows[index]->height() / 2});
    ASSERT_TRUE(settleUntil([&] {
      settle(100);
      const QPointF now = rows[index]->mapToScene({20, rows[index]->height() / 2});
      return std::exchange(at, now) == now;
    }));
    QTest::mouseClick(&view, Qt::LeftButton, {}, at.toPoint());
  };

  ASSERT_NO_FATAL_FAILURE(openRow(0));
  QQuickItem* documentPage = nullptr;
  ASSERT_TRUE(settleUntil([&] {
    documentPage = findIn(view.contentItem(), "attachmentDocumentPage");
    return documentPage && !documentPage->property("filePath").toString().isEmpty();
  })) << "the CSV opens in the document viewer";
  EXPECT_FALSE(findIn(view.contentItem(), "previewPager"));
  const fs::path copy = documentPage->property("filePath").toString().toStdString();
  EXPECT_EQ(copy.filename(), "bank.csv");
  EXPECT_EQ(copy.parent_path().parent_path().parent_path(), privateTempDirPath(runtime.path().toStdString()));
  std::ifstream in(copy, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::get<1>(sources[0]));
  ASSERT_EQ(previewFolders().size(), 1u);
  // In the side panel the bar's leading button closes the page; on a narrow window it goes back.
  QQuickItem* back = findIn(documentPage, "appBarLeading-close");
  if (!back) back = findIn(documentPage, "appBarLeading-back");
  ASSERT_TRUE(back) << "the page closes by its bar's leading button";
  const QPointer<QQuickItem> closed = documentPage;
  click(view, back);
  EXPECT_TRUE(settleUntil([&] { return !findIn(view.contentItem(), "attachmentDocumentPage"); })) << "the page closes";
  // The page goes as the program's event loop deletes it; this loop deletes nothing by itself.
  EXPECT_TRUE(settleUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return closed.isNull();
  })) << "the page is gone, not hidden";
  EXPECT_TRUE(settleUntil([&] { return previewFolders().empty(); })) << "its copy goes with the page";

  for (const int index : {1, 2}) {
    ASSERT_NO_FATAL_FAILURE(openRow(index));
    QQuickItem* viewer = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (viewer = findIn(view.contentItem(), "previewPager")) != nullptr; }))
        << std::get<0>(sources[index]) << " opens in the attachment viewer";
    EXPECT_FALSE(findIn(view.contentItem(), "attachmentDocumentPage"));
    // Closed by Escape: after the close button the window's next click is lost in
    // this frame, which is not understood yet.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(settleUntil([&] { return !findIn(view.contentItem(), "previewPager"); })) << "the viewer closes";
  }
}

}  // namespace
}  // namespace voma::tests
