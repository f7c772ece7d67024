#include "domain/common/json_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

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

void appendString(std::string& out, const std::string& text) {
  if (!needsNoEscape(text)) {
    out += Json(text).dump();
    return;
  }
  out += '"';
  out += text;
  out += '"';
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
      appendString(out, key);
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
    appendString(out, value.get_ref<const std::string&>());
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
  out.reserve(256);  // a record's text mostly fits: few regrowths, few stale copies left behind
  appendValue(out, value);
  return out;
}

}  // namespace voma
