// The export run on a real state: a month of a book with pictures and files goes
// into a workbook that independent readers open; a short file, a cancelled save
// and a failed sync end without a file.
#include <gtest/gtest.h>

#include <QBuffer>
#include <cmath>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "domain/export/export_progress.h"
#include "domain/export/export_selection.h"
#include "features/book/tests/gui_state_fixture.h"
#include "features/export/book_export.h"
#include "features/export/export_pick_model.h"
#include "features/export/tests/export_read_back.h"
#include "features/shell/voma_scope.h"
#include "l10n/export_labels.h"
#include "state/ledger/book_ledger.h"
#include "tools/sample_book.h"
#include "widgets/task_progress.h"
#include "tests/event_pump.h"

namespace voma::tests {
namespace {

// The fields are read as local time, so the day is the one the run sees in the machine's own zone.
// The noon default keeps an entry well away from both ends of its day.
TimePoint march(int day, int hour = 12) {
  LocalTime local;
  local.year = 2025, local.month = 3, local.day = day, local.hour = hour;
  return Clock::fromLocal(local);
}

// Gives a really encoded 4 by 3 picture, because the export has to decode or embed it. The format
// is the name of a Qt image writer, and WEBP is available through Qt's image format plugins.
Bytes imageBytes(const char* format) {
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return Bytes(bytes.begin(), bytes.end());
}

Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// What one run showed the user.
struct RunSeen {
  // The kind of each question in the order asked, such as "large" or "sync".
  QStringList questions;
  // The file name offered each time the save dialog is asked for, so its size also counts how
  // often a run got that far.
  QStringList suggested;
  QStringList messages;
};

class BookExportRunTest : public GuiStateFixture {
 protected:
  void SetUp() override {
    GuiStateFixture::SetUp();
    // Pinned before the state loads. No test here sets a range, so the exporter's default range, 1
    // to 31 March 2025, follows from this date.
    Clock::pin(march(15));
    AppState& s = loadState();
    // The tests count on the sample book bringing accounts and categories but no March entries of
    // its own: one test expects the empty range message before anything is posted.
    runToEnd(fillSampleBook(s, "en", 0));
    bookId = s.currentBookId;
    for (const Category& c : s.categoriesOf(bookId)) {
      // The optional that is still empty makes the first leaf win. Later leaves of the same type
      // are passed over.
      if (!c.isParent && c.type == TxType::expense && !expenseLeaf) expenseLeaf = c.id;
      if (!c.isParent && c.type == TxType::income && !incomeLeaf) incomeLeaf = c.id;
    }
    const auto accounts = s.accountsOf(bookId);
    // A transfer needs a second account, and indexing below would run past the end without one. A
    // failure here leaves SetUp, and GoogleTest then skips the test body but still runs TearDown.
    ASSERT_GE(accounts.size(), 2u);
    wallet = accounts[0].id;
    other = accounts[1].id;
    VomaScope::attach(&s);
  }
  void TearDown() override {
    // The exporter goes while the scope is still attached to the state, and the scope lets go of
    // the state before the base fixture tears down.
    exporter.reset();
    VomaScope::attach(nullptr);
    GuiStateFixture::TearDown();
  }

  // Saves the bytes through the ledger, so the record matches what is stored. If saving fails, the
  // test is marked failed but goes on with an empty record.
  TxFile stored(const Bytes& bytes, const std::string& mime, const std::string& name) {
    const auto file = resultOf(state->ledger().saveTxFile(bookId, bytes, mime, name));
    EXPECT_TRUE(file);
    return file.value_or(TxFile{});
  }
  // Amounts are in cents: 1250 is read back from the workbook as 12.5. The ASSERT ends this helper
  // alone, so the caller carries on after a failed post.
  void post(TxType type, std::int64_t cents, TimePoint at, std::vector<TxFile> files = {}, std::string note = "") {
    TxExtras extras;
    extras.files = std::move(files);
    extras.note = std::move(note);
    // A transfer is the one type with a second account, and below it is also the one posted
    // without a category.
    if (type == TxType::transfer) extras.toAccountId = other;
    const std::optional<std::string> category =
        type == TxType::expense ? expenseLeaf : type == TxType::income ? incomeLeaf : std::nullopt;
    ASSERT_EQ(state->ledger().addTx(wallet, cents, category, at, type, extras), PostTxResult::posted);
  }
  // Expense with a JPEG and a PDF, income with a WebP and a HEIC photo, a transfer,
  // and an expense of April that the month leaves out.
  void fillMarch() {
    post(TxType::expense, 1250, march(3), {stored(imageBytes("JPEG"), "image/jpeg", "lunch.jpg"),
                                           stored(textBytes("%PDF-1.4 receipt"), "application/pdf", "scan.pdf")},
         "lunch");
    // The HEIC bytes hold zeros, so the length 24 is given; without it the string would end at the
    // first zero. The literal is split because the f of ftyp is a hex digit and would be read into
    // the escape before it.
    post(TxType::income, 500000, march(5),
         {stored(imageBytes("WEBP"), "image/webp", "slip.webp"),
          stored(textBytes(std::string("\x00\x00\x00\x18" "ftypheic\x00\x00\x00\x00mif1heic", 24)),
                 "application/octet-stream", "photo.HEIC")});
    post(TxType::transfer, 20000, march(7));
    LocalTime april;
    april.year = 2025, april.month = 4, april.day = 2, april.hour = 9;
    post(TxType::expense, 999, Clock::fromLocal(april));
  }

  // Made on first use and then kept, so runs within one test share a page and its switches. A test
  // that runs twice therefore also checks that one run leaves the next able to start.
  BookExport& page() {
    if (!exporter) {
      exporter = std::make_unique<BookExport>();
      exporter->setBookId(QString::fromStdString(bookId));
    }
    return *exporter;
  }

  // Runs one export; questions get `answer`, the save dialog gets `target`.
  RunSeen run(bool answer, const QString& target) {
    RunSeen seen;
    BookExport& p = page();
    // Context object of the connections below. It dies when this function returns and takes them
    // with it; otherwise a second run on the same page would also call the old lambdas, whose
    // references to `seen` would be dangling.
    QObject guard;
    QObject::connect(&p, &BookExport::question, &guard, [&](const QString& kind, const QString&, const QString&) {
      seen.questions << kind;
      p.startExport();  // a second press while the question is open starts nothing
      p.answer(answer);
    });
    QObject::connect(&p, &BookExport::saveAsked, &guard, [&](const QString& name) {
      seen.suggested << name;
      p.startExport();  // nor while the save dialog is open
      p.saveTo(target);
    });
    QObject::connect(&p, &BookExport::message, &guard, [&](const QString& text, const QString&) { seen.messages << text; });
    // Started after the connections are made, so a signal sent from inside this call is seen too.
    p.startExport();
    // Twenty seconds bound the wait, so a run that hangs fails the two checks below instead of
    // blocking the suite.
    const QDeadlineTimer until(20000);
    while (p.running() && !until.hasExpired()) pumpEvents();
    EXPECT_FALSE(p.running());
    EXPECT_FALSE(p.busy());
    return seen;
  }

  QString target() const { return dir.filePath(QStringLiteral("out/ledger.xlsx")); }
  // A folder that does not exist also gives an empty list, so the tests create it first; otherwise
  // an empty result would prove nothing.
  QStringList filesBeside() const { return QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files); }


  std::string bookId;
  std::optional<std::string> expenseLeaf, incomeLeaf;
  std::string wallet, other;
  std::unique_ptr<BookExport> exporter;
};

TEST(ExportProgressShown, TheBuildersEndReadsNinetyNinePercentAndOnlyTheReadyWorkbookAHundred) {
  // The dialog hands its bar over in ten-thousandths.
  const auto percentOf = [](double bar, bool finished) {
    // Rounds down as whole ten-thousandths, so 0.5 becomes 5000 of 10000. A missing percentage
    // becomes -1, which no expectation below accepts.
    return progressPercent(true, std::floor(bar * 10000), 10000, finished).value_or(-1);
  };
  EXPECT_EQ(percentOf(exportBuildingProgress(1.0), false), 99);
  EXPECT_EQ(percentOf(exportBuildingProgress(0.5), false), 85);
  EXPECT_EQ(percentOf(1.0, true), 100);
}

TEST_F(BookExportRunTest, AMonthBecomesAWorkbookWithItsPicturesAndFiles) {
  fillMarch();
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
  struct Row {
    bool attachments;
    int embeddings;  // the HEIC photo is always packaged; the PDF only with attachments
  };
  // Both rows use the same page and target, and attachments is the one switch that changes. Going
  // from 1 to 2 embeddings is therefore the PDF's doing.
  for (const Row row : {Row{false, 1}, Row{true, 2}}) {
    SCOPED_TRACE(row.attachments);
    page().setImages(true);
    page().setAttachments(row.attachments);
    // The target is passed as a file URL, the form a save dialog's selection has.
    const RunSeen seen = run(true, QUrl::fromLocalFile(target()).toString());
    EXPECT_TRUE(seen.questions.isEmpty()) << "a local book syncs nothing";
    ASSERT_EQ(seen.suggested.size(), 1);
    const QString bookName = QString::fromStdString(state->books.front().name);
    EXPECT_EQ(seen.suggested[0], bookName + QStringLiteral("-20250301-20250331.xlsx"));
    EXPECT_EQ(seen.messages, QStringList{QStringLiteral("Exported")});
    EXPECT_EQ(filesBeside(), QStringList{QStringLiteral("ledger.xlsx")}) << "no temporary file stays";

    const QJsonObject book = readExportedWorkbook(target());
    const QJsonArray sheets = book["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 3);
    const QStringList names{sheets[0]["name"].toString(), sheets[1]["name"].toString(), sheets[2]["name"].toString()};
    EXPECT_EQ(names, (QStringList{"Expense", "Income", "Transfer"}));
    const QJsonArray expense = sheets[0]["rows"].toArray();
    ASSERT_EQ(expense.size(), 2) << "the header and March's one expense";
    EXPECT_EQ(expense[0].toArray()[5].toString(), "Amount");
    EXPECT_EQ(expense[1].toArray()[0].toString().left(10), "2025-03-03");
    // Cells are read as text and then parsed. A cell that is not a string would give 0 and fail
    // here, as would an amount left in cents.
    EXPECT_DOUBLE_EQ(expense[1].toArray()[5].toString().toDouble(), 12.5);
    EXPECT_EQ(expense[1].toArray()[8].toString(), "lunch");
    EXPECT_DOUBLE_EQ(sheets[1]["rows"].toArray()[1].toArray()[5].toString().toDouble(), 5000);
    EXPECT_EQ(sheets[2]["rows"].toArray().size(), 2);
    // One picture on each sheet: the PDF adds none to Expense, and the HEIC photo adds none to
    // Income.
    EXPECT_EQ(sheets[0]["images"].toInt(), 1);
    EXPECT_EQ(sheets[1]["images"].toInt(), 1);
    QStringList media;
    // Section -1 is the part after the last dot, so only the extension of each archive entry is
    // kept.
    for (const QJsonValue each : book["media"].toArray()) media << each.toString().section('.', -1);
    media.sort();
    // The JPEG keeps its bytes and kind; the WebP became a PNG (the attachment icons are PNGs too).
    EXPECT_TRUE(media.contains("jpeg")) << media.join(',').toStdString();
    EXPECT_FALSE(media.contains("webp"));
    EXPECT_EQ(book["embeddings"].toInt(), row.embeddings);
    // Removed so that the second row cannot pass on the workbook the first one wrote.
    QFile::remove(target());
  }
}

TEST_F(BookExportRunTest, AFileOneByteShortStopsTheRunNamingIt) {
  fillMarch();
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
  for (Tx& tx : state->transactions) {
    for (TxFile& file : tx.files) {
      // The record is changed and the stored bytes are not, so 24 real bytes face a record
      // claiming one more.
      if (file.name == "photo.HEIC") file.size += 1;  // the last file of the run
    }
  }
  page().setImages(true);
  page().setAttachments(true);
  const RunSeen seen = run(true, target());
  // Files are read before the save dialog is asked for, so even a failure at the last one offers
  // no name.
  EXPECT_TRUE(seen.suggested.isEmpty());
  EXPECT_EQ(seen.messages, QStringList{exportLabelsFor("en").exportFileUnavailable("photo.HEIC")});
  EXPECT_TRUE(filesBeside().isEmpty());
}

TEST_F(BookExportRunTest, AnExportOverThreeHundredMebibytesAsksFirst) {
  fillMarch();
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
  for (Tx& tx : state->transactions) {
    for (TxFile& file : tx.files) {
      // 320 MiB is above the limit of 300, yet nothing that large is stored: the question has to
      // come from the recorded sizes.
      if (file.name == "scan.pdf") file.size = 320LL * 1024 * 1024;
    }
  }
  // The PDF is packaged only with attachments on, so its claimed size counts towards the total
  // only then.
  page().setAttachments(true);
  const RunSeen declined = run(false, target());
  EXPECT_EQ(declined.questions, QStringList{QStringLiteral("large")});
  EXPECT_TRUE(declined.suggested.isEmpty());
  EXPECT_TRUE(declined.messages.isEmpty()) << "declining is no failure";
  // Confirmed, the run reads the file, whose bytes are not what its record says.
  const RunSeen confirmed = run(true, target());
  // Asked again on the same page: the earlier refusal is not remembered.
  EXPECT_EQ(confirmed.questions, QStringList{QStringLiteral("large")});
  EXPECT_EQ(confirmed.messages, QStringList{exportLabelsFor("en").exportFileUnavailable("scan.pdf")});
  EXPECT_TRUE(filesBeside().isEmpty());
}

TEST_F(BookExportRunTest, ACancelledSaveOrAnEmptyRangeWritesNothing) {
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
  const RunSeen empty = run(true, target());
  EXPECT_EQ(empty.messages, QStringList{QStringLiteral("No transactions in this range")});
  EXPECT_TRUE(empty.suggested.isEmpty());

  // Posted after the page has already run once, so the next run must read the ledger afresh to
  // find these entries.
  fillMarch();
  // An empty target is how a cancelled save dialog reaches the exporter. One name is still
  // suggested, so the run did get as far as saving.
  const RunSeen cancelled = run(true, QString());
  EXPECT_EQ(cancelled.suggested.size(), 1);
  EXPECT_TRUE(cancelled.messages.isEmpty()) << "a cancelled save says nothing";
  EXPECT_TRUE(filesBeside().isEmpty());
}

TEST_F(BookExportRunTest, ACloudBookSyncsFirstAndAFailedSyncAsks) {
  fillMarch();
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
  for (Book& each : state->books) {
    // The mode alone turns the sample book into one that syncs before exporting; as a local book
    // it asks nothing.
    if (each.id == bookId) each.mode = BookMode::private_;
  }
  struct Row {
    // None means the sync succeeded. Any status given here must lead to the "sync" question.
    std::optional<std::string> status;
    bool exportAnyway;
    QStringList questions;
    int saves;
  };
  const Row rows[] = {{std::nullopt, false, {}, 1},
                      {"busy", false, {"sync"}, 0},
                      {"busy", true, {"sync"}, 1},
                      {"partial", false, {"sync"}, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status.value_or("ok"));
    int syncs = 0;
    // The task awaits nothing, so it ends as soon as it starts. `syncs` is held by reference and
    // is local to this pass, so each pass sets a new runner before it runs.
    page().setSyncRunner([&syncs, status = row.status](std::string) -> QCoro::Task<SyncRunOutcome> {
      ++syncs;
      SyncRunOutcome outcome;
      outcome.status = status;
      co_return outcome;
    });
    // The empty target cancels any save, so rows that reach the dialog and rows that stop earlier
    // both end without a message.
    const RunSeen seen = run(row.exportAnyway, QString());
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(seen.questions, row.questions);
    EXPECT_EQ(seen.suggested.size(), row.saves);
    EXPECT_TRUE(seen.messages.isEmpty());
  }
}

TEST_F(BookExportRunTest, ThePickPageChangesTheFilterAtOnceAndAllBecomesAnExplicitSet) {
  ExportPickModel pick;
  pick.setSource(&page());
  pick.setFilter(static_cast<int>(BookExport::Filter::income));
  const ExportIdSet all = exportPickAll(page().groupsOf(BookExport::Filter::income));
  // With two or more ids, unticking one leaves a true part, distinct from both "All" and an empty
  // choice.
  ASSERT_GE(all.size(), 2u);
  const QVariantList groups = pick.groups();
  ASSERT_FALSE(groups.isEmpty());
  const QVariantMap first = groups[0].toMap()["items"].toList()[0].toMap();
  EXPECT_TRUE(pick.allPicked());
  pick.setOne(0, first["id"].toString(), false);
  EXPECT_FALSE(pick.allPicked());
  // With five ids this reads "4 of 5". Entry 1 of the filter values belongs to the income filter.
  const QString partial = QStringLiteral("%1 of %2").arg(all.size() - 1).arg(all.size());
  EXPECT_EQ(page().filterValues()[1], partial) << "the export page reads the change at once";
  pick.setOne(0, first["id"].toString(), true);
  // Ticking the missing id again makes the set complete, and a complete set reads "All" rather
  // than a count.
  EXPECT_EQ(page().filterValues()[1], QStringLiteral("All"));
  EXPECT_EQ(page().effectiveSelection(BookExport::Filter::income), all);
  pick.setAll(false);
  EXPECT_EQ(page().filterValues()[1], QStringLiteral("0 of %1").arg(all.size()));
  EXPECT_TRUE(page().effectiveSelection(BookExport::Filter::income).empty()) << "an explicit empty set takes nothing";
}

TEST_F(BookExportRunTest, LeavingThePageWhileWaitingEndsTheRunQuietly) {
  fillMarch();
  BookExport& p = page();
  bool asked = false;
  // This connection has no context object, so it lasts as long as the exporter, which is destroyed
  // below while `asked` is still in scope.
  QObject::connect(&p, &BookExport::saveAsked, [&] { asked = true; });
  p.startExport();
  const QDeadlineTimer until(20000);
  while (!asked && !until.hasExpired()) pumpEvents();
  ASSERT_TRUE(asked);
  exporter.reset();  // the page goes while its save dialog is open
  // Lets events left over from the run be delivered now that its page is gone, so a continuation
  // that still touched it would show up here.
  QCoreApplication::processEvents();
  EXPECT_FALSE(QFile::exists(target()));
}

}  // namespace
}  // namespace voma::tests
