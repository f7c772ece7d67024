/*
 * Turns one transaction into the cell texts of an exported row. Each row builder reads names and
 * currencies through the callbacks in the labels and hands amounts and moments to the text
 * helpers, keeping no state between calls. The order of the returned list is the column order.
 */
#include "domain/export/export_rows.h"

#include "domain/money/currencies.h"
#include "domain/money/transfer_math.h"

namespace voma {
namespace {

std::string two(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }

}  // namespace

std::string exportAmountText(std::int64_t units, std::string_view currency) {
  const int decimals = currencyDecimals(currency);
  const auto perMajor = static_cast<std::uint64_t>(unitsPerMajor(currency));
  // Through unsigned, so that the most negative amount has a magnitude too.
  const std::uint64_t magnitude = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  // The sign is written apart from the digits, because -5 in CNY has the whole part 0 and would
  // otherwise lose its minus.
  std::string text = units < 0 ? "-" : "";
  text += std::to_string(magnitude / perMajor);
  if (decimals > 0) {
    std::string minor = std::to_string(magnitude % perMajor);
    // The remainder has no leading zeros as a number, so they are put back: 5 with two decimals
    // becomes "05".
    text += "." + std::string(minor.size() < static_cast<std::size_t>(decimals) ? decimals - minor.size() : 0, '0') + minor;
  }
  return text;
}

std::string exportDay(TimePoint moment) {
  const LocalTime local = Clock::toLocal(moment);
  return std::to_string(local.year) + "-" + two(local.month) + "-" + two(local.day);
}

std::string exportClock(TimePoint moment) {
  const LocalTime local = Clock::toLocal(moment);
  return two(local.hour) + ":" + two(local.minute);
}

std::vector<std::string> exportFlowRow(const Tx& tx, const BookExportLabels& labels) {
  auto [level1, level2] = labels.category(tx.categoryId);
  return {exportDay(tx.happenedAt),
          exportClock(tx.happenedAt),
          std::move(level1),
          std::move(level2),
          labels.account(tx.accountId),
          exportAmountText(tx.amountCents, tx.currency),
          tx.currency,
          labels.member(tx.memberId),
          tx.note};
}

std::vector<std::string> exportTransferRow(const Tx& tx, const BookExportLabels& labels) {
  // A hidden counterparty counts as no target at all, so that neither its currency nor the
  // incoming amount reaches the row.
  const std::optional<std::string> target = tx.hiddenCounterparty ? std::nullopt : tx.toAccountId;
  const std::optional<std::string> targetCurrency = labels.accountCurrency(target);
  std::string amountIn;
  // Without a known target currency the incoming amount stays blank, since the currency sets its
  // decimals.
  if (targetCurrency) amountIn = exportAmountText(transferIncomingCents(tx, *targetCurrency), *targetCurrency);
  return {exportDay(tx.happenedAt),
          exportClock(tx.happenedAt),
          labels.account(tx.accountId),
          exportAmountText(tx.amountCents, tx.currency),
          tx.currency,
          tx.hiddenCounterparty ? labels.hiddenAccount : labels.account(tx.toAccountId),
          std::move(amountIn),
          targetCurrency.value_or(""),
          labels.member(tx.memberId),
          tx.note};
}

}  // namespace voma
