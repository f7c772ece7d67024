/*
 * Writes a JSON value as text in one recursive walk that appends to a single string. Reals pass
 * through canonicalReal, which settles sign, zero and non-finite values before shortestDigits
 * picks the digits and laidOut places the point. Strings and object keys share appendString. The
 * walk does not sort keys, so two values with the same members in a different order give different
 * texts.
 */
#include "domain/sync/canonical_json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "domain/common/json.h"

namespace voma {
namespace {

// Shortest round-trip digits of a finite, non-zero magnitude and the decimal
// exponent n such that the value is 0.d1d2… × 10^n.
struct Digits {
  // Holds no point and no trailing zeros: 1500 is "15" with pointAt 4.
  std::string digits;
  int pointAt = 0;
};

Digits shortestDigits(double magnitude) {
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  if (written.ec != std::errc()) throw std::runtime_error("real number not writable");
  const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t e = text.find('e');
  Digits result;
  for (char c : text.substr(0, e)) {
    if (c != '.') result.digits.push_back(c);
  }
  while (result.digits.size() > 1 && result.digits.back() == '0') result.digits.pop_back();
  int exponent = 0;
  const std::string_view tail = text.substr(e + 1);
  // from_chars reads a minus sign but not a plus, so without this "+03" would leave the exponent
  // at 0.
  const std::string_view number = tail.front() == '+' ? tail.substr(1) : tail;
  std::from_chars(number.data(), number.data() + number.size(), exponent);
  // Scientific form has one digit before the point and Digits has none, hence the shift by one.
  result.pointAt = exponent + 1;
  return result;
}

std::string laidOut(const Digits& d) {
  const int k = static_cast<int>(d.digits.size());
  const int n = d.pointAt;
  // Whole numbers: "15" with n = 4 becomes "1500.0".
  if (k <= n && n <= 21) return d.digits + std::string(static_cast<std::size_t>(n - k), '0') + ".0";
  // Here k > n, so digits remain after the point: "125" with n = 1 becomes "1.25".
  if (0 < n && n <= 21) return d.digits.substr(0, static_cast<std::size_t>(n)) + "." + d.digits.substr(static_cast<std::size_t>(n));
  // "152" with n = -4 becomes "0.0000152". The smallest n taken here is -5, as in 0.000001; 1e-7
  // has n = -6 and falls through to the exponent form.
  if (-6 < n && n <= 0) return "0." + std::string(static_cast<std::size_t>(-n), '0') + d.digits;
  const int exponent = n - 1;
  std::string text = d.digits.substr(0, 1);
  if (k > 1) text += "." + d.digits.substr(1);
  text += exponent < 0 ? "e-" : "e+";
  text += std::to_string(std::abs(exponent));
  return text;
}

// Bytes from 0x80 up are not escaped, so UTF-8 sequences pass through unchanged.
bool needsEscape(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }

void appendEscape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (byte) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default:
      out += "\\u00";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xf]);
  }
}

// Runs of characters that need no escape are copied whole.
void appendString(std::string& out, const std::string& text) {
  out.push_back('"');
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!needsEscape(byte)) continue;
    out.append(text, runStart, i - runStart);
    appendEscape(out, byte);
    runStart = i + 1;
  }
  out.append(text, runStart, std::string::npos);
  out.push_back('"');
}

}  // namespace

std::string canonicalReal(double value) {
  if (!std::isfinite(value)) return "null";
  // Negative zero compares equal to zero and is not below it, so its sign has to be read with
  // signbit.
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  const std::string text = laidOut(shortestDigits(std::fabs(value)));
  return value < 0 ? "-" + text : text;
}

void appendCanonicalJson(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: out += "null"; return;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    // Signed and unsigned integers are read at their own type, so values above the signed 64-bit
    // maximum keep their digits.
    case Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); return;
    case Json::value_t::number_float: out += canonicalReal(value.get<double>()); return;
    case Json::value_t::string: appendString(out, value.get_ref<const std::string&>()); return;
    case Json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const Json& item : value) {
        if (!first) out.push_back(',');
        first = false;
        appendCanonicalJson(out, item);
      }
      out.push_back(']');
      return;
    }
    case Json::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, item] : value.items()) {
        if (!first) out.push_back(',');
        first = false;
        appendString(out, key);
        out.push_back(':');
        appendCanonicalJson(out, item);
      }
      out.push_back('}');
      return;
    }
    // These have no JSON text. When the throw comes from a nested value, what was already appended
    // stays in the caller's string.
    case Json::value_t::binary:
    case Json::value_t::discarded: throw std::invalid_argument("not a JSON value of a record");
  }
}

std::string canonicalJson(const Json& value) {
  std::string out;
  appendCanonicalJson(out, value);
  return out;
}

}  // namespace voma
