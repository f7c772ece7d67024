#pragma once
// The catalog ("catalog_put"): the whole set-up of a book for the devices that
// manage it. It is built as one plaintext and travels as one small entry per
// table row, each with a digest of its own, so only the rows that changed are sent.
// Entry texts must be equal on every device that builds them, so the rows'
// keys are sorted.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/common/json.h"

namespace voma {

struct Account;
struct Book;
struct BookFeatures;
struct BookFx;
struct Category;
struct DocPipeline;
struct Merchant;
struct OpRecord;
struct PermissionGroup;
struct Person;

struct CatalogBookFace {
  const Book* book = nullptr;  // none: the book is not known here
  std::int64_t nameAt = 0;      // 0: no edit time known
  std::int64_t currencyAt = 0;
};

struct CatalogTables {
  const std::vector<Category>& categories;
  const std::vector<Account>& accounts;
  const std::vector<Person>& members;
  const std::vector<PermissionGroup>& groups;
  const std::vector<Merchant>& merchants;
  const std::vector<DocPipeline>& pipelines;
  const BookFeatures& features;
  const BookFx& fx;
  const std::vector<OpRecord>& records;
};

Json catalogSyncPlain(const CatalogBookFace& face, const CatalogTables& tables);

struct CatalogEntry {
  std::string key;  // begins with "catalog/"
  Json plain;
};

// The entries of a catalog plaintext in the order of its keys and rows; with
// `keys`, only those named.
std::vector<CatalogEntry> catalogSyncEntries(const Json& catalogPlain,
                                             const std::optional<std::set<std::string>>& keys = std::nullopt);

// Objects with their keys sorted (code-unit order), at every depth.
Json orderedCatalogValue(const Json& value);

// A text as a URI component: letters, digits and -_.!~*'() kept, every other
// byte as %XX.
std::string catalogEncodeId(std::string_view id);

// The trimmed book name of a "catalog/book/name" entry's text; none for a blank
// name, a missing one or text that is not JSON.
std::optional<std::string> catalogBookNameFromJson(std::string_view plainText);

}  // namespace voma
