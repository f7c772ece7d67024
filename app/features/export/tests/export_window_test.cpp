// The export as a user makes it in the running frame: from the book's settings to
// the export page, images and attachments switched on, Export pressed, the file
// chosen in the save dialog; the workbook is then opened by independent readers.
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QUrl>

#include "features/export/tests/export_read_back.h"
#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/ledger/book_ledger.h"
#include "state/tests/state_fixture.h"
#include "tools/sample_book.h"

namespace voma::tests {
namespace {

TimePoint inMarch(int day, int hour) {
  LocalTime local;
  local.year = 2025, local.month = 3, local.day = day, local.hour = hour;
  return Clock::fromLocal(local);
}

class ExportWindowTest : public RealWindowFixture<StateFixture> {
 protected:
  void SetUp() override {
    RealWindowFixture<StateFixture>::SetUp();
    Clock::pin(inMarch(20, 10));
    AppState& s = loadState();
    runToEnd(fillSampleBook(s, "en", 0));
    bookId = s.currentBookId;
    std::optional<std::string> leaf;
    for (const Category& c : s.categoriesOf(bookId)) {
      if (c.type == TxType::expense && !c.isParent && !leaf) leaf = c.id;
    }
    QImage photo(6, 4, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG");
    const std::string pdf = "%PDF-1.4 a receipt";
    TxExtras extras;
    extras.note = "Dinner with receipts";
    extras.files.push_back(*resultOf(s.ledger().saveTxFile(bookId, Bytes(jpeg.begin(), jpeg.end()), "image/jpeg", "dinner.jpg")));
    extras.files.push_back(*resultOf(s.ledger().saveTxFile(bookId, Bytes(pdf.begin(), pdf.end()), "application/pdf", "bill.pdf")));
    const std::string wallet = s.accountsOf(bookId).front().id;
    ASSERT_EQ(s.ledger().addTx(wallet, 8800, leaf, inMarch(8, 19), TxType::expense, extras), PostTxResult::posted);
    ASSERT_EQ(s.ledger().addTx(wallet, 1500, leaf, inMarch(9, 8), TxType::expense), PostTxResult::posted);
    VomaScope::attach(&s);
    ASSERT_NO_FATAL_FAILURE(showApp(view));
  }
  void TearDown() override {
    view.setSource({});
    VomaScope::attach(nullptr);
    RealWindowFixture<StateFixture>::TearDown();
  }

  QQuickItem* find(const QString& name) {
    QQuickItem* found = nullptr;
    settleUntil([&] { return (found = findVisibleIn(view.contentItem(), name)) != nullptr; }, 3000);
    return found;
  }
  // Scrolls the list holding the item until the item is in its middle, as a user
  // scrolls to a row below the panel's edge, then clicks it.
  void click(const QString& name) {
    QQuickItem* item = find(name);
    ASSERT_TRUE(item) << name.toStdString();
    QQuickItem* list = item->parentItem();
    while (list && !list->inherits("QQuickFlickable")) list = list->parentItem();
    if (list) {
      auto* content = list->property("contentItem").value<QQuickItem*>();
      const double y = item->mapToItem(content, QPointF(0, 0)).y();
      const double most = std::max(0.0, list->property("contentHeight").toDouble() - list->height());
      list->setProperty("contentY", std::clamp(y - list->height() / 2, 0.0, most));
      settle(200);
    }
    clickMiddle(view, item, 400);
  }
  void run(const QString& script) {
    QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
    ASSERT_TRUE(shell);
    QQmlExpression expression(qmlContext(shell), shell, script);
    expression.evaluate();
    ASSERT_FALSE(expression.hasError()) << expression.error().toString().toStdString();
  }

  QQuickView view;
  std::string bookId;
};

TEST_F(ExportWindowTest, AMonthOfTheBookIsSavedAndOpensWithItsFiles) {
  ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("PageNav.openPanelPage(navigator, "
                                             "Qt.createComponent('qrc:/Voma/features/book/BookSettingsPage.qml'), "
                                             "{ bookId: '%1', canGoBack: true })")
                                  .arg(QString::fromStdString(bookId))));
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("settingsTile_exportLedger")));
  QQuickItem* page = find(QStringLiteral("bookExportPage"));
  ASSERT_TRUE(page);
  QQuickItem* range = find(QStringLiteral("exportRange"));
  ASSERT_TRUE(range);
  EXPECT_EQ(range->property("value").toString(), QStringLiteral("3/1/2025 - 3/31/2025"));
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("exportImages")));
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("exportAttachments")));
  // The save dialog looks in the test's folder, as when the user went there before.
  QObject* dialog = page->findChild<QObject*>(QStringLiteral("exportSaveDialog"));
  ASSERT_TRUE(dialog);
  dialog->setProperty("currentFolder", QUrl::fromLocalFile(dir.path()));
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("exportButton")));
  ASSERT_TRUE(settleUntil([&] { return dialog->property("visible").toBool(); }, 20000)) << "the save dialog opens";
  // Saved under the suggested name: the book's name and the month's first and last day.
  const QString target =
      dir.filePath(QString::fromStdString(state->books.front().name) + QStringLiteral("-20250301-20250331.xlsx"));
  QMetaObject::invokeMethod(dialog, "accept");
  QQuickItem* message = page->findChild<QQuickItem*>(QStringLiteral("exportMessage"));
  ASSERT_TRUE(message);
  ASSERT_TRUE(settleUntil([&] { return message->property("text").toString() == QStringLiteral("Exported"); }, 20000));

  const QJsonObject book = readExportedWorkbook(target);
  const QJsonArray sheets = book["sheets"].toArray();
  ASSERT_EQ(sheets.size(), 3);
  const QJsonArray expense = sheets[0]["rows"].toArray();
  ASSERT_EQ(expense.size(), 3) << "the header and the two expenses";
  double total = 0;
  for (int row = 1; row < expense.size(); ++row) total += expense[row].toArray()[5].toString().toDouble();
  EXPECT_DOUBLE_EQ(total, 103.0);
  EXPECT_EQ(expense[1].toArray()[8].toString(), QStringLiteral("Dinner with receipts"));
  EXPECT_EQ(sheets[0]["images"].toInt(), 1) << "the photo beside its row";
  EXPECT_EQ(book["embeddings"].toInt(), 1) << "the bill as a packaged file";
}

}  // namespace
}  // namespace voma::tests
