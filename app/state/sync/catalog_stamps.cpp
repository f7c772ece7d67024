/*
 * Keeps two memories per book: the stamp and content each row last had, and the entry digests last
 * observed. stamp() compares rows with the first to date changes; recordIntent() compares digests
 * with the second, which observe() refreshes, to find the keys to push.
 */
#include "state/sync/catalog_stamps.h"

#include "domain/common/json.h"
#include "domain/common/sha256.h"
#include "domain/sync/catalog_sync.h"
#include "domain/sync/sync_plain.h"

namespace voma {

CatalogDigests catalogDigests(const Json& catalogPlain, const std::optional<std::set<std::string>>& keys) {
  CatalogDigests digests;
  for (const CatalogEntry& entry : catalogSyncEntries(catalogPlain, keys)) {
    digests[entry.key] = sha256Hex(syncPlainJson(entry.plain));
  }
  return digests;
}

std::vector<std::int64_t> CatalogStamps::stamp(const std::string& bookId, const std::vector<CatalogRow>& rows,
                                               std::int64_t now, bool adopt) {
  const auto found = stamps_.find(bookId);
  const std::map<std::string, Stamped>* previous = (adopt || found == stamps_.end()) ? nullptr : &found->second;
  std::map<std::string, Stamped> next;
  std::vector<std::int64_t> stamps;
  stamps.reserve(rows.size());
  for (const CatalogRow& row : rows) {
    std::int64_t at = row.at;
    if (previous) {
      const auto before = previous->find(row.key);
      if (before == previous->end() || before->second.body != row.body) {
        // A row not remembered counts as changed too. With row.at 100, a clock at 250 gives 250,
        // and one at 90 gives 101.
        at = row.at < now ? now : row.at + 1;
      } else {
        // The row may still carry an older stamp than the one given here before; the higher one
        // wins.
        at = std::max(row.at, before->second.at);
      }
    }
    next[row.key] = {at, row.body};
    stamps.push_back(at);
  }
  stamps_[bookId] = std::move(next);
  return stamps;
}

void CatalogStamps::observe(const std::string& bookId,
                            const std::function<CatalogDigests(const std::optional<std::set<std::string>>&)>& digestsOf,
                            const std::optional<std::set<std::string>>& keys) {
  const auto found = observed_.find(bookId);
  if (!keys || found == observed_.end()) {
    // Without a baseline all entries are taken even when keys are named: a partial one would make
    // the others look edited in recordIntent().
    observed_[bookId] = digestsOf(std::nullopt);
    return;
  }
  for (const std::string& key : *keys) found->second.erase(key);
  for (auto& [key, digest] : digestsOf(keys)) found->second[key] = digest;
}

void CatalogStamps::recordIntent(const std::string& bookId, const CatalogDigests& current, std::set<std::string>& edits) {
  const CatalogDigests& observed = observed_[bookId];
  // Entries missing from current add no edit; for a book never observed, every current entry is
  // one.
  for (const auto& [key, digest] : current) {
    const auto seen = observed.find(key);
    if (seen == observed.end() || seen->second != digest) edits.insert(key);
  }
  observed_[bookId] = current;
}

void CatalogStamps::forget(const std::string& bookId) {
  stamps_.erase(bookId);
  observed_.erase(bookId);
}

}  // namespace voma
