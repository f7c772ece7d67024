/*
 * Turns one push or pull of a book into a single report. Ids are checked first; then, in the
 * book's exclusive section, the saved state is read into a work object that the later steps share
 * by reference and change. Placing the book comes before settling its keys, and both before the
 * phase; a step that returns a report ends the run there. Exceptions from these steps become
 * reports in runMapped, while the work can still name the unfinished queue keys.
 */
#include "domain/sync/sync_round.h"

#include <algorithm>

#include "domain/common/json.h"
#include "domain/sync/cloud_sync_client.h"
#include "domain/sync/sync_book_gate.h"
#include "domain/sync/sync_locked.h"
#include "domain/sync/sync_round_steps.h"
#include "domain/sync/sync_round_work_io.h"

namespace voma {
namespace {

SyncReport refused(const SyncBookArgs& args, const char* word) {
  SyncReport report;
  report.status = word;
  report.failedKeys = args.queueKeys;
  return report;
}

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// Clears the shared client however the call ends, after its report is built.
struct SharedClient {
  explicit SharedClient(CloudSyncClient& shared) : client(shared) { client.setShareClient(true); }
  ~SharedClient() { client.setShareClient(false); }
  CloudSyncClient& client;
};

QCoro::Task<SyncReport> runSteps(SyncRoundWork& work) {
  work.stopwatch.start();
  // Read before the steps, since placing the book sends requests as this device and names an
  // access list after it.
  work.device = co_await work.client.secrets().device();
  if (std::optional<SyncReport> stop = co_await placeBookOnServer(work)) co_return *stop;
  if (std::optional<SyncReport> stop = co_await settleBookKeys(work)) co_return *stop;
  if (work.args.phase == CloudSyncPhase::push) {
    SyncReport report = co_await runPushPhase(work);
    // The push's own status wins: a refused member registration is reported only when the push had
    // none, and "acl" is then among the failed keys once.
    if (work.accessError && !report.status) {
      report.status = work.accessError;
      if (std::find(report.failedKeys.begin(), report.failedKeys.end(), "acl") == report.failedKeys.end()) {
        report.failedKeys.push_back("acl");
      }
    }
    co_return report;
  }
  co_return co_await runPullPhase(work);
}

// The error mapping: every failure after the checks becomes a report.
QCoro::Task<SyncReport> runMapped(SyncRoundWork& work) {
  try {
    co_return co_await runSteps(work);
  } catch (const SyncLocked&) {
    co_return work.fail("locked");
  } catch (const CloudSyncException& e) {
    co_return work.fail(e.code);
  } catch (const std::exception& e) {
    co_return work.fail(e.what());
  }
}

// A refusal alone may be a clock out of step; only the server's word that this
// device is gone marks a joined book removed.
QCoro::Task<bool> removalConfirmed(SyncRoundWork& work) {
  try {
    co_return co_await confirmRemoved(work);
  } catch (const std::exception&) {
    co_return false;
  }
}

QCoro::Task<SyncReport> runChecked(CloudSyncClient& client, SyncBookKeys& bookKeys, const SyncBookArgs& args) {
  const Book& book = args.book;
  SyncRoundWork work =
      newRoundWork(args, client, bookKeys, SyncBookPlace{book.id, book.serverUrl.value_or(""), book.tlsPin.value_or("")});
  // Runs outside runMapped, so an error while reading the state is thrown to the caller instead of
  // becoming a report.
  work.state = co_await client.secrets().bookState(book.id);
  co_await loadRoundWork(work);
  if (!hasText(book.serverUrl) || !hasText(book.tlsPin)) co_return work.fail("missing_server");
  // A joined book posts no creation request, so only one not joined needs the server key.
  if (!roundJoined(work) && !hasText(book.serverKey)) co_return work.fail("missing_server");
  SharedClient shared(client);
  SyncReport report = co_await runMapped(work);
  // Must precede releaseRoundWork, which empties the state that roundJoined reads.
  if (args.phase == CloudSyncPhase::pull && report.status == "forbidden" && roundJoined(work)) {
    report.removed = co_await removalConfirmed(work);
  }
  releaseRoundWork(work);
  co_return report;
}

}  // namespace

QCoro::Task<SyncReport> runSyncRound(CloudSyncClient& client, SyncBookKeys& bookKeys, const SyncBookArgs& args) {
  // Checked before bookPath joins the id into request paths as it stands.
  if (!validSyncId(args.book.id)) co_return refused(args, "invalid_book");
  for (const Account& account : args.accounts) {
    if (!validSyncId(account.id)) co_return refused(args, "invalid_account");  // the same rule as any wire id
  }
  co_return co_await exclusiveBook<SyncReport>(
      args.book.id, [&client, &bookKeys, &args] { return runChecked(client, bookKeys, args); });
}

}  // namespace voma
