#pragma once
// The access list of one member ("acl_put"): the part of the book's set-up that
// the member's devices may see. An owner sees everything in full; anyone else
// sees the accounts its grants and groups reach, its own groups narrowed to
// those accounts, the merchants of those accounts, the approval routes it takes
// part in, and of other members only what a route or ownership makes it know.
#include <set>
#include <string>
#include <vector>

#include "domain/access/permission_group.h"
#include "domain/common/json_fwd.h"
#include "domain/records/op_record.h"

namespace voma {

struct Account;
struct BookFeatures;
struct BookFx;
struct DocPipeline;
struct Merchant;
struct Person;

Json aclSyncPlain(const std::vector<Account>& accounts, const BookFeatures& features, const BookFx& fx,
                  const std::vector<PermissionGroup>& groups, const std::vector<Merchant>& merchants,
                  const std::vector<Person>& members, const std::vector<DocPipeline>& pipelines, const Person& member,
                  const std::vector<OpRecord>& records = {});

// May name accounts that no longer exist; only accounts of the book are ever listed.
std::set<std::string> aclVisibleAccountIds(const Person& member, const std::vector<Account>& accounts,
                                           const std::vector<PermissionGroup>& groups);
PermissionGroup aclGroupFor(const PermissionGroup& group, const std::set<std::string>& visible, bool viewerIsOwner);
Json aclPersonFor(const Person& person, const Person& viewer);

}  // namespace voma
