#pragma once
// The searchable forms of a list's texts, prepared once and kept in the list's own
// order, so that a keystroke over the list only compares, whatever order the list
// is sorted in. A text matches exactly when matchesSearch says so; a list of
// lines per item matches exactly when matchesLedgerLines says so.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace voma {

class SearchList {
 public:
  SearchList() = default;
  explicit SearchList(const std::vector<std::string>& texts);

  std::size_t size() const { return haystacks_.size(); }
  // One item changed, came or went; the others keep their forms.
  void set(std::size_t index, std::string_view text);
  void insert(std::size_t index, std::string_view text);
  void erase(std::size_t index);

  // The places of the items the query finds, ascending; every place for an empty query.
  std::vector<std::size_t> filter(std::string_view query) const;
  // One item, with a query made by normaliseSearchQuery.
  bool matches(std::size_t index, const std::string& normalisedQuery) const;

 private:
  std::vector<std::string> haystacks_;
};

class LedgerLinesList {
 public:
  // One item's lines in their searchable form, shareable between lists so that a
  // list made again after a change reuses the forms of the items that stayed.
  using Lowered = std::shared_ptr<const std::vector<std::string>>;
  static Lowered lower(const std::vector<std::string>& lines);

  LedgerLinesList() = default;
  explicit LedgerLinesList(const std::vector<std::vector<std::string>>& items);
  explicit LedgerLinesList(std::vector<Lowered> items) : lowered_(std::move(items)) {}

  std::size_t size() const { return lowered_.size(); }
  void set(std::size_t index, const std::vector<std::string>& lines);
  void insert(std::size_t index, const std::vector<std::string>& lines);
  void erase(std::size_t index);

  std::vector<std::size_t> filter(std::string_view query) const;
  // The items' forms, in order; the list is empty after.
  std::vector<Lowered> takeItems() { return std::move(lowered_); }

 private:
  std::vector<Lowered> lowered_;
};

}  // namespace voma
