/*
 * Converts the remembered choices of a new entry to and from JSON, inside one text that holds
 * every book under its id. Reading is strict about the entry's shape and gives nothing when a
 * required or typed field is wrong, while flags and unknown document names fall back to defaults.
 * Writing parses the whole stored text, swaps in one book's entry and serialises everything again,
 * so the other books survive as long as the text parses to an object.
 */
#include "domain/amounts/compose_last.h"

#include <algorithm>

#include "domain/common/json.h"

namespace voma {
namespace {

// A string or null; any other value fails the whole entry.
bool readId(const Json& entry, const char* key, std::optional<std::string>& out) {
  const auto it = entry.find(key);
  // An absent key and a null both succeed and leave out untouched, which in a fresh ComposeLast
  // means no id.
  if (it == entry.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

bool isTrue(const Json& entry, const char* key) {
  const auto it = entry.find(key);
  // A flag that is missing or not a boolean counts as false and does not fail the entry, unlike a
  // wrongly typed id.
  return it != entry.end() && it->is_boolean() && it->get<bool>();
}

template <class E, std::size_t N>
std::optional<E> byName(const std::string& name, const std::array<std::string_view, N>& names) {
  for (std::size_t i = 0; i < N; ++i) {
    // The position in names is cast straight to the enum, so the names must stand in enumerator
    // order, starting at value 0. Reordering either side alone would silently change what stored
    // names mean.
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

std::optional<BookDocKind> rememberedDoc(std::string_view name) {
  for (BookDocKind kind : kRememberedDocKinds) {
    if (bookDocKindName(kind) == name) return kind;
  }
  return std::nullopt;
}

bool isRemembered(std::optional<BookDocKind> kind) {
  return kind && std::find(kRememberedDocKinds.begin(), kRememberedDocKinds.end(), *kind) != kRememberedDocKinds.end();
}

template <class T>
Json nullable(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// The stored object, or an empty one when the text is absent or not a JSON object.
Json storedObject(std::string_view stored) {
  if (stored.empty()) return Json::object();
  // With exceptions switched off, malformed text yields a discarded value, which is not an object
  // and so ends as an empty one.
  Json decoded = Json::parse(stored, nullptr, false);
  return decoded.is_object() ? decoded : Json::object();
}

}  // namespace

std::optional<ComposeLast> ComposeLast::fromJson(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  ComposeLast last;
  const auto type = entry.find("type");
  // The type is the one field an entry cannot do without; a missing or unknown name rejects all of
  // it.
  if (type == entry.end() || !type->is_string()) return std::nullopt;
  const auto txType = byName<TxType>(type->get<std::string>(), kTxTypeNames);
  if (!txType) return std::nullopt;
  last.type = *txType;
  const auto doc = entry.find("doc");
  if (doc != entry.end() && !doc->is_null()) {
    if (!doc->is_string()) return std::nullopt;
    // A string that names no remembered kind leaves doc empty and the entry usable; only a value
    // that is not a string rejects it.
    last.doc = rememberedDoc(doc->get<std::string>());
  }
  last.shortcut = isTrue(entry, "shortcut");
  last.corp = isTrue(entry, "corp");
  const bool idsRead = readId(entry, "accountId", last.accountId) &&
                       readId(entry, "toAccountId", last.toAccountId) &&
                       readId(entry, "categoryId", last.categoryId) && readId(entry, "memberId", last.memberId);
  if (!idsRead) return std::nullopt;
  return last;
}

Json ComposeLast::toJson() const {
  Json entry = Json::object();
  entry["shortcut"] = shortcut;
  entry["type"] = txTypeName(type);
  // Kinds outside the remembered list are written as null, so such an entry does not compare equal
  // after a round trip.
  entry["doc"] = isRemembered(doc) ? Json(bookDocKindName(*doc)) : Json(nullptr);
  // The key is left out when it does not apply, and isTrue then reads it back as false.
  if (corp && doc == BookDocKind::payment) entry["corp"] = true;
  entry["accountId"] = nullable(accountId);
  entry["toAccountId"] = nullable(toAccountId);
  entry["categoryId"] = nullable(categoryId);
  entry["memberId"] = nullable(memberId);
  return entry;
}

std::optional<ComposeLast> readComposeLast(std::string_view stored, std::string_view bookId) {
  if (stored.empty()) return std::nullopt;
  const Json decoded = Json::parse(stored, nullptr, false);
  if (!decoded.is_object()) return std::nullopt;
  const auto entry = decoded.find(std::string(bookId));
  if (entry == decoded.end()) return std::nullopt;
  return ComposeLast::fromJson(*entry);
}

std::string writeComposeLast(std::string_view stored, std::string_view bookId, const ComposeLast& last) {
  Json all = storedObject(stored);
  all[std::string(bookId)] = last.toJson();
  // Invalid UTF-8 in an id is replaced in the output; the default handler would throw.
  return all.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace voma
