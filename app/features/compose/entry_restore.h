#pragma once
// Where a new entry starts: the last choices of the same book, where they still
// hold, else the first allowed type, the first visible accounts and the first
// leaf category of the type. Pure, so every rule is tested on its own.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "domain/amounts/compose_last.h"
#include "domain/records/tx.h"

namespace voma {

struct RestoreInputs {
  std::vector<std::string> visibleAccountIds;  // the book's accounts without hidden ones, in order
  std::vector<TxType> allowedTypes;            // of expense, income, transfer, in that order
  std::optional<ComposeLast> remembered;
  std::optional<std::string> preselectedAccountId;
  // The first leaf category of a type in the book's order, and whether an id is one.
  std::function<std::optional<std::string>(TxType)> firstLeafCategory;
  std::function<bool(const std::string& id, TxType type)> isLeafCategory;
  std::function<bool(const std::string& memberId)> hasMember;
};

struct RestoredEntry {
  TxType type = TxType::expense;
  bool showShortcuts = false;
  std::optional<std::string> accountId;
  std::optional<std::string> toAccountId;
  std::optional<std::string> categoryId;
  std::optional<std::string> memberId;
};

RestoredEntry restoreNewEntry(const RestoreInputs& in, TxType currentType = TxType::expense);

}  // namespace voma
