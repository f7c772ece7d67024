// Times the inbox badge, which is counted again after every notification, over an
// open book of 5,000 approval documents, and the recount of ten books of 1,000
// documents each that are not open (their configuration and documents decrypted
// from the vault, from 80 rows on a worker), as when the book drawer opens.
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench_book.h"
#include "bench_state.h"
#include "domain/common/json.h"
#include "domain/vault/book_payloads.h"
#include "state/app_state.h"
#include "state/catalog/book_opening.h"
#include "state/docs/doc_inbox.h"

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kOpenDocs = 5'000;
constexpr int kOtherBooks = 10;
constexpr int kOtherDocs = 1'000;
constexpr int kNotifications = 200;
constexpr double kBadgeTargetMillis = 2.0;      // well inside a 16 ms frame
constexpr double kRecountTargetMillis = 1000.0;  // the drawer's counts within a second

std::string bookIdOf(int index) { return index < 0 ? "book-open" : "book-" + std::to_string(index); }

// A book as this device stored it: its owner is this device, its documents wait
// at an approve step, every third one returned and every fifth already done.
QCoro::Task<> storeBook(voma::AppState& state, const std::string& bookId, int docs) {
  voma::Bytes key(32, static_cast<unsigned char>(bookId.size() + 7));
  co_await state.store()->saveDeviceWrap(bookId, key);
  voma::BookConfigPayload config;
  config.book.id = bookId;
  voma::Person owner;
  owner.id = state.device.deviceId;
  owner.role = voma::MemberRole::owner;
  config.members = {owner};
  state.store()->writeConfigPayload(key, bookId, config.toJson(), 1);
  for (int i = 0; i < docs; ++i) {
    voma::BookDoc doc;
    doc.id = "doc-" + std::to_string(i);
    doc.bookId = bookId;
    doc.status = i % 5 == 0 ? voma::BookDocStatus::done
                 : i % 3 == 0 ? voma::BookDocStatus::returned
                              : voma::BookDocStatus::pending;
    doc.kind = voma::BookDocKind::reimburse;
    doc.steps = {voma::DocStep{"ap", voma::DocStepType::approve, {"m-" + std::to_string(i % 7)}},
                 voma::DocStep{"cash", voma::DocStepType::cashier, {}}};
    doc.applicantId = "m-applicant";
    doc.amountCents = 100 + i;
    doc.reason = "trip " + std::to_string(i);
    doc.happenedAt = voma::Clock::fromMillis(1'700'000'000'000 + i * 60'000LL);
    state.store()->putPayload(key, bookId, doc.id, "doc", doc.toJson(), 2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  std::string catalog = R"({"currentBookId":"book-open","books":[{"id":"book-open","mode":"local"})";
  for (int i = 0; i < kOtherBooks; ++i) catalog += R"(,{"id":")" + bookIdOf(i) + R"(","mode":"local"})";
  catalog += "]}";
  {
    QSettings prefs(dir.filePath("prefs.ini"), QSettings::IniFormat);
    prefs.setValue("data_rev", 2);
    prefs.setValue("book_catalog", QString::fromStdString(catalog));
  }
  std::unique_ptr<voma::AppState> state = voma::bench::loadBenchState(dir, false);
  QCoro::waitFor(storeBook(*state, bookIdOf(-1), kOpenDocs));
  for (int i = 0; i < kOtherBooks; ++i) QCoro::waitFor(storeBook(*state, bookIdOf(i), kOtherDocs));

  voma::bench::finishOpeningBenchBook(*state, "book-open");

  const auto start = Steady::now();
  for (int i = 0; i < kNotifications; ++i) state->notifyListeners();  // each one notes the badge
  const double badgeMs = std::chrono::duration<double, std::milli>(Steady::now() - start).count() / kNotifications;
  std::printf("badge after a notification, %d documents in the open book (%zu loaded), inbox %d: %.3f ms; "
              "target %.1f ms: %s\n",
              kOpenDocs, state->bookDocs().size(), state->docInbox().inboxCount("book-open"), badgeMs, kBadgeTargetMillis,
              badgeMs < kBadgeTargetMillis ? "met" : "MISSED");

  for (int run = 0; run < 3; ++run) {
    voma::bench::StallMeter stalls;
    const auto recountStart = Steady::now();
    QCoro::waitFor(state->docInbox().refreshInboxCounts());
    const double recountMs = std::chrono::duration<double, std::milli>(Steady::now() - recountStart).count();
    std::printf("run %d: recount of %d stored books of %d documents each: %.1f ms (book-0 counts %d); "
                "target %.0f ms: %s; UI thread blocked at most %.1f ms\n",
                run + 1, kOtherBooks, kOtherDocs, recountMs, state->docInbox().inboxCount(bookIdOf(0)), kRecountTargetMillis,
                recountMs < kRecountTargetMillis ? "met" : "MISSED", stalls.worstMs());
  }
  QCoro::waitFor(state->flushPendingWrites().settled());
  return 0;
}
