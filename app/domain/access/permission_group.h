#pragma once
// Permission groups: named bundles of rights in one book, their merge into one
// member's rights, the preset groups of a new book and the folding of duplicate
// presets.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/json_fwd.h"

namespace voma {

// How far a right over transactions reaches; declared from narrowest to widest.
enum class TxScope { none, own, all };
inline constexpr std::array<std::string_view, 3> kTxScopeNames{"none", "own", "all"};
std::string_view txScopeName(TxScope scope);

struct PermissionGroupChanges {
  std::optional<std::string> name;
  std::optional<std::string> note;
  std::optional<bool> allAccounts;
  std::optional<std::vector<std::string>> accountIds;
  std::optional<TxScope> viewTxs;
  std::optional<bool> viewBalance;
  std::optional<bool> addExpense;
  std::optional<bool> addIncome;
  std::optional<bool> addTransfer;
  std::optional<bool> approveExpense;
  std::optional<bool> approveIncome;
  std::optional<bool> approveTransfer;
  std::optional<bool> addAdvance;
  std::optional<bool> addReimburse;
  std::optional<bool> addCollect;
  std::optional<bool> addPayment;
  std::optional<TxScope> editTxs;
  std::optional<TxScope> deleteTxs;
  std::optional<bool> manageLedger;
  std::optional<std::int64_t> changedAt;
};

struct PermissionGroup {
  std::string id;  // a preset: "pg-", the book id, "-" and the preset key
  std::string bookId;
  std::string name;
  std::string note;
  bool allAccounts = false;
  std::vector<std::string> accountIds;  // reached when allAccounts is off
  TxScope viewTxs = TxScope::none;
  bool viewBalance = false;
  bool addExpense = false;
  bool addIncome = false;
  bool addTransfer = false;
  // The member's entries of that type need approval: they become documents.
  bool approveExpense = false;
  bool approveIncome = false;
  bool approveTransfer = false;
  bool addAdvance = false;
  bool addReimburse = false;
  bool addCollect = false;
  bool addPayment = false;
  TxScope editTxs = TxScope::none;
  TxScope deleteTxs = TxScope::none;
  bool isApprover = false;
  bool isCashier = false;
  bool isDunning = false;
  bool manageLedger = false;
  std::int64_t at = 0;  // sync stamp

  // Normalised: a managing group never carries narrower rights than full.
  static PermissionGroup fromJson(const Json& obj);
  Json toJson() const;
  // Normalised like a read; id, bookId and the three role flags are kept.
  PermissionGroup copyWith(const PermissionGroupChanges& changes) const;
  bool operator==(const PermissionGroup&) const = default;

  // With manageLedger on: every right, no approval, all three roles.
  PermissionGroup granted() const;
  // Whether the group lets a member add, approve, edit or delete entries or act
  // in document steps; decides between write and read access on the server.
  bool changesEntries() const;
};

// The merged rights of one member in one book; never stored or sent.
struct ResolvedPerms {
  bool allAccounts = false;
  std::vector<std::string> accountIds;  // a set in order of first insertion
  TxScope viewTxs = TxScope::none;
  bool viewBalance = false;
  bool addExpense = false;
  bool addIncome = false;
  bool addTransfer = false;
  bool approveExpense = false;
  bool approveIncome = false;
  bool approveTransfer = false;
  bool addAdvance = false;
  bool addReimburse = false;
  bool addCollect = false;
  bool addPayment = false;
  TxScope editTxs = TxScope::none;
  TxScope deleteTxs = TxScope::none;

  // The owner's rights, and the result of any merge that meets a managing group.
  static const ResolvedPerms& full();
  bool coversAccount(std::string_view accountId) const;
  bool operator==(const ResolvedPerms&) const = default;
};

ResolvedPerms mergePermGroups(const std::vector<PermissionGroup>& groups);

// The five presets of a new book: sub-admin, manager, accountant, report, report-ap.
std::vector<PermissionGroup> seedPermGroups(std::string_view bookId);
// The preset key that ends the id after a "-", or nothing.
std::optional<std::string> seedPermKeyOf(std::string_view groupId);
// The name a preset of that key is stored with, or nothing for an unknown key.
std::optional<std::string> seedPermName(std::string_view key);
// Each preset of a book kept once: the canonical id wins, else the newer stamp,
// else the later one; the survivor stands where the first occurrence stood.
std::vector<PermissionGroup> collapseSeedGroups(const std::vector<PermissionGroup>& groups);

}  // namespace voma
