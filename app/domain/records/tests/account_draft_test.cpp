/*
 * Checks when a draft's name counts as taken, by running a table of candidates against two fixed
 * drafts: a cash one without a merchant and a receivable one with merchant m1.
 */
#include <gtest/gtest.h>

#include "domain/records/account_draft.h"

namespace voma {
namespace {

// The merchant id doubles as its name, so one string per row is enough to tell merchants apart.
AccountDraft draftOf(AccountType type, std::string name, std::optional<std::string> merchantId = std::nullopt) {
  AccountDraft draft{.type = type, .name = std::move(name)};
  if (merchantId) draft.merchant = Merchant{.id = *merchantId, .name = *merchantId};
  return draft;
}

TEST(AccountDraftNames, DuplicatesFollowTypeNameAndMerchant) {
  const std::vector<AccountDraft> drafts{draftOf(AccountType::cash, "Wallet"),
                                         draftOf(AccountType::receivable, "Loan", "m1")};
  const struct {
    AccountType type;
    const char* name;
    std::optional<std::string> merchant;
    // Index in drafts of the entry being edited, which is left out of the comparison: with 0,
    // Wallet does not clash with itself.
    std::optional<std::size_t> edited;
    bool taken;
  } cases[] = {
      {AccountType::cash, " Wallet ", std::nullopt, std::nullopt, true},
      {AccountType::debit, "Wallet", std::nullopt, std::nullopt, false},
      {AccountType::cash, "Wallet", std::nullopt, 0, false},  // the edited draft itself
      {AccountType::receivable, "Loan", "m1", std::nullopt, true},
      {AccountType::receivable, "Loan", "m2", std::nullopt, false},
      {AccountType::liability, "Loan", "m1", std::nullopt, false},
      {AccountType::receivable, "Loan", "m1", 1, false},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(draftNameTaken(drafts, row.edited, row.type, row.name, row.merchant), row.taken)
        << row.name << " " << row.merchant.value_or("-");
  }
}

}  // namespace
}  // namespace voma
