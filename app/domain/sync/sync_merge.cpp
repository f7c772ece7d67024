/*
 * Settles what remains when pulled data meets local data. The change records are first reduced to
 * sets of deleted ids, removed members and cleared currency codes; the merges use such sets to
 * keep a local copy from bringing back what was taken away. Otherwise the stamps decide, with a
 * separate rule for ties in each kind of data. The functions share no state: they read their
 * arguments and return new values, so storing the result is up to the caller.
 */
#include "domain/sync/sync_merge.h"

#include <algorithm>
#include <cctype>

namespace voma {
namespace {

// The unsigned char parameter matters: std::toupper is undefined for the negative values a plain
// char can hold.
std::string upperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// A code without a time counts as 0, the same as unstamped.
template <class Map>
std::int64_t valueOr0(const Map& map, const std::string& key) {
  const auto found = map.find(key);
  return found == map.end() ? 0 : static_cast<std::int64_t>(found->second);
}

bool carriesNoDevice(const Person& person) {
  return (!person.devices || person.devices->empty()) && (!person.deviceCode || person.deviceCode->empty());
}

// Has three outcomes. A winning local copy is returned whole. If the pulled copy wins but has no
// device while the local one does, the local person is the base and takes over the pulled role,
// kind and permission groups, plus the granted accounts, alias and note where the pulled copy sets
// them. Otherwise the pulled person is taken, with the local alias and note filling those it
// lacks.
Person blendMember(const Person& local, const Person& pulled, bool preferLocal) {
  if (syncLocalWins(local.at, pulled.at, preferLocal)) return local;
  if (carriesNoDevice(pulled) && local.hasDevice()) {
    Person blended = local;
    blended.role = pulled.role;
    blended.kind = pulled.kind;
    blended.permGroupIds = pulled.permGroupIds;
    if (pulled.grantedAccountIds) blended.grantedAccountIds = pulled.grantedAccountIds;
    if (pulled.alias) blended.alias = pulled.alias;
    if (pulled.note) blended.note = pulled.note;
    // Taking over the pulled stamp makes the two copies tie next time; if the stamp is above 0,
    // syncLocalWins() then keeps the blended person.
    blended.at = pulled.at;
    return blended;
  }
  Person taken = pulled;
  if (!taken.alias) taken.alias = local.alias;
  if (!taken.note) taken.note = local.note;
  return taken;
}

}  // namespace

bool syncLocalWins(std::int64_t localAt, std::int64_t pulledAt, bool preferLocal) {
  if (localAt != pulledAt) return localAt > pulledAt;
  return localAt > 0 || preferLocal;
}

std::set<std::string> syncDeletedIds(const std::vector<OpRecord>& records, std::string_view scope) {
  std::set<std::string> ids;
  for (const OpRecord& record : records) {
    if (record.action == "delete" && record.scope == scope && record.subjectId && !record.subjectId->empty()) {
      ids.insert(*record.subjectId);
    }
  }
  return ids;
}

std::set<std::string> syncRemovedMembers(const std::vector<OpRecord>& records) {
  std::set<std::string> ids;
  for (const OpRecord& record : records) {
    if (record.action == "remove" && record.scope == "member" && record.subjectId && !record.subjectId->empty()) {
      ids.insert(*record.subjectId);
    }
  }
  return ids;
}

std::set<std::string> syncClearedFxCodes(const std::vector<OpRecord>& records) {
  std::set<std::string> codes;
  for (const OpRecord& record : records) {
    if (record.scope != "book" || record.action != "edit" || !record.text) continue;
    const std::string_view text = *record.text;
    for (std::size_t start = 0;;) {
      const std::size_t end = text.find('\n', start);
      const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
      // The 7 is "fx:" plus ":off". It keeps out "fx:off", where both tests match on a shared
      // colon and the length below would wrap round. For "fx:eur:off", 10 characters long, the 3
      // from offset 3 are taken and stored as "EUR".
      if (line.size() >= 7 && line.starts_with("fx:") && line.ends_with(":off")) {
        codes.insert(upperCase(std::string(line.substr(3, line.size() - 7))));
      }
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  return codes;
}

std::vector<Person> mergeSyncedMembers(const std::set<std::string>& removedIds, const std::vector<Person>& pulled,
                                       const std::vector<Person>& local, bool preferLocal) {
  std::set<std::string> pulledIds;
  for (const Person& person : pulled) {
    if (!person.id.empty()) pulledIds.insert(person.id);
  }
  std::vector<Person> merged;
  for (const Person& incoming : pulled) {
    if (incoming.id.empty()) continue;
    const auto mine = std::find_if(local.begin(), local.end(), [&](const Person& p) { return p.id == incoming.id; });
    // The order of the pulled list is kept; members known only locally follow after it.
    merged.push_back(mine == local.end() ? incoming : blendMember(*mine, incoming, preferLocal));
  }
  for (const Person& person : local) {
    // Without the check against removedIds, a member removed elsewhere would pass for one not yet
    // pushed and come back.
    if (!person.id.empty() && !pulledIds.contains(person.id) && !removedIds.contains(person.id)) {
      merged.push_back(person);
    }
  }
  return merged;
}

BookFx mergeSyncedFx(const BookFx& local, const BookFx& pulled, const std::set<std::string>& clearedCodes) {
  std::set<std::string> codes;
  for (const auto* rates : {&local.manualPerUsd, &pulled.manualPerUsd}) {
    for (const auto& [code, rate] : *rates) codes.insert(code);
  }
  // Codes are gathered from the times as well, because a cleared rate leaves a time without a
  // rate.
  for (const auto* times : {&local.manualAt, &pulled.manualAt}) {
    for (const auto& [code, at] : *times) codes.insert(code);
  }
  BookFx merged;
  for (const std::string& code : codes) {
    const std::int64_t localAt = valueOr0(local.manualAt, code);
    const std::int64_t pulledAt = valueOr0(pulled.manualAt, code);
    const auto localRate = local.manualPerUsd.find(code);
    const auto pulledRate = pulled.manualPerUsd.find(code);
    const bool hasLocal = localRate != local.manualPerUsd.end();
    const bool hasPulled = pulledRate != pulled.manualPerUsd.end();
    std::optional<double> rate;
    // Once either side has a time, the later side decides alone, and having no rate there means
    // cleared. Local time 20 without a rate against pulled time 10 with 7.1 gives no rate and time
    // 20. On equal times a rate survives only if both sides have one.
    if (const std::int64_t at = std::max(localAt, pulledAt); at != 0) {
      merged.manualAt[code] = at;
      if (localAt > pulledAt) {
        if (hasLocal) rate = localRate->second;
      } else if (pulledAt > localAt) {
        if (hasPulled) rate = pulledRate->second;
      } else if (hasLocal && hasPulled) {
        // Taking the larger rate does not depend on which side is local, so two devices merging
        // each other's copies reach the same value.
        rate = std::max(localRate->second, pulledRate->second);
      }
    } else if (!clearedCodes.contains(code)) {
      // With no time on either side the pulled rate comes first; a code in clearedCodes gets none
      // from either side.
      if (hasPulled) {
        rate = pulledRate->second;
      } else if (hasLocal) {
        rate = localRate->second;
      }
    }
    if (rate) merged.manualPerUsd[code] = *rate;
  }
  // On equal fetch times the pulled rates are taken.
  merged.autoPerUsd = local.updatedUnix > pulled.updatedUnix ? local.autoPerUsd : pulled.autoPerUsd;
  merged.nextUpdateUnix = std::max(local.nextUpdateUnix, pulled.nextUpdateUnix);
  merged.updatedUnix = std::max(local.updatedUnix, pulled.updatedUnix);
  if (local.providerAt != pulled.providerAt) {
    merged.useProvider = local.providerAt > pulled.providerAt ? local.useProvider : pulled.useProvider;
  } else {
    merged.useProvider = local.useProvider || pulled.useProvider;
  }
  merged.providerAt = std::max(local.providerAt, pulled.providerAt);
  return merged;
}

BookFeatures mergeSyncedFeatures(const BookFeatures& local, const BookFeatures& pulled) {
  if (local.changedAt < pulled.changedAt) return pulled;
  // Past the first test the pulled stamp is not the later one, so local is returned if it is newer
  // or if both share a stamp above 0. Only unstamped pairs go on to the field-by-field merge.
  if (pulled.changedAt < local.changedAt || local.changedAt > 0) return local;
  BookFeatures merged;
  merged.expense = local.expense && pulled.expense;
  merged.income = local.income && pulled.income;
  merged.transfer = local.transfer && pulled.transfer;
  merged.advance = local.advance || pulled.advance;
  merged.collect = local.collect || pulled.collect;
  merged.reimburse = local.reimburse || pulled.reimburse;
  merged.payment = local.payment || pulled.payment;
  merged.changedAt = 0;
  return merged;
}

// The order of the tests matters. Equal content ends it before any stamp is compared, and a later
// pulled stamp applies even over a pending change. With differing content, 7 locally against 5
// pulled is kept and pushed; 5 against 5 is kept without a push; 0 against 0 takes the pulled copy
// unless a local change is pending.
SyncTxPull syncTxPull(std::int64_t pulledAt, std::int64_t localAt, bool pending, bool same) {
  if (same) return SyncTxPull::keep;
  if (pulledAt > localAt) return SyncTxPull::apply;
  if (pulledAt == localAt && localAt <= 0 && !pending) return SyncTxPull::apply;
  if (localAt > pulledAt) return SyncTxPull::keepAndPush;
  return SyncTxPull::keep;
}

}  // namespace voma
