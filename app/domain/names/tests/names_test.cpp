/*
 * Checks the small text rules around members, payees and account drafts: trimming and comparing
 * aliases, choosing a name list by language, reading and writing payees as JSON, masking them for
 * display, and settling a draft's currency. Most cases pair a plain input with one that is blank,
 * missing or badly typed, because the fallback is the part that callers see. Each test builds its
 * own values, so they do not depend on one another.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "domain/records/account_draft.h"
#include "domain/common/json.h"
#include "domain/names/member_label.h"
#include "domain/names/random_name.h"
#include "domain/common/record_errors.h"
#include "domain/records/reimburse_payee.h"

namespace voma {
namespace {

TEST(MemberLabel, AliasOrOwnersName) {
  EXPECT_EQ(aliasForOthers(std::string(" Dav "), "David", false), "Dav");
  // A blank alias counts as none, and the trimmed name is used because the last argument is true;
  // with false, as in the next check, the result is empty.
  EXPECT_EQ(aliasForOthers(std::string("  "), " David ", true), "David");
  EXPECT_EQ(aliasForOthers(std::nullopt, "David", false), "");
}

TEST(MemberLabel, AliasIssues) {
  EXPECT_EQ(memberAliasIssue("   ", {}), MemberAliasIssue::empty);
  // Both sides are trimmed before they are compared, and a member without an alias is passed over.
  EXPECT_EQ(memberAliasIssue("Dav ", {std::nullopt, std::string(" Dav")}), MemberAliasIssue::duplicate);
  EXPECT_EQ(memberAliasIssue("ann", {std::string("Dav"), std::nullopt}), std::nullopt);
  EXPECT_EQ(memberAliasIssue("dav", {std::string("Dav")}), std::nullopt);  // exact comparison
}

TEST(RandomName, ListsByLanguage) {
  // The language is taken from the part before "-" or "_", so script and region do not matter;
  // "uk" has no list of its own and gets the one starting with "Alex".
  EXPECT_EQ(givenNamesFor("zh-Hant-TW").front(), "小满");
  EXPECT_EQ(givenNamesFor("ru_RU").front(), "Аня");
  EXPECT_EQ(givenNamesFor("uk").front(), "Alex");
  for (const char* tag : {"zh", "ru", "en"}) EXPECT_EQ(givenNamesFor(tag).size(), 64u);
  const auto names = givenNamesFor("ru");
  // The draw is random, so the test can check membership in the list but no particular name. The
  // upper-case tag must select the same list as "ru".
  const std::string drawn = randomGivenName("RU");
  EXPECT_NE(std::find(names.begin(), names.end(), drawn), names.end());
}

TEST(ReimbursePayee, JsonLeavesOutEmptyOptionalKeys) {
  const ReimbursePayee bare{"pay-1", "Bank", "", "6222", "", std::nullopt};
  // Comparing the dumped text fixes the key order as well as the absence of the empty fields.
  EXPECT_EQ(bare.toJson().dump(), R"({"id":"pay-1","institution":"Bank","account":"6222"})");
  // The explicit length 5 keeps the trailing zero byte, which a plain C string would lose. Five
  // bytes encode to eight base64 characters, the last one padding.
  const ReimbursePayee full{"pay-2", "Alipay", "张小明", "a@b", "weekday", std::string("\x89PNG\0", 5)};
  EXPECT_EQ(full.toJson()["image"], "iVBORwA=");
  EXPECT_EQ(ReimbursePayee::fromJson(full.toJson()), full);
}

TEST(ReimbursePayee, ReadsLeniently) {
  // Missing keys and null read as empty text, and an image that is not base64 reads as no image; a
  // number in place of text still throws, as the last check shows.
  const auto payee = ReimbursePayee::fromJson(Json::parse(R"({"id":"p","name":null,"account":"1","image":"%%%"})"));
  EXPECT_EQ(payee, (ReimbursePayee{"p", "", "", "1", "", std::nullopt}));
  EXPECT_EQ(ReimbursePayee::fromJson(Json::parse(R"({"image":""})")).image, std::nullopt);
  EXPECT_THROW(ReimbursePayee::fromJson(Json::parse(R"({"account":6222})")), RecordTypeError);
}

TEST(ReimbursePayee, LabelAndMaskedFormsByCharacter) {
  const ReimbursePayee payee{"p", " Bank ", "  ", "6222", "", std::nullopt};
  EXPECT_EQ(payee.label(), "Bank 6222");
  EXPECT_EQ(payee.maskedName(), std::nullopt);

  // Lengths count characters as a reader sees them: the family emoji is several code points joined
  // together but takes one of the four places kept. Accounts of four characters or fewer are shown
  // whole behind the stars, and a blank one has no tail.
  const struct {
    const char* account;
    std::optional<std::string> tail;
  } tails[] = {{"6222001234", "****1234"}, {"12", "****12"}, {"  ", std::nullopt},
               {"ab👨‍👩‍👧cdé", "****👨‍👩‍👧cdé"}, {"1234", "****1234"}};
  for (const auto& t : tails) {
    const ReimbursePayee p{"p", "", "", t.account, "", std::nullopt};
    EXPECT_EQ(p.maskedTail(), t.tail) << t.account;
  }
  // Two stars stand before the last character whatever the length of the name, so the mask does
  // not reveal it. The skin tone stays with its emoji, and trailing blanks are trimmed first.
  const struct {
    const char* name;
    std::string masked;
  } names[] = {{"张小明", "**明"}, {"Ann 👍🏽", "**👍🏽"}, {"José ", "**é"}};
  for (const auto& n : names) {
    const ReimbursePayee p{"p", "", n.name, "", "", std::nullopt};
    EXPECT_EQ(p.maskedName(), n.masked) << n.name;
  }
}

TEST(AccountDraft, PresetDraftsFollowTheFinalBaseCurrency) {
  const AccountDraft preset{AccountType::cash, "Cash", "coins", "CNY", 0, std::nullopt, true};
  const AccountDraft edited{AccountType::debit, "Card", "card", "EUR", 500, std::nullopt, false};
  // A draft that follows the book takes the final currency and loses the flag, so settling it
  // again with another currency would leave it alone; the edited draft comes back unchanged.
  EXPECT_EQ(preset.settledFor("USD").currency, "USD");
  EXPECT_FALSE(preset.settledFor("USD").followsBook);
  EXPECT_EQ(edited.settledFor("USD"), edited);

  Account account;
  account.currency = "JPY";
  account.openingCents = -250;
  EXPECT_EQ(resolveAccountOpening(account), (AccountOpeningRow{-250, "JPY"}));
}

}  // namespace
}  // namespace voma
