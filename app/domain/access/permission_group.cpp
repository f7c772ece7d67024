/*
 * Reads, writes and changes permission groups, and merges several groups into one set of rights. A
 * group that is read or changed passes through granted, which widens a ledger manager to full
 * rights, and mergePermGroups then takes the widest of each right. The preset groups of a book are
 * built by seedPermGroups and known again by the end of their id, which collapseSeedGroups uses to
 * keep one group for each preset and book. The preset ids and the key table must therefore stay in
 * agreement.
 */
#include "domain/access/permission_group.h"

#include <algorithm>
#include <map>

#include "domain/common/json_read.h"

namespace voma {
namespace {

// A scope must be text when present; an unknown text is none.
TxScope readScope(const Json& obj, std::string_view key) {
  const auto text = readOptionalText(obj, key);
  // The position of the matching name is cast to the enum, so the name table must follow the order
  // of TxScope. Without a text the loop does not run.
  for (std::size_t i = 0; text && i < kTxScopeNames.size(); ++i) {
    if (kTxScopeNames[i] == *text) return static_cast<TxScope>(i);
  }
  return TxScope::none;
}

std::vector<std::string> readAccountIds(const Json& obj) {
  std::vector<std::string> ids;
  const Json* value = presentValue(obj, "accountIds");
  if (!value) return ids;
  // A missing list means no accounts, but a value of another type is an error.
  if (!value->is_array()) throw RecordTypeError("accountIds must be a list");
  for (const Json& element : *value) ids.push_back(textForm(element));
  return ids;
}

// Compares the enum values themselves, so TxScope must stay declared from the narrowest scope to
// the widest.
TxScope wider(TxScope a, TxScope b) { return std::max(a, b); }

void setAllAdds(PermissionGroup& group) {
  group.addExpense = group.addIncome = group.addTransfer = true;
  group.addAdvance = group.addReimburse = group.addCollect = group.addPayment = true;
}

// The key must be in kSeedKeys, because the name lookup is dereferenced unchecked. Book "b1" with
// key "report" gives the id "pg-b1-report", from which seedPermKeyOf finds the key again.
PermissionGroup preset(std::string_view bookId, std::string_view key, std::string_view note) {
  PermissionGroup group;
  group.id = "pg-" + std::string(bookId) + "-" + std::string(key);
  group.bookId = bookId;
  group.name = *seedPermName(key);
  group.note = note;
  group.allAccounts = true;
  return group;
}

// Recognised preset keys in the order they are tried, with their stored names.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kSeedKeys{{
    {"report-ap", "报账审批"},
    {"write-ap", "记账需审批"},
    {"sub-admin", "管理员"},
    {"accountant", "会计"},
    {"manager", "经理"},
    {"report", "报账"},
    {"approver", "审批"},
    {"cashier", "出纳"},
    {"dunning", "催收"},
    {"admin", "管理员"},
    {"write", "记账"},
    {"docs", "报销"},
    {"view", "只看"},
    {"full", "全权"},
}};

}  // namespace

std::string_view txScopeName(TxScope scope) { return kTxScopeNames.at(static_cast<std::size_t>(scope)); }

PermissionGroup PermissionGroup::fromJson(const Json& obj) {
  PermissionGroup g;
  g.id = readText(obj, "id");
  g.bookId = readText(obj, "bookId");
  g.name = readText(obj, "name");
  g.note = readText(obj, "note");
  g.allAccounts = readBool(obj, "allAccounts");
  g.accountIds = readAccountIds(obj);
  g.viewTxs = readScope(obj, "viewTxs");
  g.viewBalance = readBool(obj, "viewBalance");
  g.addExpense = readBool(obj, "addExpense");
  g.addIncome = readBool(obj, "addIncome");
  g.addTransfer = readBool(obj, "addTransfer");
  g.approveExpense = readBool(obj, "approveExpense");
  g.approveIncome = readBool(obj, "approveIncome");
  g.approveTransfer = readBool(obj, "approveTransfer");
  g.addAdvance = readBool(obj, "addAdvance");
  g.addReimburse = readBool(obj, "addReimburse");
  g.addCollect = readBool(obj, "addCollect");
  g.addPayment = readBool(obj, "addPayment");
  g.editTxs = readScope(obj, "editTxs");
  g.deleteTxs = readScope(obj, "deleteTxs");
  g.isApprover = readBool(obj, "isApprover");
  g.isCashier = readBool(obj, "isCashier");
  g.isDunning = readBool(obj, "isDunning");
  g.manageLedger = readBool(obj, "manageLedger");
  g.at = syncAtFromJson(presentValue(obj, "at"));
  // A stored ledger manager comes out with full rights whatever its other stored flags say.
  return g.granted();
}

Json PermissionGroup::toJson() const {
  Json obj = Json::object();
  obj["id"] = id;
  obj["bookId"] = bookId;
  obj["name"] = name;
  obj["note"] = note;
  obj["allAccounts"] = allAccounts;
  obj["accountIds"] = accountIds;
  obj["viewTxs"] = txScopeName(viewTxs);
  obj["viewBalance"] = viewBalance;
  obj["addExpense"] = addExpense;
  obj["addIncome"] = addIncome;
  obj["addTransfer"] = addTransfer;
  obj["approveExpense"] = approveExpense;
  obj["approveIncome"] = approveIncome;
  obj["approveTransfer"] = approveTransfer;
  obj["addAdvance"] = addAdvance;
  obj["addReimburse"] = addReimburse;
  obj["addCollect"] = addCollect;
  obj["addPayment"] = addPayment;
  obj["editTxs"] = txScopeName(editTxs);
  obj["deleteTxs"] = txScopeName(deleteTxs);
  obj["isApprover"] = isApprover;
  obj["isCashier"] = isCashier;
  obj["isDunning"] = isDunning;
  obj["manageLedger"] = manageLedger;
  if (at > 0) obj["at"] = at;
  return obj;
}

// Because the result passes through granted, narrowing a right has no effect while manageLedger
// stays on. Switching manageLedger off does not take back the rights filled in earlier; they stay
// unless the same changes reset them.
PermissionGroup PermissionGroup::copyWith(const PermissionGroupChanges& c) const {
  PermissionGroup g = *this;
  if (c.name) g.name = *c.name;
  if (c.note) g.note = *c.note;
  if (c.allAccounts) g.allAccounts = *c.allAccounts;
  if (c.accountIds) g.accountIds = *c.accountIds;
  if (c.viewTxs) g.viewTxs = *c.viewTxs;
  if (c.viewBalance) g.viewBalance = *c.viewBalance;
  if (c.addExpense) g.addExpense = *c.addExpense;
  if (c.addIncome) g.addIncome = *c.addIncome;
  if (c.addTransfer) g.addTransfer = *c.addTransfer;
  if (c.approveExpense) g.approveExpense = *c.approveExpense;
  if (c.approveIncome) g.approveIncome = *c.approveIncome;
  if (c.approveTransfer) g.approveTransfer = *c.approveTransfer;
  if (c.addAdvance) g.addAdvance = *c.addAdvance;
  if (c.addReimburse) g.addReimburse = *c.addReimburse;
  if (c.addCollect) g.addCollect = *c.addCollect;
  if (c.addPayment) g.addPayment = *c.addPayment;
  if (c.editTxs) g.editTxs = *c.editTxs;
  if (c.deleteTxs) g.deleteTxs = *c.deleteTxs;
  if (c.manageLedger) g.manageLedger = *c.manageLedger;
  if (c.changedAt) g.at = *c.changedAt;
  return g.granted();
}

// Starts from a fresh group and copies only its identity, note and stamp. The account list is
// dropped, as allAccounts covers it, and the approve flags fall back to their defaults: they mark
// entries that need approval, as in the report-ap preset, and so limit rather than grant.
PermissionGroup PermissionGroup::granted() const {
  if (!manageLedger) return *this;
  PermissionGroup g;
  g.id = id;
  g.bookId = bookId;
  g.name = name;
  g.note = note;
  g.at = at;
  g.allAccounts = true;
  g.viewTxs = g.editTxs = g.deleteTxs = TxScope::all;
  g.viewBalance = true;
  setAllAdds(g);
  g.isApprover = g.isCashier = g.isDunning = true;
  g.manageLedger = true;
  return g;
}

// Viewing rights do not count, so the accountant preset gives false. manageLedger is not looked at
// either: a group with only that flag set must go through granted first.
bool PermissionGroup::changesEntries() const {
  return addExpense || addIncome || addTransfer || addAdvance || addReimburse || addCollect || addPayment ||
         approveExpense || approveIncome || approveTransfer || editTxs != TxScope::none ||
         deleteTxs != TxScope::none || isApprover || isCashier || isDunning;
}

// Built once on first use and shared, so the reference stays valid for callers that keep it.
const ResolvedPerms& ResolvedPerms::full() {
  static const ResolvedPerms value = [] {
    ResolvedPerms p;
    p.allAccounts = true;
    p.viewTxs = p.editTxs = p.deleteTxs = TxScope::all;
    p.viewBalance = true;
    p.addExpense = p.addIncome = p.addTransfer = true;
    p.addAdvance = p.addReimburse = p.addCollect = p.addPayment = true;
    return p;
  }();
  return value;
}

bool ResolvedPerms::coversAccount(std::string_view accountId) const {
  return allAccounts || std::find(accountIds.begin(), accountIds.end(), accountId) != accountIds.end();
}

// Rights add up: a group viewing its own entries and one viewing all give all. The approve flags
// add up too, so one group that requires approval imposes it on the merged result. No groups at
// all give the default rights.
ResolvedPerms mergePermGroups(const std::vector<PermissionGroup>& groups) {
  ResolvedPerms p;
  bool manages = false;
  for (const PermissionGroup& g : groups) {
    p.allAccounts = p.allAccounts || g.allAccounts;
    for (const std::string& id : g.accountIds) {
      // Skips ids already taken, so an account listed by two groups appears once, in the order
      // first met.
      if (std::find(p.accountIds.begin(), p.accountIds.end(), id) == p.accountIds.end()) p.accountIds.push_back(id);
    }
    p.viewTxs = wider(p.viewTxs, g.viewTxs);
    p.editTxs = wider(p.editTxs, g.editTxs);
    p.deleteTxs = wider(p.deleteTxs, g.deleteTxs);
    p.viewBalance = p.viewBalance || g.viewBalance;
    p.addExpense = p.addExpense || g.addExpense;
    p.addIncome = p.addIncome || g.addIncome;
    p.addTransfer = p.addTransfer || g.addTransfer;
    p.addAdvance = p.addAdvance || g.addAdvance;
    p.addReimburse = p.addReimburse || g.addReimburse;
    p.addCollect = p.addCollect || g.addCollect;
    p.addPayment = p.addPayment || g.addPayment;
    p.approveExpense = p.approveExpense || g.approveExpense;
    p.approveIncome = p.approveIncome || g.approveIncome;
    p.approveTransfer = p.approveTransfer || g.approveTransfer;
    manages = manages || g.manageLedger;
  }
  // A single managing group replaces the whole merged result, which also drops approval demands
  // coming from the other groups.
  return manages ? ResolvedPerms::full() : p;
}

std::vector<PermissionGroup> seedPermGroups(std::string_view bookId) {
  PermissionGroup subAdmin = preset(bookId, "sub-admin", "和账本主人一样，但不能删除账本。");
  subAdmin.manageLedger = true;
  // The preset sets only the flag; this call fills in the rights that follow from it.
  subAdmin = subAdmin.granted();

  PermissionGroup manager = preset(bookId, "manager", "能记全部类型，能改、删全部流水，不能改成员和角色。");
  manager.viewTxs = manager.editTxs = manager.deleteTxs = TxScope::all;
  manager.viewBalance = true;
  setAllAdds(manager);

  PermissionGroup accountant = preset(bookId, "accountant", "只能看全部账户、余额和流水。");
  accountant.viewTxs = TxScope::all;
  accountant.viewBalance = true;

  PermissionGroup report = preset(bookId, "report", "能记全部类型，只能看自己的流水，不能改、不能删。");
  report.viewTxs = TxScope::own;
  setAllAdds(report);

  PermissionGroup reportAp = preset(bookId, "report-ap", "和报账一样，每笔记账都要经过审批。");
  reportAp.viewTxs = TxScope::own;
  setAllAdds(reportAp);
  // The only difference in rights from the report preset: expenses, income and transfers need
  // approval.
  reportAp.approveExpense = reportAp.approveIncome = reportAp.approveTransfer = true;

  return {subAdmin, manager, accountant, report, reportAp};
}

// The first key in table order wins, so a longer key must stand before one it ends with:
// "pg-b1-sub-admin" ends in both "-sub-admin" and "-admin", and only the order makes it sub-admin.
std::optional<std::string> seedPermKeyOf(std::string_view groupId) {
  for (const auto& [key, name] : kSeedKeys) {
    const std::string suffix = "-" + std::string(key);
    // The length is compared first because the unsigned subtraction would wrap around for an id
    // shorter than the suffix, and substr would throw.
    if (groupId.size() >= suffix.size() && groupId.substr(groupId.size() - suffix.size()) == suffix) {
      return std::string(key);
    }
  }
  return std::nullopt;
}

std::optional<std::string> seedPermName(std::string_view key) {
  for (const auto& [seedKey, name] : kSeedKeys) {
    if (seedKey == key) return std::string(name);
  }
  return std::nullopt;
}

std::vector<PermissionGroup> collapseSeedGroups(const std::vector<PermissionGroup>& groups) {
  std::vector<PermissionGroup> kept;
  std::map<std::string, std::size_t> positions;
  for (const PermissionGroup& group : groups) {
    const auto key = seedPermKeyOf(group.id);
    // Groups that match no preset or have no book are kept as they are, even when several look
    // alike.
    if (!key || group.bookId.empty()) {
      kept.push_back(group);
      continue;
    }
    // The tab separates book and key, so that two different pairs do not run together into the
    // same slot.
    const std::string slot = group.bookId + "\t" + *key;
    const auto found = positions.find(slot);
    if (found == positions.end()) {
      // Stores an index rather than a pointer, because kept may move its elements as it grows.
      positions.emplace(slot, kept.size());
      kept.push_back(group);
      continue;
    }
    PermissionGroup& held = kept[found->second];
    const std::string canonical = "pg-" + group.bookId + "-" + *key;
    const bool newcomerCanonical = group.id == canonical;
    const bool heldCanonical = held.id == canonical;
    // An id in the exact preset form beats another form whatever the stamps: "pg-b1-report"
    // stamped 3 replaces "x-report" of the same book stamped 9. When both or neither have that
    // form, the higher stamp wins, and on a tie the later group in the list.
    const bool replace = newcomerCanonical != heldCanonical ? newcomerCanonical : group.at >= held.at;
    // Overwrites in place, so the winner takes the position of the first group met for the slot
    // and the stored indexes remain valid.
    if (replace) held = group;
  }
  return kept;
}

}  // namespace voma
