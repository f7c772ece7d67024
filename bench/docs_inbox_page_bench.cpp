// Times opening the documents inbox over an open book of 5,000 approval documents
// of several members: the lists of both tabs sorted, and the rows of the first
// screen formatted as the page asks for them. Then the rebuild the page makes
// after every notification. Target: the first screen within one 16 ms frame.
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench_book.h"
#include "bench_state.h"
#include "features/docs/docs_inbox_model.h"
#include "features/shell/voma_scope.h"
#include "state/app_state.h"
#include "state/catalog/book_opening.h"

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kDocs = 5'000;
constexpr int kFirstScreenRows = 12;
constexpr int kRuns = 5;
constexpr double kTargetMillis = 16.0;

// Five members; this device's owner acts on every other document, applied for
// a tenth of them, and a quarter are closed.
QCoro::Task<> storeInboxBook(voma::AppState& state) {
  const std::string bookId = "book-bench";
  const voma::Bytes key(32, 0x42);
  co_await state.store()->saveDeviceWrap(bookId, key);
  voma::BookConfigPayload config;
  config.book.id = bookId;
  voma::Person me;
  me.id = state.device.deviceId;
  me.role = voma::MemberRole::owner;
  config.members = {me};
  for (int m = 0; m < 4; ++m) {
    voma::Person member;
    member.id = "member-" + std::to_string(m);
    member.name = "Member " + std::to_string(m);
    config.members.push_back(member);
  }
  state.store()->writeConfigPayload(key, bookId, config.toJson(), 1);
  for (int i = 0; i < kDocs; ++i) {
    voma::BookDoc doc;
    doc.id = "inbox-doc-" + std::to_string(i);
    doc.bookId = bookId;
    doc.kind = i % 2 == 0 ? voma::BookDocKind::reimburse : voma::BookDocKind::expense;
    doc.status = i % 4 == 0 ? voma::BookDocStatus::done : voma::BookDocStatus::pending;
    const std::string actor = i % 2 == 0 ? me.id : "member-" + std::to_string(i % 4);
    doc.steps = {voma::DocStep{"ap", voma::DocStepType::approve, {actor}},
                 voma::DocStep{"cash", voma::DocStepType::cashier, {"member-1"}}};
    doc.applicantId = i % 10 == 0 ? me.id : "member-" + std::to_string(i % 4);
    doc.amountCents = 1'000 + i * 7;
    doc.reason = "Trip " + std::to_string(i) + "\nhotel and taxi\nreceipts attached";
    doc.happenedAt = voma::Clock::fromMillis(1'700'000'000'000 + (i * 7'919 % kDocs) * 60'000LL);
    doc.events = {voma::BookDocEvent{doc.happenedAt, doc.applicantId, "submit", doc.reason, {}, std::nullopt}};
    state.store()->putPayload(key, bookId, doc.id, "doc", doc.toJson(), 2);
  }
}

// The rows the first screen shows, every role asked as a delegate would.
void drawFirstScreen(voma::DocRowsModel& rows) {
  const auto roles = rows.roleNames();
  for (int row = 0; row < std::min(kFirstScreenRows, rows.rowCount()); ++row) {
    const QModelIndex index = rows.index(row);
    for (auto role = roles.keyBegin(); role != roles.keyEnd(); ++role) (void)rows.data(index, *role);
  }
}

void runEventLoopFor(int millis) {
  QEventLoop pause;
  QTimer::singleShot(millis, &pause, &QEventLoop::quit);
  pause.exec();
}

double millisOf(const std::function<void()>& work) {
  const auto start = Steady::now();
  work();
  return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  std::unique_ptr<voma::AppState> state = voma::bench::loadBenchState(dir);
  QCoro::waitFor(storeInboxBook(*state));
  voma::bench::finishOpeningBenchBook(*state, "book-bench");
  voma::VomaScope::attach(state.get());
  std::printf("inbox over %zu documents of the open book\n", state->bookDocs().size());

  double worstOpen = 0;
  double worstRebuild = 0;
  voma::bench::StallMeter stalls;
  QEventLoop start;
  QTimer::singleShot(20, &start, &QEventLoop::quit);
  start.exec();
  stalls.watch(true);
  for (int run = 0; run < kRuns; ++run) {
    std::unique_ptr<voma::DocsInboxModel> model;
    const double open = millisOf([&] {
      model = std::make_unique<voma::DocsInboxModel>();
      drawFirstScreen(*model->inbox());
    });
    // A notification comes in a later turn than the page's opening: the meter
    // sees each as a block of its own, as the program has them.
    runEventLoopFor(5);
    const double rebuild = millisOf([&] {
      state->notifyListeners();
      drawFirstScreen(*model->inbox());
    });
    runEventLoopFor(20);
    worstOpen = std::max(worstOpen, open);
    worstRebuild = std::max(worstRebuild, rebuild);
    std::printf("run %d: %s, %d in the inbox tab, %d closed: first screen %.2f ms, after a notification %.2f ms\n",
                run + 1, qPrintable(model->inboxTitle()), model->inbox()->count(), model->closed()->count(), open,
                rebuild);
  }
  std::printf("slowest first screen %.2f ms, slowest rebuild %.2f ms; target %.0f ms: %s; "
              "UI thread blocked at most %.1f ms\n",
              worstOpen, worstRebuild, kTargetMillis, worstOpen < kTargetMillis ? "met" : "MISSED", stalls.worstMs());
  QCoro::waitFor(state->flushPendingWrites().settled());
  return 0;
}
