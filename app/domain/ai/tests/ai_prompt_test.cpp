/*
 * Compares the prompt from buildAiPrompt line by line with the expected Chinese text. Both tests
 * start from the input lunch() makes and address lines by fixed index, so a line added to the
 * prompt shifts the expectations after it.
 */
#include "domain/ai/ai_prompt.h"

#include <gtest/gtest.h>

#include <sstream>

namespace voma {
namespace {

// getline yields no extra empty line after a final line feed, so the count is the same with or
// without one.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

Category category(std::string name, TxType type, bool parent = false) {
  Category c;
  // The id is built before the name is moved away; in the other order it would read a moved-from
  // string.
  c.id = "c-" + name;
  c.name = std::move(name);
  c.type = type;
  c.isParent = parent;
  return c;
}

Account account(std::string name) {
  Account a;
  a.id = "a-" + name;
  a.name = std::move(name);
  return a;
}

// The parent category and the blanks around the sentence are there on purpose: the prompt has to
// leave out the first and trim the second.
AiPromptInput lunch() {
  AiPromptInput input;
  input.accounts = {account("现金"), account("招行")};
  input.baseCurrency = "CNY";
  input.categories = {category("生活", TxType::expense, true), category("餐饮", TxType::expense),
                      category("工资", TxType::income)};
  input.kinds = {BookDocKind::reimburse, BookDocKind::expense, BookDocKind::income, BookDocKind::transfer};
  LocalTime local;
  local.year = 2025;
  local.month = 3;
  local.day = 7;
  local.hour = 9;
  input.now = Clock::fromLocal(local);
  input.userText = "  午饭 35 \n";
  return input;
}

TEST(AiPrompt, PlainSentenceGivesTwelveLines) {
  const auto lines = linesOf(buildAiPrompt(lunch()));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], "你是记账解析器。只返回 JSON，形如 {\"items\":[...]}，不要解释。");
  EXPECT_EQ(lines[1], "今天是 2025-03-07。本位币 CNY。");
  EXPECT_EQ(lines[5], "kind 只能是：reimburse, expense, income, transfer。");
  EXPECT_EQ(lines[6], "没有指定类型时，根据内容自己判断。付款单要财务付的，用 payment，不要写成 expense。");
  EXPECT_EQ(lines[7], "分类名单：餐饮、工资。名单里没有就 null。");  // the parent is never offered
  EXPECT_EQ(lines[8], "账户名单：现金、招行。名单里没有就 null。");
  EXPECT_EQ(lines[11], "内容：午饭 35");
}

TEST(AiPrompt, PinsNarrowTheKindsAndNames) {
  AiPromptInput input = lunch();
  input.pinnedKind = BookDocKind::income;
  input.pinnedAccountName = "招行";
  // The leading line feed must go, as the header row is expected directly below the table's title.
  input.sheetText = "\nDate,Amount\n2025-01-01,3\n";
  const auto lines = linesOf(buildAiPrompt(input));
  EXPECT_EQ(lines[5], "kind 只能是：income。");
  EXPECT_EQ(lines[6], "记账类型必须是 income。账户必须是 招行");
  EXPECT_EQ(lines[7], "分类名单：工资。名单里没有就 null。");
  EXPECT_EQ(lines[8], "账户名单：招行。名单里没有就 null。");
  EXPECT_EQ(lines[11], "表格：");
  EXPECT_EQ(lines[12], "Date,Amount");
  // The sheet's rows push the sentence down from index 11, so it is looked up as the last line.
  EXPECT_EQ(lines.back(), "内容：午饭 35");
  input.sheetCut = true;
  EXPECT_EQ(linesOf(buildAiPrompt(input))[11], "表格（太长，只附上了前面的部分）：") << "the model is told it sees part";

  input.pinnedKind = BookDocKind::transfer;  // a transfer records no category
  EXPECT_EQ(linesOf(buildAiPrompt(input))[7], "分类名单：无。名单里没有就 null。");
}

}  // namespace
}  // namespace voma
