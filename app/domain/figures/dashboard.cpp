/*
 * Reads, writes and rearranges the dashboard's cards, each an id, a type and a list of periods.
 * Reading is lenient about unknown names but throws on periods of the wrong JSON kind, and it
 * leaves periods sorted and never empty. splitTodayDash separates today from the longer periods of
 * periodFlow cards, after which each such card satisfies exactly one of isTodayDash and
 * isSpanDash.
 */
#include "domain/figures/dashboard.h"

#include <algorithm>

#include "domain/common/json_read.h"

namespace voma {

namespace {

// A missing, non-text or unknown type falls back to periodFlow. Two extra names are accepted
// besides the table; toJson writes the table's name instead. The cast needs the name table to
// follow the enum's order.
DashCardType typeFromJson(const Json* value) {
  if (!value || !value->is_string()) return DashCardType::periodFlow;
  const std::string& name = value->get_ref<const std::string&>();
  if (name == "monthIncomeTop5") return DashCardType::monthIncomeRank;
  if (name == "monthExpenseTop5") return DashCardType::monthExpenseRank;
  const auto index = nameIndex(value, kDashCardTypeNames.data(), kDashCardTypeNames.size());
  return index ? static_cast<DashCardType>(*index) : DashCardType::periodFlow;
}

std::vector<DashPeriod> periodsFromJson(const Json* value) {
  std::vector<DashPeriod> periods;
  if (value) {
    if (!value->is_array()) throw RecordTypeError("periods must be a list");
    for (const Json& element : *value) {
      if (!element.is_string()) throw RecordTypeError("periods must be a list of texts");
      const auto index = nameIndex(&element, kDashPeriodNames.data(), kDashPeriodNames.size());
      // An unknown name is skipped without an error, so a list holding nothing else ends up as
      // month, just like an empty or missing one.
      if (index) periods.push_back(static_cast<DashPeriod>(*index));
    }
  }
  if (periods.empty()) return {DashPeriod::month};
  return sortedPeriods(periods);
}

bool holds(const std::vector<DashPeriod>& periods, DashPeriod period) {
  return std::find(periods.begin(), periods.end(), period) != periods.end();
}

DashCard card(std::string id, DashCardType type, std::vector<DashPeriod> periods) {
  return DashCard{std::move(id), type, std::move(periods)};
}

}  // namespace

std::vector<DashPeriod> sortedPeriods(const std::vector<DashPeriod>& periods) {
  std::vector<DashPeriod> sorted = periods;
  std::sort(sorted.begin(), sorted.end());
  // unique removes only neighbouring duplicates, hence the sort before it.
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  return sorted;
}

DashCard DashCard::fromJson(const Json& obj) {
  DashCard result;
  result.type = typeFromJson(presentValue(obj, "type"));
  result.periods = periodsFromJson(presentValue(obj, "periods"));
  result.id = readText(obj, "id", "card");
  return result;
}

Json DashCard::toJson() const {
  Json obj = Json::object();
  obj["id"] = id;
  // at() throws std::out_of_range for an enum value beyond the name table.
  obj["type"] = kDashCardTypeNames.at(static_cast<std::size_t>(type));
  Json list = Json::array();
  for (DashPeriod period : periods) list.push_back(kDashPeriodNames.at(static_cast<std::size_t>(period)));
  obj["periods"] = std::move(list);
  return obj;
}

DashCard DashCard::copyWith(std::vector<DashPeriod> newPeriods) const {
  return DashCard{id, type, std::move(newPeriods)};
}

// Today already has its own card here, so splitTodayDash returns this list unchanged.
std::vector<DashCard> defaultDashCards() {
  using P = DashPeriod;
  using T = DashCardType;
  return {card("d-today", T::periodFlow, {P::today}), card("d-period", T::periodFlow, {P::week, P::month, P::year}),
          card("d-chart", T::monthDailyChart, {P::month}), card("d-exp-rank", T::monthExpenseRank, {P::month}),
          card("d-inc-rank", T::monthIncomeRank, {P::month})};
}

// Keeps the order of cards and passes other types through untouched. A card "a" with today and
// month becomes "a-today" with today, followed by "a" with month. A second run changes nothing,
// since no card then mixes the two.
std::vector<DashCard> splitTodayDash(const std::vector<DashCard>& cards) {
  std::vector<DashCard> result;
  for (const DashCard& c : cards) {
    if (c.type != DashCardType::periodFlow) {
      result.push_back(c);
      continue;
    }
    std::vector<DashPeriod> others;
    // Rebuilding the list in this fixed order also drops duplicates.
    for (DashPeriod p : {DashPeriod::week, DashPeriod::month, DashPeriod::year}) {
      if (holds(c.periods, p)) others.push_back(p);
    }
    const bool today = holds(c.periods, DashPeriod::today);
    if (today && !others.empty()) {
      result.push_back(card(c.id + "-today", DashCardType::periodFlow, {DashPeriod::today}));
      result.push_back(c.copyWith(others));
    } else if (today) {
      result.push_back(c.copyWith({DashPeriod::today}));
    } else {
      // Reached without today; a card with no periods at all gets month, so none leaves here
      // empty.
      result.push_back(c.copyWith(others.empty() ? std::vector<DashPeriod>{DashPeriod::month} : others));
    }
  }
  return result;
}

bool isTodayDash(const DashCard& c) {
  // The list must be exactly today: a card that also holds month fails here and counts as a span
  // card instead.
  return c.type == DashCardType::periodFlow && c.periods == std::vector<DashPeriod>{DashPeriod::today};
}

bool isSpanDash(const DashCard& c) {
  // An empty list gives false, as any_of finds nothing; such a card is neither kind.
  return c.type == DashCardType::periodFlow &&
         std::any_of(c.periods.begin(), c.periods.end(), [](DashPeriod p) { return p != DashPeriod::today; });
}

}  // namespace voma
