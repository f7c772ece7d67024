/*
 * Builds the prompt as a list of lines: the JSON shape wanted, the allowed kinds, the user's pins,
 * the category and account names to choose from, then the sheet and the user's own text. Pins act
 * twice, as an explicit demand and by narrowing the lists, so that the model sees no choice that
 * contradicts them.
 */
#include "domain/ai/ai_prompt.h"

#include <cstdio>

#include "domain/access/doc_route.h"
#include "domain/common/white_space.h"

namespace voma {
namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += separator;
    text += parts[i];
  }
  return text;
}

// Gives the local calendar date, which the model needs to resolve words such as "yesterday".
std::string dateText(TimePoint now) {
  const LocalTime local = Clock::toLocal(now);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.year, local.month, local.day);
  return text;
}

std::vector<std::string> kindNames(const AiPromptInput& input) {
  std::vector<std::string> names;
  for (BookDocKind kind : input.kinds) {
    if (!input.pinnedKind || *input.pinnedKind == kind) names.emplace_back(bookDocKindName(kind));
  }
  return names;
}

std::vector<std::string> pins(const AiPromptInput& input) {
  std::vector<std::string> lines;
  if (input.pinnedKind) lines.push_back("记账类型必须是 " + std::string(bookDocKindName(*input.pinnedKind)));
  if (input.pinnedCategoryName) lines.push_back("分类必须是 " + *input.pinnedCategoryName);
  if (input.pinnedAccountName) lines.push_back("账户必须是 " + *input.pinnedAccountName);
  return lines;
}

// A pinned transfer, advance or collection records no category at all.
bool categoryFits(const Category& category, const AiPromptInput& input) {
  // Parent categories only group others; the reply parser skips them as well, so offering one
  // would lead to no match.
  if (category.isParent) return false;
  if (input.pinnedCategoryName && category.name != *input.pinnedCategoryName) return false;
  if (!input.pinnedKind) return true;
  const BookDocKind kind = *input.pinnedKind;
  if (kind == BookDocKind::transfer || kind == BookDocKind::advance || kind == BookDocKind::collect) return false;
  // Without a pinned kind categories of each type are offered; with one, only those of the
  // transaction type it records as.
  return category.type == txTypeOfDoc(kind);
}

// An empty list is written out as "无", so the sentence stays whole and the model is led to the
// null that follows it.
std::string nameList(const std::vector<std::string>& names) { return names.empty() ? "无" : joined(names, "、"); }

std::vector<std::string> categoryNames(const AiPromptInput& input) {
  std::vector<std::string> names;
  for (const Category& category : input.categories) {
    if (categoryFits(category, input)) names.push_back(category.name);
  }
  return names;
}

std::vector<std::string> accountNames(const AiPromptInput& input) {
  std::vector<std::string> names;
  for (const Account& account : input.accounts) {
    if (!input.pinnedAccountName || account.name == *input.pinnedAccountName) names.push_back(account.name);
  }
  return names;
}

}  // namespace

std::string buildAiPrompt(const AiPromptInput& input) {
  // The field names and time forms asked for here are the ones draftFrom and its helpers read in
  // the reply parser, so a change on one side needs the other. Eight-decimal coins use a decimal
  // string because whole cents cannot express 0.005.
  std::vector<std::string> lines{
      "你是记账解析器。只返回 JSON，形如 {\"items\":[...]}，不要解释。",
      "今天是 " + dateText(input.now) + "。本位币 " + input.baseCurrency + "。",
      "每项字段：kind, amountCents, currency, categoryName, accountName, toAccountName, note, happenedAt。",
      "amountCents 是整数分。BTC、ETH 的金额改用 amount 字段给小数字符串，例如 \"0.005\"。"
      "happenedAt 是交易发生时间：正文里有钟点就写成 YYYY-MM-DDTHH:mm，只有日期就写成 YYYY-MM-DD，都没有就 null。",
      "画面左上角、右上角的系统时间、状态栏和拍摄水印不要当成交易时间。收据、账单、订单正文里印出的交易时间可以用。",
      "kind 只能是：" + joined(kindNames(input), ", ") + "。",
  };
  // Pins share one line, for instance "记账类型必须是 expense。账户必须是 现金"; without pins no empty line is
  // left behind.
  if (const auto pinned = pins(input); !pinned.empty()) lines.push_back(joined(pinned, "。"));
  if (!input.pinnedKind) lines.emplace_back("没有指定类型时，根据内容自己判断。付款单要财务付的，用 payment，不要写成 expense。");
  lines.push_back("分类名单：" + nameList(categoryNames(input)) + "。名单里没有就 null。");
  lines.push_back("账户名单：" + nameList(accountNames(input)) + "。名单里没有就 null。");
  lines.emplace_back("转账和要账要填写 accountName 与 toAccountName。合计、小计不要单独成笔。");
  lines.emplace_back("note 保持原文，不要翻译。");
  if (input.sheetText) {
    const std::string_view sheet = trimWhiteSpace(*input.sheetText);
    // A cut sheet is said to be cut, so the model does not take its rows for all.
    const char* label = input.sheetCut ? "表格（太长，只附上了前面的部分）：\n" : "表格：\n";
    // A sheet of blanks adds no line, so the model is not shown a label with nothing under it.
    if (!sheet.empty()) lines.push_back(label + std::string(sheet));
  }
  if (const std::string_view user = trimWhiteSpace(input.userText); !user.empty()) {
    lines.push_back("内容：" + std::string(user));
  }
  return joined(lines, "\n");
}

}  // namespace voma
