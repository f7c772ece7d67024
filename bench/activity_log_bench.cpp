// Times the activity log's first screen over a book of 50,000 entries carrying
// 100,000 change records: gathering the rows, newest first, and making the texts
// of the rows one screen shows. The process's first one comes right after the
// book was opened from its rows, as in a program started again; then new logs,
// and again after one posted entry, with the
// longest the UI thread is blocked from the post until its writes are in, and
// the log's own turn after a post: the change merged into the rows it holds.
// Target: the first screen within one 16 ms frame.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "bench_book.h"
#include "bench_timing.h"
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
  auto secrets = std::make_shared<voma::MemorySecretStore>();
  {
    std::unique_ptr<voma::AppState> filled = voma::bench::loadBenchBook(dir, secrets);
    giveRecords(*filled);
    voma::bench::storeBenchBook(*filled, filled->currentBookId);
    QCoro::waitFor(filled->flushPendingWrites().settled());
  }
  // The program started again: its book opened from the rows, and the log opened
  // right after, so that its first screen pays whatever a process pays first (its
  // first date and money texts, the first look-up of an entry by id).
  std::unique_ptr<voma::AppState> state;
  const double opening = voma::bench::millisOf([&] { state = voma::bench::openStoredBenchBook(dir, secrets); });
  voma::VomaScope::attach(state.get());
  std::printf("activity log over %zu entries with %d change records; the state loaded and the book opened in %.1f ms\n",
              state->transactions.size(), voma::bench::kEntries * 2, opening);
  const double processFirst = voma::bench::millisOf([&] {
    voma::ActivityLogModel log;
    log.setBookId(QString::fromStdString(state->currentBookId));
    readScreen(log);
  });
  std::printf("the process's first screen of a log, right after the opening: %.2f ms (target %.0f ms: %s)\n",
              processFirst, kTargetMillis, processFirst <= kTargetMillis ? "met" : "MISSED");

  double worstGather = 0;
  for (int run = 0; run < kRuns; ++run) {
    worstGather = std::max(worstGather, voma::bench::millisOf([&] {
      (void)state->activity().entries(state->currentBookId, "").size();
    }));
  }
  std::printf("gathering and sorting the rows: at most %.2f ms\n", worstGather);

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
  std::printf("slowest first screen of a new log: %.2f ms; target %.0f ms: %s\n", worstOpen, kTargetMillis,
              worstOpen <= kTargetMillis ? "met" : "MISSED");
  std::printf("slowest post with the log open: %.2f ms; longest UI-thread block %.1f ms; target 16 ms: %s\n",
              worstAfterPost, worstBlock, worstBlock < 16.0 ? "met" : "MISSED");
  std::printf("slowest rows after one post: %.2f ms\n", worstMerge);
  voma::VomaScope::attach(nullptr);
  return 0;
}
