/*
 * Keeps one prepared search form per list item, at the item's own index, and filters by scanning
 * them in order. Callers must mirror each change of their list through set, insert and erase, or
 * the returned indexes point at the wrong items. A query is prepared once per filter call and then
 * compared with every form.
 */
#include "domain/names/search_list.h"

#include <algorithm>

#include "domain/common/text_fold.h"
#include "domain/names/search_text.h"

namespace voma {

namespace {

std::vector<std::string> loweredLines(const std::vector<std::string>& lines) {
  std::vector<std::string> lowered;
  lowered.reserve(lines.size());
  for (const std::string& line : lines) lowered.push_back(lowerText(line));
  return lowered;
}

// Clamps the index to the end: in a list of 3, index 9 gives end(), so an insert appends. Erasing
// at end() is undefined, so both erase methods check the index first.
template <class Items>
auto placeOf(Items& items, std::size_t index) {
  return items.begin() + static_cast<std::ptrdiff_t>(std::min(index, items.size()));
}

}  // namespace

// ---- texts -----------------------------------------------------------------

SearchList::SearchList(const std::vector<std::string>& texts) {
  haystacks_.reserve(texts.size());
  for (const std::string& text : texts) haystacks_.push_back(searchHaystackOf(text));
}

// An index out of range throws std::out_of_range here, while insert appends and erase does
// nothing.
void SearchList::set(std::size_t index, std::string_view text) { haystacks_.at(index) = searchHaystackOf(text); }

void SearchList::insert(std::size_t index, std::string_view text) {
  haystacks_.insert(placeOf(haystacks_, index), searchHaystackOf(text));
}

void SearchList::erase(std::size_t index) {
  if (index < haystacks_.size()) haystacks_.erase(placeOf(haystacks_, index));
}

bool SearchList::matches(std::size_t index, const std::string& normalisedQuery) const {
  return haystackMatches(haystacks_.at(index), normalisedQuery);
}

std::vector<std::size_t> SearchList::filter(std::string_view query) const {
  const std::string normalised = normaliseSearchQuery(query);
  std::vector<std::size_t> found;
  found.reserve(haystacks_.size());
  for (std::size_t i = 0; i < haystacks_.size(); ++i) {
    if (haystackMatches(haystacks_[i], normalised)) found.push_back(i);
  }
  return found;
}

// ---- lines -----------------------------------------------------------------

LedgerLinesList::Lowered LedgerLinesList::lower(const std::vector<std::string>& lines) {
  return std::make_shared<const std::vector<std::string>>(loweredLines(lines));
}

LedgerLinesList::LedgerLinesList(const std::vector<std::vector<std::string>>& items) {
  lowered_.reserve(items.size());
  for (const auto& lines : items) lowered_.push_back(lower(lines));
}

void LedgerLinesList::set(std::size_t index, const std::vector<std::string>& lines) {
  // Swaps in a new pointer instead of editing the lines, so another list sharing the old form is
  // unaffected.
  lowered_.at(index) = lower(lines);
}

void LedgerLinesList::insert(std::size_t index, const std::vector<std::string>& lines) {
  lowered_.insert(placeOf(lowered_, index), lower(lines));
}

void LedgerLinesList::erase(std::size_t index) {
  if (index < lowered_.size()) lowered_.erase(placeOf(lowered_, index));
}

std::vector<std::size_t> LedgerLinesList::filter(std::string_view query) const {
  const std::vector<std::string> words = ledgerQueryWords(query);
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < lowered_.size(); ++i) {
    // Dereferenced without a check, so forms handed to the constructor must not be null. All words
    // must occur in one line: "coffee 12" misses an item whose lines are "coffee" and "12.50".
    if (loweredLinesHoldWords(*lowered_[i], words)) found.push_back(i);
  }
  return found;
}

}  // namespace voma
