/*
 * Builds a book's catalog as one JSON object and cuts it into separately keyed entries.
 * catalogSyncPlain gathers the tables; catalogSyncEntries walks the result and sends the book to
 * addBookEntries, row tables to addRowEntries, and wraps any other section whole. Each entry is
 * again a small "catalog_put" object that carries its own key. Rows and whole sections pass
 * through orderedCatalogValue, so the order in which a record wrote its fields does not show in
 * the entry.
 */
#include "domain/sync/catalog_sync.h"

#include <algorithm>
#include <array>

#include "domain/access/doc_pipeline.h"
#include "domain/access/permission_group.h"
#include "domain/common/json.h"
#include "domain/common/json_read.h"
#include "domain/common/white_space.h"
#include "domain/money/fx.h"
#include "domain/records/account.h"
#include "domain/records/book.h"
#include "domain/records/book_features.h"
#include "domain/records/category.h"
#include "domain/records/merchant.h"
#include "domain/records/op_record.h"
#include "domain/records/person.h"
#include "domain/sync/code_unit_order.h"
#include "domain/sync/sync_plain_records.h"

namespace voma {
namespace {

// Sections named here are cut into one entry per row. Others, such as "features" and "fx", travel
// whole, so a change anywhere in them resends the section.
constexpr std::array<std::string_view, 7> kRowSections{"members",    "permGroups", "merchants", "pipelines",
                                                       "categories", "accounts",   "records"};
// A deletion entry clears these tables' rows of the deleted thing on the reader's side.
constexpr std::array<std::string_view, 5> kClearedByDeletion{"members", "permGroups", "categories", "merchants",
                                                             "accounts"};

bool isRowSection(std::string_view key) {
  return std::find(kRowSections.begin(), kRowSections.end(), key) != kRowSections.end();
}

Json entryHead(const std::string& key) {
  Json plain = Json::object();
  plain["kind"] = "catalog_put";
  plain["entryKey"] = key;
  return plain;
}

// "id" when the row has one (even an empty one), else its "kind": pipelines have no id.
std::string rowIdOf(const Json& row) {
  if (const auto id = row.find("id"); id != row.end() && !id->is_null()) return textForm(*id);
  if (const auto kind = row.find("kind"); kind != row.end() && !kind->is_null()) return textForm(*kind);
  return {};
}

bool isDeletion(const Json& row) {
  const auto action = row.find("action");
  return action != row.end() && action->is_string() && (*action == "delete" || *action == "remove");
}

// Name and currency become two entries, each with its own edit time, so changing one leaves the
// other's text as it was. A missing stamp is left out, not written as 0.
void addBookEntries(const Json& book, std::vector<CatalogEntry>& entries) {
  for (const auto& [field, stamp] : {std::pair{"name", "nameAt"}, std::pair{"baseCurrency", "currencyAt"}}) {
    const auto value = book.find(field);
    if (value == book.end()) continue;
    Json part = Json::object();
    part[field] = *value;
    if (const auto at = book.find(stamp); at != book.end()) part[stamp] = *at;
    const std::string key = std::string("catalog/book/") + field;
    Json plain = entryHead(key);
    plain["book"] = std::move(part);
    entries.push_back({key, std::move(plain)});
  }
}

void addRowEntries(const std::string& section, const Json& rows, std::vector<CatalogEntry>& entries) {
  for (const Json& row : rows) {
    if (!row.is_object()) continue;
    const std::string id = rowIdOf(row);
    // Without an id there is nothing to tell the row's key from those of its neighbours, so the
    // row gets no entry.
    if (id.empty()) continue;
    // Encoding turns a slash inside an id into %2F, so the key keeps exactly three parts.
    const std::string key = "catalog/" + section + "/" + catalogEncodeId(id);
    Json plain = entryHead(key);
    // The single row stays inside an array under its section name, the same shape it has in the
    // full catalog.
    plain[section] = Json::array({orderedCatalogValue(row)});
    // Besides its own "records" row, a deletion entry carries five empty arrays, whichever kind of
    // thing was deleted.
    if (section == "records" && isDeletion(row)) {
      for (const std::string_view cleared : kClearedByDeletion) plain[std::string(cleared)] = Json::array();
    }
    entries.push_back({key, std::move(plain)});
  }
}

}  // namespace

// Arrays keep their order, since position carries meaning there; the objects inside them are
// sorted. Scalars are returned as they are.
Json orderedCatalogValue(const Json& value) {
  if (value.is_array()) {
    Json list = Json::array();
    for (const Json& item : value) list.push_back(orderedCatalogValue(item));
    return list;
  }
  if (!value.is_object()) return value;
  std::vector<const std::string*> keys;
  // These point at keys held inside value, which is not changed while they are in use.
  for (const auto& [key, item] : value.items()) keys.push_back(&key);
  std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return codeUnitLess(*a, *b); });
  Json ordered = Json::object();
  for (const std::string* key : keys) ordered[*key] = orderedCatalogValue(value.at(*key));
  return ordered;
}

std::string catalogEncodeId(std::string_view id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kKept = "-_.!~*'()";
  std::string encoded;
  for (const char c : id) {
    const auto byte = static_cast<unsigned char>(c);
    // The ranges are spelled out because isalnum depends on the locale, and keys must come out
    // alike on all devices.
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (alnum || kKept.find(c) != std::string_view::npos) {
      encoded.push_back(c);
    } else {
      encoded.push_back('%');
      // One byte gives one %XX, so a two-byte UTF-8 character such as C3 A9 becomes %C3%A9.
      encoded.push_back(kHex[byte >> 4]);
      encoded.push_back(kHex[byte & 0xf]);
    }
  }
  return encoded;
}

Json catalogSyncPlain(const CatalogBookFace& face, const CatalogTables& tables) {
  Json plain = Json::object();
  plain["kind"] = "catalog_put";
  if (face.book) {
    Json book = Json::object();
    book["name"] = face.book->name;
    // A time of 0 means unknown, so the field is omitted and not sent as a real but very old edit.
    if (face.nameAt > 0) book["nameAt"] = face.nameAt;
    book["baseCurrency"] = face.book->baseCurrency;
    if (face.currencyAt > 0) book["currencyAt"] = face.currencyAt;
    plain["book"] = std::move(book);
  }
  // Empty categories, accounts and records are left out, while the other tables are written even
  // as []. Either way an empty table yields no entries when the catalog is cut.
  if (!tables.categories.empty()) {
    Json categories = Json::array();
    for (const Category& category : tables.categories) categories.push_back(syncCategoryPlain(category));
    plain["categories"] = std::move(categories);
  }
  if (!tables.accounts.empty()) plain["accounts"] = recordsToJson(tables.accounts);
  Json members = Json::array();
  for (const Person& member : tables.members) {
    Json row = member.toJson();
    // A member's note is taken out here and so does not travel with the catalog.
    row.erase("note");
    members.push_back(std::move(row));
  }
  plain["members"] = std::move(members);
  plain["permGroups"] = recordsToJson(tables.groups);
  plain["merchants"] = recordsToJson(tables.merchants);
  plain["pipelines"] = recordsToJson(tables.pipelines);
  plain["features"] = tables.features.toJson();
  plain["fx"] = tables.fx.toJson();
  if (!tables.records.empty()) plain["records"] = recordsToJson(tables.records);
  return plain;
}

// No key set means all entries; an empty set means none.
std::vector<CatalogEntry> catalogSyncEntries(const Json& catalogPlain, const std::optional<std::set<std::string>>& keys) {
  std::vector<CatalogEntry> entries;
  if (!catalogPlain.is_object()) return entries;
  for (const auto& [key, value] : catalogPlain.items()) {
    // These two describe the plaintext itself; entryHead writes fresh ones for each entry.
    if (key == "kind" || key == "entryKey") continue;
    if (key == "book" && value.is_object()) {
      addBookEntries(value, entries);
    } else if (isRowSection(key) && value.is_array()) {
      addRowEntries(key, value, entries);
    } else {
      // A "book" that is not an object, or a row section that is not an array, also lands here and
      // is sent whole.
      const std::string entryKey = "catalog/" + key;
      Json plain = entryHead(entryKey);
      plain[key] = orderedCatalogValue(value);
      entries.push_back({entryKey, std::move(plain)});
    }
  }
  // Compared with finished keys, so the ids in the wanted set must already be encoded.
  if (keys) std::erase_if(entries, [&](const CatalogEntry& entry) { return !keys->contains(entry.key); });
  return entries;
}

std::optional<std::string> catalogBookNameFromJson(std::string_view plainText) {
  // With exceptions switched off, bad text parses to a discarded value, which the object check
  // then rejects.
  const Json parsed = Json::parse(plainText, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  const auto book = parsed.find("book");
  if (book == parsed.end() || !book->is_object()) return std::nullopt;
  const auto name = book->find("name");
  if (name == book->end() || name->is_null()) return std::nullopt;
  const std::string text = textForm(*name);
  const std::string_view trimmed = trimWhiteSpace(text);
  if (trimmed.empty()) return std::nullopt;
  // trimmed is a view into the local text, so it is copied before that goes away.
  return std::string(trimmed);
}

}  // namespace voma
