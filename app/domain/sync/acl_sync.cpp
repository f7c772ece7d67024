/*
 * Builds the JSON that tells one member what it may see of the book. aclSyncPlain first works out
 * the visible accounts, the member's groups and the pipelines it takes part in, and only then
 * fills the lists, because the later filters depend on those sets: merchants follow from the
 * listed accounts, and people from the steps of the included pipelines. An owner passes every
 * filter and gets unreduced entries. Nothing is stored or changed here; the result depends on the
 * arguments alone.
 */
#include "domain/sync/acl_sync.h"

#include <algorithm>

#include "domain/access/doc_pipeline.h"
#include "domain/access/permission_group.h"
#include "domain/common/json.h"
#include "domain/common/white_space.h"
#include "domain/money/fx.h"
#include "domain/records/account.h"
#include "domain/records/book_features.h"
#include "domain/records/merchant.h"
#include "domain/records/op_record.h"
#include "domain/records/person.h"

namespace voma {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Gathers the ordinary steps and then the optional corpSteps. The pointers lead into the given
// pipeline, so it must outlive the returned vector and its step lists must not change meanwhile.
std::vector<const DocStep*> allSteps(const DocPipeline& pipeline) {
  std::vector<const DocStep*> steps;
  for (const DocStep& step : pipeline.steps) steps.push_back(&step);
  if (pipeline.corpSteps) {
    for (const DocStep& step : *pipeline.corpSteps) steps.push_back(&step);
  }
  return steps;
}

bool groupAddsKind(const PermissionGroup& group, BookDocKind kind) {
  switch (kind) {
    case BookDocKind::reimburse: return group.addReimburse;
    case BookDocKind::advance: return group.addAdvance;
    case BookDocKind::collect: return group.addCollect;
    case BookDocKind::expense: return group.addExpense;
    case BookDocKind::income: return group.addIncome;
    case BookDocKind::transfer: return group.addTransfer;
    case BookDocKind::payment: return group.addPayment;
  }
  // Reached only by a value outside the listed kinds, which then gives no right to add.
  return false;
}

// Two ways in: a step names the member, or one of its groups may add documents of the pipeline's
// kind. The groups passed must already be the member's own, since membership is not checked again
// here.
bool takesPart(const DocPipeline& pipeline, const Person& member, const std::vector<PermissionGroup>& memberGroups) {
  const auto steps = allSteps(pipeline);
  if (std::any_of(steps.begin(), steps.end(), [&](const DocStep* step) { return contains(step->memberIds, member.id); })) {
    return true;
  }
  return std::any_of(memberGroups.begin(), memberGroups.end(),
                     [&](const PermissionGroup& group) { return groupAddsKind(group, pipeline.kind); });
}

// The member's own code: the first bound device's when it keeps a device list.
Json ownDeviceCode(const Person& person) {
  // A device list that is present but empty gives null; it does not fall back to deviceCode.
  if (person.devices) return person.devices->empty() ? Json(nullptr) : Json(person.devices->front().code);
  return person.deviceCode ? Json(*person.deviceCode) : Json(nullptr);
}

}  // namespace

// Joins the direct grants with the accounts of the member's groups. Ownership or a single
// allAccounts group short-cuts to the book's full set. With accounts a1 and a2, a grant for a1 and
// a group holding a9, the result is a1 and a9, though a9 is no account of the book.
std::set<std::string> aclVisibleAccountIds(const Person& member, const std::vector<Account>& accounts,
                                           const std::vector<PermissionGroup>& groups) {
  std::set<std::string> all;
  for (const Account& account : accounts) all.insert(account.id);
  if (member.role == MemberRole::owner) return all;
  const std::vector<std::string> granted = member.accountGrants();
  std::set<std::string> visible(granted.begin(), granted.end());
  for (const PermissionGroup& group : groups) {
    if (!contains(member.permGroupIds, group.id)) continue;
    if (group.allAccounts) return all;
    visible.insert(group.accountIds.begin(), group.accountIds.end());
  }
  return visible;
}

PermissionGroup aclGroupFor(const PermissionGroup& group, const std::set<std::string>& visible, bool viewerIsOwner) {
  if (viewerIsOwner || group.allAccounts) return group;
  PermissionGroup narrowed = group;
  // Works on the copy, so the caller's group stays whole: a group of a1, a2 and a3 with a1 and a3
  // visible goes out as a1 and a3.
  std::erase_if(narrowed.accountIds, [&](const std::string& id) { return !visible.contains(id); });
  return narrowed;
}

Json aclPersonFor(const Person& person, const Person& viewer) {
  if (viewer.role == MemberRole::owner) return person.toJson();
  const bool self = person.id == viewer.id;
  Json entry = Json::object();
  entry["id"] = person.id;
  entry["name"] = person.name;
  entry["kind"] = deviceKindName(person.kind);
  entry["role"] = memberRoleName(person.role);
  entry["color"] = person.color;
  entry["icon"] = person.icon;
  // Codes, grants and group ids are filled in only on the viewer's own entry; on others the keys
  // stay, with null or an empty array.
  entry["deviceCode"] = self ? ownDeviceCode(person) : Json(nullptr);
  // A member seals what it files to the owner's devices, which it trusts only by
  // the cards its copy of the members holds: the owner's cards go to everyone.
  const bool cardsShown = self || person.role == MemberRole::owner;
  entry["devices"] = cardsShown ? recordsToJson(person.boundDevices()) : Json::array();
  if (person.role == MemberRole::owner) {
    // The trimmed alias is a view into this string, so the string needs a name of its own to live
    // as long as the view. An alias of blanks alone trims to nothing, and the name is shown
    // instead.
    const std::string whole = person.alias.value_or("");
    const std::string_view alias = trimWhiteSpace(whole);
    entry["alias"] = alias.empty() ? person.name : std::string(alias);
  } else {
    entry["alias"] = nullptr;
  }
  entry["note"] = nullptr;
  entry["grantedAccountIds"] = self ? Json(person.accountGrants()) : Json::array();
  entry["permGroupIds"] = self ? Json(person.permGroupIds) : Json::array();
  return entry;
}

Json aclSyncPlain(const std::vector<Account>& accounts, const BookFeatures& features, const BookFx& fx,
                  const std::vector<PermissionGroup>& groups, const std::vector<Merchant>& merchants,
                  const std::vector<Person>& members, const std::vector<DocPipeline>& pipelines, const Person& member,
                  const std::vector<OpRecord>& records) {
  const bool owner = member.role == MemberRole::owner;
  const std::set<std::string> visible = aclVisibleAccountIds(member, accounts, groups);

  std::vector<PermissionGroup> memberGroups;
  std::copy_if(groups.begin(), groups.end(), std::back_inserter(memberGroups),
               [&](const PermissionGroup& group) { return owner || contains(member.permGroupIds, group.id); });

  std::vector<const DocPipeline*> included;
  // Ids of the people the member gets to see, starting with itself so that its own entry is listed
  // even when no step names it.
  std::set<std::string> known{member.id};
  for (const DocPipeline& pipeline : pipelines) {
    if (!owner && !takesPart(pipeline, member, memberGroups)) continue;
    included.push_back(&pipeline);
    for (const DocStep* step : allSteps(pipeline)) known.insert(step->memberIds.begin(), step->memberIds.end());
  }
  // Owners are added whether or not a step names them; otherwise the member filter below would
  // drop the entries that carry their device cards.
  for (const Person& person : members) {
    if (person.role == MemberRole::owner) known.insert(person.id);
  }

  Json listedAccounts = Json::array();
  std::set<std::string> listedMerchantIds;
  for (const Account& account : accounts) {
    // Walking the book's accounts rather than the visible ids is what leaves out ids of accounts
    // that are gone.
    if (!visible.contains(account.id)) continue;
    listedAccounts.push_back(account.toJson());
    if (account.merchantId && !account.merchantId->empty()) listedMerchantIds.insert(*account.merchantId);
  }
  Json listedGroups = Json::array();
  for (const PermissionGroup& group : memberGroups) listedGroups.push_back(aclGroupFor(group, visible, owner).toJson());
  Json listedMerchants = Json::array();
  for (const Merchant& merchant : merchants) {
    if (owner || listedMerchantIds.contains(merchant.id)) listedMerchants.push_back(merchant.toJson());
  }
  Json listedPipelines = Json::array();
  for (const DocPipeline* pipeline : included) listedPipelines.push_back(pipeline->toJson());
  Json listedMembers = Json::array();
  for (const Person& person : members) {
    if (owner || known.contains(person.id)) listedMembers.push_back(aclPersonFor(person, member));
  }

  Json plain = Json::object();
  plain["kind"] = "acl_put";
  plain["memberId"] = member.id;
  plain["role"] = memberRoleName(member.role);
  plain["accounts"] = std::move(listedAccounts);
  plain["permGroups"] = std::move(listedGroups);
  plain["merchants"] = std::move(listedMerchants);
  plain["pipelines"] = std::move(listedPipelines);
  plain["features"] = features.toJson();
  plain["fx"] = fx.toJson();
  plain["members"] = std::move(listedMembers);
  // With no records the key is left out altogether, not sent as an empty array.
  if (!records.empty()) plain["records"] = recordsToJson(records);
  return plain;
}

}  // namespace voma
