/*
 * Prepares the step test of BookMembers::canActAsOn for stored documents by giving it a settle
 * test built from the stored groups and accounts. Both counting methods pass every document
 * through waitsForMe, which first drops closed documents and those of other books.
 */
#include "state/docs/stored_inbox.h"

#include <algorithm>

#include "domain/docs/doc_flow.h"
#include "state/members/book_members.h"

namespace voma {
namespace {

bool namesId(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Whether a member could settle a document, from the stored groups and accounts.
bool storedBookSettles(const std::string& bookId, const BookConfigPayload& config, const BookDoc& doc,
                       const Person& member) {
  if (member.role == MemberRole::owner) return true;
  std::vector<PermissionGroup> groups;
  for (const PermissionGroup& group : config.permGroups) {
    // A group without a book id applies to every book.
    if ((group.bookId.empty() || group.bookId == bookId) && namesId(member.permGroupIds, group.id)) {
      // A group that manages the ledger is widened first, so the tests below see its granted
      // rights.
      groups.push_back(group.manageLedger ? group.granted() : group);
    }
  }
  // This also refuses a member with no matching group, since none_of holds for an empty list.
  if (std::none_of(groups.begin(), groups.end(), [](const PermissionGroup& g) { return g.changesEntries(); })) {
    return false;
  }
  // Rights are pooled over the groups: one may allow changing entries while another names the
  // account.
  const bool all = std::any_of(groups.begin(), groups.end(), [](const PermissionGroup& g) { return g.allAccounts; });
  auto allowed = [&](const std::string& accountId) {
    const bool inBook = std::any_of(config.accounts.begin(), config.accounts.end(),
                                    [&](const Account& account) { return account.id == accountId; });
    // An account outside the book is refused even under allAccounts.
    if (!inBook) return false;
    return all || std::any_of(groups.begin(), groups.end(),
                              [&](const PermissionGroup& g) { return namesId(g.accountIds, accountId); });
  };
  // The paying account is required; a receiving account is tested only when one is given.
  if (!doc.fromAccountId || doc.fromAccountId->empty() || !allowed(*doc.fromAccountId)) return false;
  return !doc.toAccountId || doc.toAccountId->empty() || allowed(*doc.toAccountId);
}

}  // namespace

bool StoredInbox::waitsForMe(const BookDoc& doc) const {
  if (!doc.bookId.empty() && doc.bookId != bookId) return false;
  if (!docIsOpen(doc.status)) return false;
  const BookMembers::SettleTest settles = [this](const BookDoc& each, const Person& member) {
    return storedBookSettles(bookId, config, each, member);
  };
  return BookMembers::canActAsOn(doc, me, config.members, deviceId, settles);
}

int StoredInbox::count(const std::vector<BookDoc>& docs) const {
  return static_cast<int>(std::count_if(docs.begin(), docs.end(), [this](const BookDoc& doc) { return waitsForMe(doc); }));
}

int StoredInbox::countRows(const std::vector<Json>& rows) const {
  return static_cast<int>(
      std::count_if(rows.begin(), rows.end(), [this](const Json& row) { return waitsForMe(BookDoc::fromJson(row)); }));
}

}  // namespace voma
