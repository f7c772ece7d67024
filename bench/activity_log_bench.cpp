// Times the activity log's first screen over a book of 50,000 entries carrying
// 100,000 change records: gathering the rows, newest first, and making the texts
// of the rows one screen shows; then again after one posted entry, with the
// longest the UI thread is blocked from the post until its writes are in, and
// the log's own turn after a post: the change merged into the rows it holds.
// Target: the first screen within one 16 ms frame.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "bench_book.h"
#include "bench_timing.h"
#include "domain/common/date_text.h"
#include "widgets/money_format.h"
#include "features/book/activity_log_model.h"
#include "features/shell/voma_scope.h"
#include "state/activity/book_activity.h"
#include "state/ledger/book_ledger.h"

namespace {

constexpr int kRuns = 6;
constexpr int kScreenRows = 16;
constexpr double kTargetMillis = 16.0;

// Every entry carries its posting and one edit of its amount and note.
void giveRecords(voma::AppState& state) {
  for (voma::Tx& tx : state.transactions) {
    voma::OpRecord added;
    added.id = "rec-a-" + tx.id;
    added.at = tx.happenedAt;
    added.actorId = state.device.deviceId;
    added.scope = "tx";
    added.action = "add";
    added.txType = std::string(voma::txTypeName(tx.type));
    added.toCents = tx.amountCents;
    added.subjectId = tx.id;
    voma::OpRecord edited = added;
    edited.id = "rec-e-" + tx.id;
    edited.at = tx.happenedAt + std::chrono::minutes(5);
    edited.action = "edit";
    edited.fromCents = tx.amountCents - 100;
    edited.text = "note:→Lunch";
    tx.records = {added, edited};
  }
  state.markIdsStale();
}

// The rows a screen shows, each with every text the view asks for.
void readScreen(const voma::ActivityLogModel& log) {
  const int rows = std::min(kScreenRows, log.rowCount());
  for (int row = 0; row < rows; ++row) {
    const QModelIndex index = log.index(row);
    for (int role = voma::ActivityLogModel::TitleRole; role <= voma::ActivityLogModel::OpensRole; ++role)
      (void)log.data(index, role);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  std::unique_ptr<voma::AppState> state = voma::bench::loadBenchBook(dir);
  giveRecords(*state);
  state->nextId("tx");  // an opened book's entries were read for minting once already
  voma::VomaScope::attach(state.get());
  std::printf("activity log over %d entries with %d change records\n", voma::bench::kEntries,
              voma::bench::kEntries * 2);
  // The running program has shown dates long before the log opens.
  std::printf("the process's first date and money texts (the locale's patterns loaded): %.2f ms\n",
              voma::bench::millisOf([] {
                (void)voma::formatDateSkeleton(voma::Clock::now(), "en", "MMMd");
                (void)voma::formatDateSkeleton(voma::Clock::now(), "en", "Hm");
                (void)voma::formatPlainMoney(1234, QStringLiteral("en"));
              }));

  double worstGather = 0;
  for (int run = 0; run < kRuns; ++run) {
    std::size_t rows = 0;
    worstGather = std::max(worstGather, voma::bench::millisOf([&] {
      rows = state->activity().entries(state->currentBookId, "").size();
    }));
    if (run == 0) std::printf("rows gathered: %zu, the first time in %.2f ms\n", rows, worstGather);
  }
  std::printf("of which gathering and sorting the rows: at most %.2f ms\n", worstGather);

  // Rows open only onto subjects still in the book: the first look-up of an entry
  // by its id builds the state's places of the book's entries.
  std::printf("the first look-up of an entry by id: %.2f ms\n",
              voma::bench::millisOf([&] { (void)state->ledger().txById("tx-1"); }));

  double worstOpen = 0;
  for (int run = 0; run < kRuns; ++run) {
    const double open = voma::bench::millisOf([&] {
      voma::ActivityLogModel log;
      log.setBookId(QString::fromStdString(state->currentBookId));
      readScreen(log);
    });
    worstOpen = std::max(worstOpen, open);
    std::printf("run %d: first screen of a new log %.2f ms\n", run + 1, open);
  }

  // With the log open, a post: the call returns, and the log gathers its rows
  // again in an event-loop turn of its own (run here while the writes are waited
  // for), after which the view asks for the rows it shows.
  voma::ActivityLogModel log;
  log.setBookId(QString::fromStdString(state->currentBookId));
  double worstAfterPost = 0;
  double worstBlock = 0;
  for (int run = 0; run < kRuns; ++run) {
    const int before = log.rowCount();
    double post = 0;
    const double block = voma::bench::longestBlockOf(*state, [&] {
      post = voma::bench::millisOf([&] {
        state->ledger().addTx("acc-1", 1234 + run, "c-1", voma::Clock::now(), voma::TxType::expense);
      });
    });
    const double screen = voma::bench::millisOf([&] { readScreen(log); });
    worstAfterPost = std::max(worstAfterPost, post);
    worstBlock = std::max(worstBlock, block);
    std::printf("run %d: post %.2f ms, the log's rows %d -> %d, the first screen read after %.2f ms; UI thread "
                "blocked at most %.1f ms until the writes were in\n",
                run + 1, post, before, log.rowCount(), screen, block);
  }
  std::printf("rows listed: %d\n", log.rowCount());

  // The log's own turn after one post: the noted change merged into the rows it
  // holds, their repeats found again.
  double worstMerge = 0;
  for (int run = 0; run < kRuns; ++run) {
    voma::ActivityGathering rows = state->activity().gather(state->currentBookId, "");
    state->ledger().addTx("acc-1", 4321 + run, "c-1", voma::Clock::now(), voma::TxType::expense);
    bool merged = false;
    const double merge = voma::bench::millisOf([&] { merged = state->activity().refresh(rows).merged; });
    QCoro::waitFor(state->flushPendingWrites().settled());
    worstMerge = std::max(worstMerge, merge);
    std::printf("run %d: the rows after one post %.2f ms (%s)\n", run + 1, merge,
                merged ? "merged" : "gathered again");
  }
  std::printf("slowest first screen: %.2f ms; target %.0f ms: %s\n", worstOpen, kTargetMillis,
              worstOpen <= kTargetMillis ? "met" : "MISSED");
  std::printf("slowest post with the log open: %.2f ms; longest UI-thread block %.1f ms; target 16 ms: %s\n",
              worstAfterPost, worstBlock, worstBlock < 16.0 ? "met" : "MISSED");
  std::printf("slowest rows after one post: %.2f ms\n", worstMerge);
  voma::VomaScope::attach(nullptr);
  return 0;
}
