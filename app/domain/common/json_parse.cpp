#include "domain/common/json_parse.h"

#include <simdjson.h>

#include <cstdint>
#include <string>

#include "domain/common/json.h"

namespace voma {
namespace {

// Written "-0", an integer the tree parser keeps signed where it keeps every
// other non-negative integer unsigned; simdjson reads both zeros alike. A number
// starts the text or follows '[', ',', ':' or white space, and none has a digit,
// '.' or an exponent after "-0" as that integer: ids such as "book-0ab1" or
// dates such as "2024-01-05" inside strings are no such number.
bool mayHoldMinusZero(std::string_view text) {
  for (std::size_t at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 2)) {
    if (at > 0 && std::string_view("[,: \t\r\n").find(text[at - 1]) == std::string_view::npos) continue;
    const std::size_t next = at + 2;
    if (next == text.size()) return true;
    const char c = text[next];
    if (c != '.' && c != 'e' && c != 'E' && (c < '0' || c > '9')) return true;
  }
  return false;
}

Json treeOf(simdjson::dom::element element) {
  using simdjson::dom::element_type;
  switch (element.type()) {
    case element_type::OBJECT: {
      Json object = Json::object();
      simdjson::dom::object fields;
      if (element.get(fields) != simdjson::SUCCESS) return object;
      // Room made first: the ordered object copies every member, with its whole
      // tree, each time it grows (its keys are constant, so a member cannot move).
      auto& members = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
      members.reserve(fields.size());
      // As the tree parser does: a repeated key keeps its place and takes the later value.
      for (const simdjson::dom::key_value_pair field : fields) {
        object[std::string(field.key)] = treeOf(field.value);
      }
      return object;
    }
    case element_type::ARRAY: {
      Json list = Json::array();
      simdjson::dom::array items;
      if (element.get(items) != simdjson::SUCCESS) return list;
      list.get_ref<Json::array_t&>().reserve(items.size());
      for (const simdjson::dom::element item : items) list.push_back(treeOf(item));
      return list;
    }
    case element_type::STRING:
      return Json(std::string(element.get_string().value_unsafe()));
    case element_type::INT64: {
      // The tree parser keeps a number without a minus sign unsigned.
      const std::int64_t value = element.get_int64().value_unsafe();
      if (value >= 0) return Json(static_cast<std::uint64_t>(value));
      return Json(value);
    }
    case element_type::UINT64:
      return Json(element.get_uint64().value_unsafe());
    case element_type::DOUBLE:
      return Json(element.get_double().value_unsafe());
    case element_type::BOOL:
      return Json(element.get_bool().value_unsafe());
    case element_type::NULL_VALUE:
      return Json(nullptr);
  }
  return Json(nullptr);
}

}  // namespace

// What simdjson refuses (a byte order mark, integers beyond 64 bits, very deep
// nesting, anything not JSON) the tree parser decides: it accepts a few such texts.
Json parseJsonText(std::string_view text) {
  // A record's parser is kept by its thread; one for a large reply is let go
  // with it, so that no thread holds on to a reply's worth of buffers.
  constexpr std::size_t kKeptParserText = 64 * 1024;
  thread_local simdjson::dom::parser kept;
  simdjson::dom::parser once;
  simdjson::dom::parser& parser = text.size() <= kKeptParserText ? kept : once;
  simdjson::dom::element root;
  if (mayHoldMinusZero(text) || parser.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS) {
    return Json::parse(text.begin(), text.end(), nullptr, false);
  }
  return treeOf(root);
}

}  // namespace voma
