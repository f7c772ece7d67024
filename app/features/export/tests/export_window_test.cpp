// The export as a user makes it in the running frame: from the book's settings to
// the export page, images and attachments switched on, Export pressed, the file
// chosen in the save dialog; the workbook is then opened by independent readers.
// Also the range presets and the day picker, the pick page's search, and a run
// cancelled while it is going.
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
#include <QCoro/QCoroTimer>

#include "domain/tests/zone_guard.h"
#include "features/export/book_export.h"
#include "features/export/tests/export_read_back.h"
#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/catalog/book_catalog.h"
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
    s.catalog().takeBookFeedback();  // the book's creation notice would cover the pages' bars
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

  // The export page of the book, opened as its settings open it.
  QQuickItem* openExportPage() {
    run(QStringLiteral("PageNav.openPanelPage(navigator, "
                       "Qt.createComponent('qrc:/Voma/features/export/BookExportPage.qml'), "
                       "{ bookId: '%1', canGoBack: true })")
            .arg(QString::fromStdString(bookId)));
    return find(QStringLiteral("bookExportPage"));
  }
  QString rangeRow() { return find(QStringLiteral("exportRange"))->property("value").toString(); }
  // The names of the pick page's item rows that are shown.
  QStringList shownPickItems(QQuickItem* item) {
    QStringList names;
    if (!item || !item->isVisible()) return names;
    if (item->objectName().startsWith(QStringLiteral("exportPickItem_"))) names << item->property("title").toString();
    for (QQuickItem* child : item->childItems()) names << shownPickItems(child);
    return names;
  }
  bool shown(const QString& name) { return findVisibleIn(view.contentItem(), name) != nullptr; }
  // Whether a shown button of the window (a dialog's too) reads the text.
  static bool hasButton(QQuickItem* item, const QString& text) {
    if (!item->isVisible()) return false;
    if (item->inherits("QQuickAbstractButton") && item->property("text").toString() == text) return true;
    const QList<QQuickItem*> children = item->childItems();
    return std::any_of(children.begin(), children.end(), [&](QQuickItem* child) { return hasButton(child, text); });
  }
  bool shownButton(const QString& text) { return hasButton(view.contentItem(), text); }
  // Key by key into the focused field, as the user types.
  void typeText(const QString& text) {
    for (const QChar c : text) QTest::keyClick(&view, c.toLatin1());
  }

  QQuickView view;
  std::string bookId;
};

QString shortDay(int month, int day) { return QLocale(QStringLiteral("en")).toString(QDate(2025, month, day), QLocale::ShortFormat); }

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
  // Its button says what it does: it saves, it opens nothing.
  settle(300);
  EXPECT_TRUE(shownButton(QStringLiteral("Save")));
  EXPECT_FALSE(shownButton(QStringLiteral("Open")));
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

// Days picked on the grid are the days the run exports, in a zone east of UTC as
// well as west of it (a date handed between the page and the picker must not
// slip to the day before). The picked days take in the expense of 8 March, since a
// range without entries is answered with a message, not a save dialog.
TEST_F(ExportWindowTest, ThePresetsAndTheDayPickerSetTheRangeTheRunExports) {
  for (const char* zone : {"Asia/Shanghai", "America/New_York"}) {
    SCOPED_TRACE(zone);
    ZoneGuard inZone(zone);
    ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("Date.timeZoneUpdated()")));
    QQuickItem* page = openExportPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(rangeRow(), QStringLiteral("3/1/2025 - 3/31/2025"));
    struct Preset {
      int choice;
      QString range;
    };
    // 20 March 2025 is a Thursday.
    for (const Preset& preset : {Preset{0, "1/1/2025 - 12/31/2025"}, Preset{2, "3/17/2025 - 3/23/2025"},
                                 Preset{1, "3/1/2025 - 3/31/2025"}}) {
      ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("exportRange")));
      ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("choice-%1").arg(preset.choice)));
      EXPECT_EQ(rangeRow(), preset.range);
    }

    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("exportRange")));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("choice-3")));
    QQuickItem* value = find(QStringLiteral("rangePickerValue"));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->property("text").toString(), shortDay(3, 1) + " - " + shortDay(3, 31)) << "opens on the range";
    // An earlier day than the first starts again there; the last day may lie in the next month.
    for (const char* name : {"rangeDay_12", "rangeDay_8", "rangePickerNext", "rangeDay_2"})
      ASSERT_NO_FATAL_FAILURE(click(QString::fromLatin1(name)));
    EXPECT_EQ(value->property("text").toString(), shortDay(3, 8) + " - " + shortDay(4, 2));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("rangePickerSave")));
    EXPECT_EQ(rangeRow(), QStringLiteral("3/8/2025 - 4/2/2025"));

    // Cancelling the picker keeps the range.
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("exportRange")));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("choice-3")));
    EXPECT_EQ(find(QStringLiteral("rangePickerValue"))->property("text").toString(),
              shortDay(3, 8) + " - " + shortDay(4, 2));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("rangeDay_5")));
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("rangePickerCancel")));
    EXPECT_EQ(rangeRow(), QStringLiteral("3/8/2025 - 4/2/2025"));

    // The run takes the picked days: the suggested name carries them.
    QObject* dialog = page->findChild<QObject*>(QStringLiteral("exportSaveDialog"));
    ASSERT_TRUE(dialog);
    ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("exportButton")));
    ASSERT_TRUE(settleUntil([&] { return dialog->property("visible").toBool(); }, 20000));
    EXPECT_TRUE(dialog->property("selectedFile").toUrl().toString().endsWith(QStringLiteral("-20250308-20250402.xlsx")))
        << dialog->property("selectedFile").toUrl().toString().toStdString();
    QMetaObject::invokeMethod(dialog, "reject");
    auto* exporter = page->findChild<BookExport*>(QStringLiteral("bookExport"));
    ASSERT_TRUE(settleUntil([&] { return !exporter->running(); }));
    // Closed as the user closes it, so the next zone's page is the only one.
    ASSERT_NO_FATAL_FAILURE(click(shown(QStringLiteral("appBarLeading-close")) ? QStringLiteral("appBarLeading-close")
                                                                                : QStringLiteral("appBarLeading-back")));
    ASSERT_TRUE(settleUntil([&] { return !shown(QStringLiteral("bookExportPage")); }));
  }
  ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("Date.timeZoneUpdated()")));
}

// Accounts are found by name, by currency and by their type's heading; a tick
// while searching reaches the export page; a query that finds nothing says so.
TEST_F(ExportWindowTest, ThePickPageSearchFindsItemsAndTicksWhatItShows) {
  QQuickItem* page = openExportPage();
  ASSERT_TRUE(page);
  auto* exporter = page->findChild<BookExport*>(QStringLiteral("bookExport"));
  ASSERT_TRUE(exporter);
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("exportFilter_2")));
  QQuickItem* pickPage = find(QStringLiteral("exportPickPage"));
  ASSERT_TRUE(pickPage);
  settle(500);  // the page slides in; until it rests, its bar takes no taps
  const QStringList every{"Wallet", "Travel", "Bank card", "Credit card"};
  QStringList all = shownPickItems(pickPage);
  all.sort();
  QStringList expectedAll = every;
  expectedAll.sort();
  ASSERT_EQ(all, expectedAll);

  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("exportPickSearch")));
  struct Search {
    QString typed;
    QStringList found;
  };
  const Search searches[] = {{"card", {"Bank card", "Credit card"}},
                             {" usd ", {"Travel"}},
                             {"cash", {"Travel", "Wallet"}},
                             {"savings", {"Bank card"}},
                             {"CREDIT", {"Credit card"}}};
  for (const Search& search : searches) {
    SCOPED_TRACE(search.typed.toStdString());
    QQuickItem* query = find(QStringLiteral("exportPickQuery"));
    ASSERT_TRUE(query) << "the search button opens the query field";
    query->setProperty("text", QString());
    typeText(search.typed);
    settle(200);
    QStringList found = shownPickItems(pickPage);
    found.sort();
    EXPECT_EQ(found, search.found);
    EXPECT_FALSE(shown(QStringLiteral("exportPickAll"))) << "no \"Select all\" while searching";
  }
  // Unticking the one account found reaches the export page at once.
  std::string creditCard;
  for (const Account& account : state->accountsOf(bookId)) {
    if (account.name == "Credit card") creditCard = account.id;
  }
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("exportPickItem_") + QString::fromStdString(creditCard)));
  EXPECT_EQ(exporter->filterValues()[2], QStringLiteral("3 of 4"));

  find(QStringLiteral("exportPickQuery"))->setProperty("text", QString());
  typeText(QStringLiteral("zzz"));
  settle(200);
  EXPECT_TRUE(shown(QStringLiteral("exportPickNothing")));
  EXPECT_TRUE(shownPickItems(pickPage).isEmpty());

  // Closing the search shows everything again, "Select all" no longer ticked.
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("exportPickSearch")));
  EXPECT_FALSE(shown(QStringLiteral("exportPickNothing")));
  QStringList back = shownPickItems(pickPage);
  back.sort();
  EXPECT_EQ(back, expectedAll);
  QQuickItem* selectAll = find(QStringLiteral("exportPickAll"));
  ASSERT_TRUE(selectAll);
  EXPECT_FALSE(selectAll->property("value").toBool());
}

// Cancel in the progress dialog ends the run: when the held step comes back
// nothing follows, no file is written, and the next run exports as usual.
TEST_F(ExportWindowTest, ACancelledRunLeavesNothingAndTheNextRunSaves) {
  QQuickItem* page = openExportPage();
  ASSERT_TRUE(page);
  auto* exporter = page->findChild<BookExport*>(QStringLiteral("bookExport"));
  ASSERT_TRUE(exporter);
  for (Book& each : state->books) {
    if (each.id == bookId) each.mode = BookMode::private_;
  }
  bool release = false;
  int syncs = 0;
  exporter->setSyncRunner([&release, &syncs](std::string) -> QCoro::Task<SyncRunOutcome> {
    ++syncs;
    while (!release) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    co_return SyncRunOutcome{};
  });
  QObject* dialog = page->findChild<QObject*>(QStringLiteral("exportSaveDialog"));
  ASSERT_TRUE(dialog);
  dialog->setProperty("currentFolder", QUrl::fromLocalFile(dir.path()));
  QStringList messages;
  QObject::connect(exporter, &BookExport::message, [&](const QString& text) { messages << text; });

  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("exportButton")));
  QQuickItem* button = find(QStringLiteral("exportButton"));
  ASSERT_TRUE(find(QStringLiteral("exportCancel"))) << "the progress dialog is up";
  EXPECT_FALSE(button->isEnabled());
  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("exportCancel")));
  EXPECT_FALSE(shown(QStringLiteral("exportCancel")));
  EXPECT_TRUE(button->isEnabled());
  EXPECT_FALSE(exporter->running());
  release = true;
  settle(500);
  EXPECT_FALSE(dialog->property("visible").toBool()) << "the cancelled run asks for no file";
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".xlsx")).isEmpty());

  ASSERT_NO_FATAL_FAILURE(click(QStringLiteral("exportButton")));
  ASSERT_TRUE(settleUntil([&] { return dialog->property("visible").toBool(); }, 20000));
  EXPECT_EQ(syncs, 2);
  const QString target = dir.filePath(QStringLiteral("after.xlsx"));
  exporter->saveTo(QUrl::fromLocalFile(target).toString());
  QMetaObject::invokeMethod(dialog, "reject");
  ASSERT_TRUE(settleUntil([&] { return !exporter->running(); }, 20000));
  EXPECT_EQ(messages, QStringList{QStringLiteral("Exported")});
  EXPECT_TRUE(QFile::exists(target));
}

}  // namespace
}  // namespace voma::tests
