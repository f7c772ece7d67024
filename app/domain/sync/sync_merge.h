#pragma once
// How a pulled record meets the local copy. The sync stamp `at` decides; on equal
// stamps the local copy wins when the stamp is above 0 or the caller prefers
// local (it holds unpushed changes of that table), the pulled copy when both are
// unstamped. Deletions carried as change records outrank every stamp.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "domain/money/fx.h"
#include "domain/records/book_features.h"
#include "domain/records/op_record.h"
#include "domain/records/person.h"

namespace voma {

bool syncLocalWins(std::int64_t localAt, std::int64_t pulledAt, bool preferLocal);

// Subject ids of the "delete" records of one scope.
std::set<std::string> syncDeletedIds(const std::vector<OpRecord>& records, std::string_view scope);
// Subject ids of the "remove" records of members.
std::set<std::string> syncRemovedMembers(const std::vector<OpRecord>& records);
// Currency codes (upper case) whose manual rate a book edit cleared with a line "fx:<code>:off".
std::set<std::string> syncClearedFxCodes(const std::vector<OpRecord>& records);

template <class T>
struct SyncMergeOptions {
  std::function<std::int64_t(const T&)> atOf;  // none: every stamp counts as 0
  std::set<std::string> deletedIds;
  bool preferLocal = false;
  // Keep local records where they stand; newly arrived ones go first.
  bool preserveLocalOrder = false;
};

// The local records of all books after pulled records of one book arrived.
template <class T, class BookOf, class IdOf>
std::vector<T> mergeSyncedById(const std::string& bookId, BookOf bookOf, IdOf idOf, const std::vector<T>& pulled,
                               const std::vector<T>& local, const SyncMergeOptions<T>& options = {}) {
  const auto atOf = [&](const T& record) -> std::int64_t { return options.atOf ? options.atOf(record) : 0; };
  const auto ofBook = [&](const T& record) { return bookOf(record) == bookId; };
  const auto deleted = [&](const std::string& id) { return options.deletedIds.contains(id); };

  std::map<std::string, const T*> localById;
  for (const T& record : local) {
    if (ofBook(record) && !idOf(record).empty()) localById[idOf(record)] = &record;
  }
  std::vector<T> merged;
  std::map<std::string, std::size_t> mergedAt;
  for (const T& record : pulled) {
    const std::string id = idOf(record);
    if (deleted(id)) continue;
    const auto found = localById.find(id);
    const bool keepLocal =
        found != localById.end() && syncLocalWins(atOf(*found->second), atOf(record), options.preferLocal);
    mergedAt[id] = merged.size();
    merged.push_back(keepLocal ? *found->second : record);
  }

  std::vector<T> result;
  if (!options.preserveLocalOrder) {
    std::copy_if(local.begin(), local.end(), std::back_inserter(result), [&](const T& r) { return !ofBook(r); });
    result.insert(result.end(), merged.begin(), merged.end());
    for (const T& record : local) {
      const std::string id = idOf(record);
      if (ofBook(record) && !id.empty() && !mergedAt.contains(id) && !deleted(id)) result.push_back(record);
    }
    return result;
  }
  for (const T& record : merged) {
    if (!localById.contains(idOf(record))) result.push_back(record);
  }
  for (const T& record : local) {
    if (!ofBook(record)) {
      result.push_back(record);
      continue;
    }
    const std::string id = idOf(record);
    if (id.empty() || deleted(id)) continue;
    const auto replaced = mergedAt.find(id);
    result.push_back(replaced == mergedAt.end() ? record : merged[replaced->second]);
  }
  return result;
}

// The book's members after pulled members arrived. A pulled member that carries
// no device keeps the devices, name, colour and icon this device knows.
std::vector<Person> mergeSyncedMembers(const std::set<std::string>& removedIds, const std::vector<Person>& pulled,
                                       const std::vector<Person>& local, bool preferLocal);

// Manual rates by their own times (the larger rate on a tie), fetched rates from
// the later fetch, the provider switch by its time.
BookFx mergeSyncedFx(const BookFx& local, const BookFx& pulled, const std::set<std::string>& clearedCodes);

// Unstamped on both sides: the everyday kinds stay on only when both have them,
// the document kinds come on when either has them.
BookFeatures mergeSyncedFeatures(const BookFeatures& local, const BookFeatures& pulled);

enum class SyncTxPull { apply, keep, keepAndPush };

// pending: the outbox holds an unpushed local change of the transaction;
// same: both copies agree on every stored field and the pulled one drops no attachment.
SyncTxPull syncTxPull(std::int64_t pulledAt, std::int64_t localAt, bool pending, bool same);

}  // namespace voma
