/*
 * Merges the set-up sections of one pulled record into the rows in memory, section by section, so
 * one that fails leaves the others to merge. Tables made of rows share mergedRows, while features,
 * rates and members each have their own rule. Deletions are read from the book's history, not from
 * the record, so change records that came with it must be absorbed first for their deletions to
 * count here.
 */
#include "state/sync/pulled/pulled_tables.h"

#include "domain/common/json.h"
#include "domain/records/merchant.h"
#include "domain/sync/sync_merge.h"
#include "state/state_core.h"
#include "state/members/book_members.h"
#include "state/sync/pulled/pulled_rows.h"

namespace voma {
namespace {

template <class Row>
std::int64_t stampOf(const Row& row) {
  return row.at;
}

// Rows that name another book are left out: a book's records never reach another's rows.
template <class Row, class IdOf>
std::vector<Row> mergedRows(const std::string& bookId, IdOf idOf, std::vector<Row> pulled,
                            const std::vector<Row>& local, std::set<std::string> deleted, bool preferLocal) {
  // pulledRowsOf keeps a book that a row names itself, so a row for "b2" in a pull of "b1" gets
  // this far and is dropped here. The local list holds the rows of all books and the result is
  // assigned over it, so the merge must carry the other books' rows through.
  std::erase_if(pulled, [&](const Row& row) { return row.bookId != bookId; });
  SyncMergeOptions<Row> options;
  options.atOf = [](const Row& row) { return stampOf(row); };
  options.deletedIds = std::move(deleted);
  options.preferLocal = preferLocal;
  return mergeSyncedById(bookId, [](const Row& row) { return row.bookId; }, idOf, pulled, local, options);
}

const auto idOfRow = [](const auto& row) { return row.id; };

void mergeGroups(PulledRows& rows, const std::string& bookId, const Json& list, bool preferLocal) {
  const auto pulled = pulledRowsOf<PermissionGroup>(list, bookId);
  std::vector<PermissionGroup>& groups = rows.groups();
  // The merged list is built apart from the local one and assigned last, so a throw on the way
  // leaves the groups as they were. Group deletions are looked up under "member", those of
  // merchants under "book".
  groups = collapseSeedGroups(mergedRows(bookId, idOfRow, pulled, groups,
                                         syncDeletedIds(rows.records(bookId), "member"), preferLocal));
}

void mergeMerchants(PulledRows& rows, const std::string& bookId, const Json& list, bool preferLocal) {
  const auto pulled = pulledRowsOf<Merchant>(list, bookId);
  std::vector<Merchant>& merchants = rows.state().core.rows().merchants;
  merchants = mergedRows(bookId, idOfRow, pulled, merchants, syncDeletedIds(rows.records(bookId), "book"), preferLocal);
}

void mergePipelines(PulledRows& rows, const std::string& bookId, const Json& list, bool preferLocal) {
  const auto pulled = pulledRowsOf<DocPipeline>(list, bookId);
  std::vector<DocPipeline>& pipelines = rows.pipelines();
  // Routes are matched by document kind instead of id, so a pulled route meets the local one of
  // the same kind even when their ids differ. The empty deletion set means change records remove
  // no route.
  const auto kindOf = [](const DocPipeline& route) { return std::string(bookDocKindName(route.kind)); };
  pipelines = mergedRows(bookId, kindOf, pulled, pipelines, {}, preferLocal);
}

void mergeFeatures(PulledRows& rows, const std::string& bookId, const Json& value, bool preferLocal) {
  const BookFeatures pulled = BookFeatures::fromJson(value);
  const BookFeatures local = rows.state().core.rows().featuresOf(bookId);
  // A tie goes to the unpushed local switches: local 5 against pulled 5 stays, while pulled 6 goes
  // on to the merge.
  if (preferLocal && local.changedAt >= pulled.changedAt) return;
  rows.features()[bookId] = mergeSyncedFeatures(local, pulled);
}

void mergeFx(PulledRows& rows, const std::string& bookId, const Json& value, bool preferLocal) {
  const BookFx pulled = BookFx::fromJson(value);
  const BookFx local = rows.state().core.rows().fxOf(bookId);
  if (!preferLocal) {
    rows.fx()[bookId] = mergeSyncedFx(local, pulled, syncClearedFxCodes(rows.records(bookId)));
    return;
  }
  // Local rates wait for push; only the provider switch may still move on.
  if (pulled.providerAt <= local.providerAt) return;
  BookFx kept = local;
  kept.useProvider = pulled.useProvider;
  kept.providerAt = pulled.providerAt;
  rows.fx()[bookId] = kept;
}

void mergeMembers(PulledRows& rows, const std::string& bookId, const Json& list, bool preferLocal) {
  std::vector<Person> pulled;
  for (const Json& item : list) {
    if (!item.is_object()) continue;
    try {
      Person person = Person::fromJson(item);
      // This device's own member shows its profile in every book; only the owner
      // record of a book joined here is the owner's device's to name.
      const bool ownersRecord = rows.joined(bookId) && person.role == MemberRole::owner;
      pulled.push_back(ownersRecord ? person : rows.state().members.withSelfProfile(person));
    } catch (const std::exception&) {
      // A member that does not read is left out.
    }
  }
  std::vector<Person>& members = rows.members(bookId);
  members = mergeSyncedMembers(syncRemovedMembers(rows.records(bookId)), pulled, members, preferLocal);
  // Reached for an empty list too, so the members count as loaded even when the record named none.
  rows.membersHydrated();
}

// A section of the wrong type, or one whose record does not read, changes nothing.
template <class Merge>
void mergeSection(const Json& record, const char* key, bool wantList, Merge merge) {
  const auto found = record.find(key);
  if (found == record.end()) return;
  if (wantList ? !found->is_array() : !found->is_object()) return;
  // The merges assign their result after reading and merging, so a section that throws while being
  // read has not touched its table.
  try {
    merge(*found);
  } catch (const std::exception&) {
    // Left as it was.
  }
}

}  // namespace

bool mergeCatalogTables(PulledRows& rows, const std::string& bookId, const Json& record, bool preferLocal) {
  if (!record.is_object()) return false;
  // Must be taken before the first section runs, since both groups and members go into this text.
  const std::string before = rows.accessShape(bookId);
  mergeSection(record, "permGroups", true, [&](const Json& v) { mergeGroups(rows, bookId, v, preferLocal); });
  mergeSection(record, "merchants", true, [&](const Json& v) { mergeMerchants(rows, bookId, v, preferLocal); });
  mergeSection(record, "pipelines", true, [&](const Json& v) { mergePipelines(rows, bookId, v, preferLocal); });
  mergeSection(record, "features", false, [&](const Json& v) { mergeFeatures(rows, bookId, v, preferLocal); });
  mergeSection(record, "fx", false, [&](const Json& v) { mergeFx(rows, bookId, v, preferLocal); });
  mergeSection(record, "members", true, [&](const Json& v) { mergeMembers(rows, bookId, v, preferLocal); });
  // Runs whatever the comparison below says: merchants and routes can bring new ids without
  // changing members or groups.
  rows.state().core.markIdsStale();
  return rows.accessShape(bookId) != before;
}

}  // namespace voma
