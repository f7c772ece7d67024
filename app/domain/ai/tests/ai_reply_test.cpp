/*
 * Runs model replies given as text through acceptAiModel and checks the drafts, then checks how
 * bundleFileDrafts folds several drafts into one. Requests come from request(), which fixes the
 * clock, the accounts, the categories and the permitted kinds and reads the sentence with the real
 * readAiUtterance. An expectation may therefore depend on the reply, the sentence and these fixed
 * lists together.
 */
#include "domain/ai/ai_reply.h"

#include <gtest/gtest.h>

#include "domain/ai/ai_bundle.h"

namespace voma {
namespace {

using Gaps = std::vector<AiDraftGap>;

LocalTime at(int year, int month, int day, int hour, int minute) {
  LocalTime local;
  local.year = year;
  local.month = month;
  local.day = day;
  local.hour = hour;
  local.minute = minute;
  return local;
}

// Fills in whatever neither the sentence nor the reply says: a missing clock time becomes 10:20
// and a missing year 2025.
const TimePoint kNow = Clock::fromLocal(at(2025, 6, 15, 10, 20));

Account account(std::string id, std::string name, std::string currency) {
  Account a;
  a.id = std::move(id);
  a.name = std::move(name);
  a.currency = std::move(currency);
  return a;
}

Category category(std::string id, std::string name, TxType type) {
  Category c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.type = type;
  return c;
}

// Two accounts share CNY while the others hold USD and BTC, so transfers can be tried within and
// across currencies. Payment is left out of the kinds, so a reply naming it gets the kind gap.
AiParseRequest request(std::string reply, std::string sentence = "") {
  AiParseRequest r;
  r.replyText = std::move(reply);
  r.utterance = readAiUtterance(sentence, "CNY", kNow);
  r.kinds = {BookDocKind::reimburse, BookDocKind::expense, BookDocKind::income, BookDocKind::transfer};
  r.categories = {category("c1", "餐饮", TxType::expense), category("c2", "工资", TxType::income)};
  r.accounts = {account("a1", "现金", "CNY"), account("a2", "招行", "CNY"), account("a3", "美元卡", "USD"),
                account("a4", "冷钱包", "BTC")};
  r.baseCurrency = "CNY";
  r.now = kNow;
  r.requestId = "ai-7";
  return r;
}

std::vector<AiDraft> drafts(std::string reply, std::string sentence = "") {
  return acceptAiModel(request(std::move(reply), std::move(sentence)));
}

TEST(AiReply, FindsTheJsonInTheAnswer) {
  const struct {
    const char* text;
    std::size_t count;
  } rows[] = {
      {R"(Sure! {"items":[{"note":"a"},{"note":"b"}]} hope it helps)", 2},
      {R"(see {"note":"[x]"} and ] later)", 1},  // "[" after "{": read from "{"
      {R"({"kind":"expense","amountCents":300})", 1},
      {R"([{"note":"a"}, 5, {"note":"b"}])", 2},
      {R"({"drafts":[{"note":"a"}]})", 1},
      {R"({"items":[]})", 0},
      {"no json here", 0},
      {R"({"items":[{"note":)", 0},
  };
  for (const auto& row : rows) EXPECT_EQ(drafts(row.text).size(), row.count) << row.text;
  // No JSON at all gives none, while an array without objects gives an empty list.
  EXPECT_FALSE(decodeAiItems("no json").has_value());
  EXPECT_FALSE(decodeAiItems("[1, 2]").value().size());
  EXPECT_TRUE(aiTestLooksValid(R"({"items":[{"note":"ok"}]})"));
  EXPECT_FALSE(aiTestLooksValid(R"({"items":[]})"));

  const auto two = drafts(R"({"items":[{"note":" a "},{"note":"b"}]})");
  // An id is the request id followed by the item's position.
  EXPECT_EQ(two[0].id, "ai-7-0");
  EXPECT_EQ(two[1].id, "ai-7-1");
  EXPECT_EQ(two[0].note, "a");
}

// A category of the wrong type is dropped without a gap, since 工资 is income and the draft an
// expense. A reimbursement asks for a payee instead of an account. A transfer to the same account,
// or to one in another currency, has the counterparty gap. An account whose currency differs from
// the draft's stays set but is marked. The text "null" counts as absent.
TEST(AiReply, MatchesNamesAndMarksGaps) {
  const struct {
    const char* item;
    BookDocKind kind;
    std::optional<std::string> accountId;
    std::optional<std::string> categoryId;
    Gaps gaps;
  } rows[] = {
      {R"({"kind":"支出","amountCents":3500,"accountName":" 现金 ","categoryName":"餐饮"})", BookDocKind::expense, "a1",
       "c1", {}},
      {R"({"kind":"expense","amountCents":3500,"categoryName":"工资"})", BookDocKind::expense, std::nullopt,
       std::nullopt, {AiDraftGap::account}},
      {R"({"kind":"报销","amountCents":3500})", BookDocKind::reimburse, std::nullopt, std::nullopt, {AiDraftGap::payee}},
      {R"({"kind":"报销"})", BookDocKind::reimburse, std::nullopt, std::nullopt, {AiDraftGap::amount, AiDraftGap::payee}},
      {R"({"kind":"转账","amountCents":100,"accountName":"现金","toAccountName":"现金"})", BookDocKind::transfer, "a1",
       std::nullopt, {AiDraftGap::counterparty}},
      {R"({"kind":"转账","amountCents":100,"accountName":"现金","toAccountName":"美元卡"})", BookDocKind::transfer,
       "a1", std::nullopt, {AiDraftGap::counterparty}},
      {R"({"kind":"转账","amountCents":100,"accountName":"现金","toAccountName":"招行"})", BookDocKind::transfer, "a1",
       std::nullopt, {}},
      {R"({"kind":"payment","amountCents":100,"accountName":"现金"})", BookDocKind::payment, "a1", std::nullopt,
       {AiDraftGap::kind}},
      {R"({"kind":"expense","currency":"BTC","amount":"0.1","accountName":"现金"})", BookDocKind::expense, "a1",
       std::nullopt, {AiDraftGap::account}},
      {R"({"kind":"null","amountCents":1,"accountName":"null"})", BookDocKind::expense, std::nullopt, std::nullopt,
       {AiDraftGap::account}},
  };
  for (const auto& row : rows) {
    const auto made = drafts(row.item);
    ASSERT_EQ(made.size(), 1u) << row.item;
    EXPECT_EQ(made[0].kind, row.kind) << row.item;
    EXPECT_EQ(made[0].accountId, row.accountId) << row.item;
    EXPECT_EQ(made[0].categoryId, row.categoryId) << row.item;
    // The gaps are compared as a vector, so their order matters too: amount comes before payee.
    EXPECT_EQ(made[0].gaps, row.gaps) << row.item;
  }
}

TEST(AiReply, PinsAndMemberKindsDecideTheKind) {
  // The reply disagrees with the pinned kind and category, and the pins win over both.
  AiParseRequest r = request(R"({"kind":"expense","amountCents":5,"categoryName":"餐饮"})");
  r.pinnedKind = BookDocKind::income;
  r.pinnedCategoryId = "c2";
  r.pinnedAccountId = "a2";
  const auto pinned = acceptAiModel(r);
  EXPECT_EQ(pinned[0].kind, BookDocKind::income);
  EXPECT_EQ(pinned[0].categoryId, "c2");
  EXPECT_EQ(pinned[0].accountId, "a2");

  // Expense, the kind used elsewhere when nothing names one, is not permitted here, so the draft
  // takes advance, the first in the list.
  AiParseRequest noExpense = request(R"({"amountCents":5})");
  noExpense.kinds = {BookDocKind::advance, BookDocKind::collect};
  EXPECT_EQ(acceptAiModel(noExpense)[0].kind, BookDocKind::advance);
  EXPECT_EQ(drafts(R"({"amountCents":5})", "工资 50")[0].kind, BookDocKind::income);
}

TEST(AiReply, TheSentenceAmountOverrulesASingleDraft) {
  // The sentence names no currency, so only the amount changes, from 3000 to 3500; the model's
  // "usd" stays and is put in upper case.
  const auto lunch = drafts(R"({"amountCents":3000,"currency":"usd"})", "午饭 35");
  EXPECT_EQ(lunch[0].amountCents, 3500);
  EXPECT_EQ(lunch[0].currency, "USD");
  // BTC has eight decimals here: 0.005 × 100000000 = 500000. The sentence's currency replaces the
  // model's CNY and then matches the account's.
  const auto coin = drafts(R"({"amountCents":3000,"currency":"CNY","accountName":"冷钱包"})", "买了 0.005 BTC");
  EXPECT_EQ(coin[0].amountCents, 500000);
  EXPECT_EQ(coin[0].currency, "BTC");
  EXPECT_TRUE(coin[0].gaps.empty());  // computed again after the currency changed
  // One amount in the sentence cannot be assigned to one of two drafts, so both keep the model's
  // figures.
  const auto two = drafts(R"([{"amountCents":3000},{"amountCents":1200}])", "午饭 35");
  EXPECT_EQ(two[0].amountCents, 3000);
  EXPECT_EQ(two[1].amountCents, 1200);
}

// "amount" is a decimal in whole units, as number or text: 12.345 CNY is 1234.5 cents and rounds
// to 1235. "amountCents" has to be a number and means hundredths even where a currency has eight
// decimals, so 150 with ETH is 1.5 ETH, or 150000000. Given as text it yields 0.
TEST(AiReply, AmountsFollowTheCurrencyDecimals) {
  const struct {
    const char* item;
    std::string currency;
    std::int64_t amount;
  } rows[] = {
      {R"({"amountCents":3499.5})", "CNY", 3500},
      {R"({"amount":12.345})", "CNY", 1235},
      {R"({"amount":"12,5"})", "CNY", 1250},
      {R"({"amount":"12.3","currency":"ETH"})", "ETH", 1230000000},
      {R"({"amount":0.5,"currency":"btc"})", "BTC", 50000000},
      {R"({"amountCents":150,"currency":"ETH"})", "ETH", 150000000},
      {R"({"amountCents":"150"})", "CNY", 0},
      {R"({"amount":"12.3"})", "CNY", 1230},
      {R"({"accountName":"美元卡","amountCents":9})", "USD", 9},  // the account's currency
      // Beyond the largest amount there is no amount, never an overflowed integer.
      {R"({"amountCents":1e20})", "CNY", 0},
      {R"({"amountCents":-1e300})", "CNY", 0},
      {R"({"amount":1e12,"currency":"BTC"})", "BTC", 0},
      {R"({"amountCents":18446744073709551615})", "CNY", 0},
  };
  for (const auto& row : rows) {
    const auto made = drafts(row.item);
    ASSERT_EQ(made.size(), 1u) << row.item;
    EXPECT_EQ(made[0].currency, row.currency) << row.item;
    EXPECT_EQ(made[0].amountCents, row.amount) << row.item;
  }
}

// A wrong type spoils only its own field: the item keeps its amount, and the item after it is
// still read.
TEST(AiReply, AFieldOfTheWrongTypeCountsAsAbsent) {
  const auto made = drafts(R"([{"amountCents":100,"currency":5,"note":{"x":1}},{"amountCents":200,"note":"ok"}])");
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].currency, "CNY");
  EXPECT_EQ(made[0].note, "");
  EXPECT_EQ(made[1].note, "ok");
}

// Midnight in the reply counts as no clock time, so 10:20 from kNow is used. Seconds are dropped,
// and 01:05 UTC becomes 09:05 local. A sentence naming only a date replaces only the date: 3月1日
// takes its year from kNow and keeps the model's 09:05. Text that is no date falls back to kNow.
TEST(AiReply, TheSentenceTimeWinsOverTheModels) {
  const struct {
    const char* when;
    const char* sentence;
    LocalTime expected;
  } rows[] = {
      {"2024-05-01", "", at(2024, 5, 1, 10, 20)},
      {"2024-05-01T00:00", "", at(2024, 5, 1, 10, 20)},
      {"2024-05-01T09:05", "", at(2024, 5, 1, 9, 5)},
      {"20240501 09:05:30.5", "", at(2024, 5, 1, 9, 5)},
      {"2024-05-01T01:05Z", "", at(2024, 5, 1, 9, 5)},  // UTC seen in Shanghai
      {"2024-05-01T09:05", "昨天 8点", at(2025, 6, 14, 8, 0)},
      {"2024-05-01T09:05", "3月1日", at(2025, 3, 1, 9, 5)},
      {"null", "", at(2025, 6, 15, 10, 20)},
      {"yesterday", "", at(2025, 6, 15, 10, 20)},
  };
  for (const auto& row : rows) {
    const std::string item = std::string(R"({"amountCents":1,"happenedAt":")") + row.when + "\"}";
    const auto made = drafts(item, row.sentence);
    ASSERT_EQ(made.size(), 1u) << row.when;
    EXPECT_EQ(made[0].happenedAt, Clock::fromLocal(row.expected)) << row.when << " / " << row.sentence;
  }
}

// Gives a line with account and category set, so a gap in a folded result comes from the folding
// or from what the test changed.
AiDraft line(std::string note, std::int64_t amount, std::string currency = "CNY") {
  AiDraft draft;
  draft.id = "ai-7-" + note;
  draft.note = std::move(note);
  draft.amountCents = amount;
  draft.currency = std::move(currency);
  draft.accountId = "a1";
  draft.categoryId = "c1";
  return draft;
}

TEST(AiBundle, FoldsAFilesLinesIntoOneEntry) {
  AiDraft cake = line("蛋糕", 3500);
  cake.categoryId = "c9";
  // The total line must not be counted again: 2800 + 3500 is 6300, and with the total it would be
  // 12600. It gets no line in the note either.
  const AiDraft folded = bundleFileDrafts({line("咖啡", 2800), cake, line("合计", 6300)});
  EXPECT_EQ(folded.id, "ai-7-咖啡");
  EXPECT_EQ(folded.amountCents, 6300);
  EXPECT_EQ(folded.note, "咖啡 28\n蛋糕 35");
  EXPECT_EQ(folded.accountId, "a1");
  EXPECT_EQ(folded.categoryId, std::nullopt);  // the lines disagree
  EXPECT_TRUE(folded.gaps.empty());

  // Amounts of different currencies are not added, so the sum stays at the first line's 2850. The
  // note still lists each line in its own currency's decimals: 50000 BTC units read 0.0005, and
  // 1000 USD cents read 10 without a fraction. A line without a note shows its amount alone.
  const AiDraft mixed = bundleFileDrafts({line("咖啡", 2850), line("", 1000, "USD"), line("币", 50000, "BTC")});
  EXPECT_EQ(mixed.amountCents, 2850);
  EXPECT_EQ(mixed.note, "咖啡 28.50\n10\n币 0.0005");

  // With no other line to keep, the total line stands as the entry.
  const AiDraft onlyTotals = bundleFileDrafts({line("Total", 6300)});
  EXPECT_EQ(onlyTotals.note, "Total");
  AiDraft transfer = line("x", 5);
  transfer.kind = BookDocKind::transfer;
  // line() already set a1 as the source account, so this transfer goes to itself.
  transfer.toAccountId = "a1";
  EXPECT_EQ(bundleFileDrafts({transfer, transfer}).gaps, Gaps{AiDraftGap::counterparty});
  // The sum, 1999999999998, is marked as a missing amount although each line carries one.
  EXPECT_EQ(bundleFileDrafts({line("a", 999999999999), line("b", 999999999999)}).gaps, Gaps{AiDraftGap::amount});
}

}  // namespace
}  // namespace voma
