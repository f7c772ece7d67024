#include "domain/common/json_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "domain/common/json.h"

namespace voma {
namespace {

// Printable ASCII other than the quote and the backslash: written as it is.
bool needsNoEscape(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\';
  });
}

bool plainAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// dump()'s escape of one character of ASCII text, or none when it goes as it is.
std::optional<std::string_view> escapeOf(char c, char (&spelled)[7]) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default:
      if (static_cast<unsigned char>(c) >= 0x20) return std::nullopt;
      std::snprintf(spelled, sizeof spelled, "\\u%04x", static_cast<unsigned>(c));
      return std::string_view(spelled, 6);
  }
}

// ASCII text copied a run at a time between the characters that need escaping
// (the outbox's entries hold a tab between the book and the key).
void appendEscapedAscii(std::string& out, const std::string& text) {
  out += '"';
  char spelled[7];
  std::size_t runStart = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::optional<std::string_view> escape = escapeOf(text[at], spelled);
    if (!escape) continue;
    out.append(text, runStart, at - runStart);
    out += *escape;
    runStart = at + 1;
  }
  out.append(text, runStart, text.size() - runStart);
  out += '"';
}

}  // namespace

void appendJsonString(std::string& out, const std::string& text) {
  if (needsNoEscape(text)) {
    out += '"';
    out += text;
    out += '"';
  } else if (plainAscii(text)) {
    appendEscapedAscii(out, text);
  } else {
    out += Json(text).dump();  // checks the UTF-8 as dump() does
  }
}

namespace {

// The text's length, exact where no string needs escaping (integers counted at
// their longest): a large value's text is then made in one allocation instead
// of doubling its way up, each doubling copying all of it into fresh pages.
std::size_t textSize(const Json& value) {
  if (value.is_object()) {
    std::size_t size = 1 + std::max<std::size_t>(value.size(), 1);
    for (const auto& [key, item] : value.get_ref<const Json::object_t&>()) size += key.size() + 3 + textSize(item);
    return size;
  }
  if (value.is_array()) {
    std::size_t size = 1 + std::max<std::size_t>(value.size(), 1);
    for (const Json& item : value.get_ref<const Json::array_t&>()) size += textSize(item);
    return size;
  }
  if (value.is_string()) return value.get_ref<const std::string&>().size() + 2;
  return 24;
}

// Whether the value, or a value at most `depth` levels inside it, holds more
// than a record's few dozen members or items: a state, a batch, a page.
bool large(const Json& value, int depth) {
  constexpr std::size_t kRecordSize = 64;
  if (!value.is_structured()) return false;
  if (value.size() > kRecordSize) return true;
  if (depth == 0) return false;
  if (value.is_object()) {
    const auto& members = value.get_ref<const Json::object_t&>();
    return std::any_of(members.begin(), members.end(), [&](const auto& member) { return large(member.second, depth - 1); });
  }
  const auto& items = value.get_ref<const Json::array_t&>();
  return std::any_of(items.begin(), items.end(), [&](const Json& item) { return large(item, depth - 1); });
}

// Plain decimal digits, as dump() writes integers.
void appendInteger(std::string& out, const Json& value) {
  char digits[24];
  const auto written = value.is_number_unsigned()
                           ? std::to_chars(digits, digits + sizeof digits, value.get<std::uint64_t>())
                           : std::to_chars(digits, digits + sizeof digits, value.get<std::int64_t>());
  out.append(digits, written.ptr);
}

void appendValue(std::string& out, const Json& value) {
  if (value.is_object()) {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : value.get_ref<const Json::object_t&>()) {
      if (!first) out += ',';
      first = false;
      appendJsonString(out, key);
      out += ':';
      appendValue(out, item);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    bool first = true;
    for (const Json& item : value.get_ref<const Json::array_t&>()) {
      if (!first) out += ',';
      first = false;
      appendValue(out, item);
    }
    out += ']';
  } else if (value.is_string()) {
    appendJsonString(out, value.get_ref<const std::string&>());
  } else if (value.is_number_integer()) {
    appendInteger(out, value);
  } else if (value.is_boolean()) {
    out += value.get<bool>() ? "true" : "false";
  } else if (value.is_null()) {
    out += "null";
  } else {
    out += value.dump();
  }
}

}  // namespace

std::string compactJsonText(const Json& value) {
  std::string out;
  // A record's text mostly fits in 256: few regrowths, few stale copies left behind.
  out.reserve(large(value, 2) ? textSize(value) : 256);
  appendValue(out, value);
  return out;
}

}  // namespace voma
