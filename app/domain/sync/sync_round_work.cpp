#include "domain/sync/sync_round_work.h"

#include <QDebug>
#include <string_view>
#include <unordered_set>

#include "domain/sync/sync_status_code.h"

namespace voma {

SyncReport SyncRoundWork::fail(const std::string& word, const std::vector<std::string>& done,
                               std::int64_t pushedCount) const {
  qDebug().noquote() << QString::fromStdString("voma sync " + place.bookId + " failed " + word);
  const bool joined = state.is_object() && state.value("joined", Json(false)) == Json(true);
  SyncReport report;
  report.status = syncStatusCode(word);
  // A whole book's push that fails halfway has tens of thousands of keys on each side.
  const std::unordered_set<std::string_view> finished(done.begin(), done.end());
  for (const std::string& key : args.queueKeys) {
    if (!finished.contains(key)) report.failedKeys.push_back(key);
  }
  report.done = done;
  report.pushedCount = pushedCount;
  report.digests = reportDigests;
  // A refusal ("forbidden") alone never marks the book removed: a clock out of step
  // is refused the same way. The round asks the server before it says so.
  report.removed = word == "removed" || (joined && word == "not_found");
  return report;
}

}  // namespace voma
