/*
 * Takes server addresses apart and applies the rules for accepting, labelling and classifying
 * them. parseUrl reads the scheme and authority and hands the rest to parseHostPort; the public
 * functions then test the resulting UrlParts, so a malformed address shows up as a missing value.
 * Host and scheme are lowered while parsing, which lets later comparisons be exact. Local hosts
 * are recognised from the text alone, by suffix or by numeric range, without a name lookup. The
 * pin functions work on certificate digests and do not use the parser.
 */
#include "domain/pairing/cloud_address.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

#include "domain/common/sha256.h"
#include "domain/common/white_space.h"

namespace voma {
namespace {

// An empty host means that the text had a scheme but no usable authority, so callers check for it
// separately from a failed parse.
struct UrlParts {
  std::string scheme;     // lower case
  bool hasUserInfo = false;
  std::string host;       // lower case; an IPv6 literal without its brackets
  // Remembers that brackets were removed, so that a label with a port can put them back.
  bool ipv6Literal = false;
  // Unset when the address names no port; the scheme's default is not filled in here.
  std::optional<int> port;
};

// The cast matters because the character functions are undefined for negative values, which bytes
// above 127 have where char is signed.
bool isAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return lower;
}

// A host name as a URL allows it: unreserved characters, sub-delimiters and
// percent escapes.
bool regNameOk(std::string_view host) {
  // The colon is left out on purpose of the split: an IPv6 address without brackets fails here. An
  // empty host passes, and it is up to the callers to refuse it.
  static constexpr std::string_view kAllowed = "-._~!$&'()*+,;=%";
  return std::all_of(host.begin(), host.end(), [](char c) {
    return isAlpha(c) || isDigit(c) || kAllowed.find(c) != std::string_view::npos;
  });
}

// The inside of "[...]": hexadecimal digits, ":" and "." with an optional zone.
bool ipLiteralOk(std::string_view literal) {
  // Checks the characters before the zone and not the grouping; parseIpv6 does that when the
  // numeric value is needed.
  const auto zone = literal.find('%');
  const std::string_view address = literal.substr(0, zone);
  if (address.empty()) return false;
  return std::all_of(address.begin(), address.end(),
                     [](char c) { return isHexDigit(c) || c == ':' || c == '.'; });
}

std::optional<int> parsePort(std::string_view digits) {
  // Five digits at most keep std::stoi within range; the limit of 65535 is tested afterwards.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), isDigit)) return std::nullopt;
  const int port = std::stoi(std::string(digits));
  if (port > 65535) return std::nullopt;
  return port;
}

// Splits "host[:port]" or "[v6][:port]"; nothing when malformed.
std::optional<UrlParts> parseHostPort(std::string_view hostPort, UrlParts parts) {
  std::string_view portText;
  bool hasPort = false;
  if (!hostPort.empty() && hostPort.front() == '[') {
    const auto close = hostPort.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For "[::1]:8443" the bracket closes at index 4, so the literal is the three characters "::1"
    // and the rest is ":8443".
    const std::string_view literal = hostPort.substr(1, close - 1);
    if (!ipLiteralOk(literal)) return std::nullopt;
    parts.host = lowerAscii(literal);
    parts.ipv6Literal = true;
    const std::string_view rest = hostPort.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      hasPort = true;
      portText = rest.substr(1);
    }
  } else {
    // Splits at the last colon. "::1" without brackets gives the host ":", which regNameOk
    // refuses.
    const auto colon = hostPort.rfind(':');
    const std::string_view host = hostPort.substr(0, colon);
    if (!regNameOk(host)) return std::nullopt;
    parts.host = lowerAscii(host);
    if (colon != std::string_view::npos) {
      hasPort = true;
      portText = hostPort.substr(colon + 1);
    }
  }
  // "host:" with nothing after the colon names the default port.
  if (hasPort && !portText.empty()) {
    parts.port = parsePort(portText);
    // A port that is written but unreadable spoils the whole address instead of being ignored.
    if (!parts.port) return std::nullopt;
  }
  return parts;
}

// Reads the scheme and the authority of a URL; the path, query and fragment are
// not needed by any rule here and are not checked.
std::optional<UrlParts> parseUrl(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !isAlpha(text.front())) return std::nullopt;
  const std::string_view scheme = text.substr(0, colon);
  const bool schemeOk = std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
  });
  if (!schemeOk) return std::nullopt;
  UrlParts parts;
  parts.scheme = lowerAscii(scheme);
  std::string_view rest = text.substr(colon + 1);
  // "nas.local:8443" ends here: "nas.local" is a valid scheme by its characters and "8443" does
  // not start with "//", so the host stays empty.
  if (rest.substr(0, 2) != "//") return parts;  // no authority, so no host
  rest.remove_prefix(2);
  // Cut before looking for "@", so that one in the path or query is not taken for user info.
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  std::string_view hostPort = authority;
  // The last "@" separates user info from host, so earlier ones belong to the user info.
  const auto at = authority.rfind('@');
  if (at != std::string_view::npos) {
    parts.hasUserInfo = true;
    hostPort = authority.substr(at + 1);
  }
  return parseHostPort(hostPort, std::move(parts));
}

int defaultPort(std::string_view scheme) {
  if (scheme == "https") return 443;
  if (scheme == "http") return 80;
  // No parsed port can be -1, so for other schemes a written port counts as not the default.
  return -1;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  // The length test comes first because the subtraction is unsigned and would wrap for a shorter
  // text.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Yields at least one part: an empty text gives one empty part, and neighbouring separators give
// empty parts between them, which the number parsers refuse. The views point into the text passed
// in.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Exactly four dotted parts of one to three digits, each 0..255.
std::optional<std::array<int, 4>> parseIpv4(std::string_view host) {
  const auto parts = split(host, '.');
  if (parts.size() != 4) return std::nullopt;
  std::array<int, 4> octets{};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string_view part = parts[i];
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), isDigit)) {
      return std::nullopt;
    }
    // Read as decimal even with leading zeros, so "010" is 10.
    octets[i] = std::stoi(std::string(part));
    if (octets[i] > 255) return std::nullopt;
  }
  return octets;
}

bool ipv4Lan(std::string_view host) {
  const auto ip = parseIpv4(host);
  if (!ip) return false;
  const auto [a, b, c, d] = *ip;
  (void)c;
  (void)d;
  return a == 10 || a == 127 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) ||
         (a == 192 && b == 168);
}

// Groups of one to four hexadecimal digits separated by ":"; an empty text has none.
std::optional<std::vector<int>> v6Groups(std::string_view text) {
  std::vector<int> groups;
  // Needed for "::" at either end, where one half is empty; split would return one empty group and
  // the address would be refused.
  if (text.empty()) return groups;
  for (std::string_view group : split(text, ':')) {
    if (group.empty() || group.size() > 4 || !std::all_of(group.begin(), group.end(), isHexDigit)) {
      return std::nullopt;
    }
    groups.push_back(std::stoi(std::string(group), nullptr, 16));
  }
  return groups;
}

// The eight 16-bit groups of an IPv6 text without embedded IPv4 forms.
std::optional<std::vector<int>> parseIpv6(std::string_view host) {
  host = host.substr(0, host.find('%'));
  if (host.find('.') != std::string_view::npos) return std::nullopt;
  const auto gap = host.find("::");
  if (gap == std::string_view::npos) {
    auto groups = v6Groups(host);
    if (!groups || groups->size() != 8) return std::nullopt;
    return groups;
  }
  // Searching from one character after the gap also catches ":::", where two pairs overlap.
  if (host.find("::", gap + 1) != std::string_view::npos) return std::nullopt;
  auto head = v6Groups(host.substr(0, gap));
  const auto tail = v6Groups(host.substr(gap + 2));
  // At most seven written groups, so "::" stands for at least one group of zeros.
  if (!head || !tail || head->size() + tail->size() > 7) return std::nullopt;
  // For "fe80::1" the head grows from one group to seven by adding six zeros, and the tail's
  // single group makes eight.
  head->resize(8 - tail->size(), 0);
  head->insert(head->end(), tail->begin(), tail->end());
  return head;
}

bool ipv6Lan(std::string_view host) {
  const auto groups = parseIpv6(host);
  if (!groups) return false;
  const std::vector<int> loopback{0, 0, 0, 0, 0, 0, 0, 1};
  const int first = groups->front();
  // The first group is enough for the two ranges: fe80 to febf is link-local, and fc00 to fdff is
  // unique local.
  return *groups == loopback || (first >= 0xfe80 && first <= 0xfebf) || (first >= 0xfc00 && first <= 0xfdff);
}

}  // namespace

std::string normalizeCloudUrl(std::string_view address) {
  std::string_view text = trimWhiteSpace(address);
  while (text.size() > 8 && text.back() == '/') text.remove_suffix(1);
  return std::string(text);
}

bool cloudAddressOk(std::string_view address) {
  // Tested on the whole text because parseUrl does not look at the path, query or fragment.
  if (containsWhiteSpace(address)) return false;
  const auto url = parseUrl(address);
  return url && url->scheme == "https" && !url->host.empty() && !url->hasUserInfo;
}

std::string cloudHostLabel(std::string_view address) {
  const auto url = parseUrl(address);
  if (!url || url->host.empty()) return std::string(address);
  if (!url->port || *url->port == defaultPort(url->scheme)) return url->host;
  // The brackets keep the port apart from the address: "[::1]:8443".
  const std::string host = url->ipv6Literal ? "[" + url->host + "]" : url->host;
  return host + ":" + std::to_string(*url->port);
}

std::string cloudLine(std::string_view text) {
  std::string line;
  bool inBreak = false;
  for (char c : text) {
    const bool lineBreak = c == '\r' || c == '\n';
    // Adds the blank at the first character of a run, so "a\r\n\nb" becomes "a b".
    if (lineBreak && !inBreak) line += ' ';
    if (!lineBreak) line += c;
    inBreak = lineBreak;
  }
  return std::string(trimWhiteSpace(line));
}

bool cloudHostIsLan(std::string_view address) {
  const auto url = parseUrl(address);
  if (!url || url->host.empty()) return false;
  const std::string& host = url->host;
  // The leading dot is part of the suffix, so a name such as "mylocal" does not match. The host is
  // already in lower case.
  if (endsWith(host, ".local") || endsWith(host, ".home.arpa")) return true;
  return ipv4Lan(host) || ipv6Lan(host);
}

// The digest covers the whole certificate, so a reissued one needs a new pin even if its key stays
// the same.
bool cloudCertPinOk(std::string_view certificateDer, std::string_view pin) {
  constexpr std::string_view kPrefix = "sha256:";
  if (pin.substr(0, kPrefix.size()) == kPrefix) pin.remove_prefix(kPrefix.size());
  if (pin.empty()) return false;
  return lowerAscii(pin) == sha256Hex(certificateDer);
}

std::string normalizeCloudPin(std::string_view pin) {
  std::string lowered = lowerAscii(pin);
  constexpr std::string_view kPrefix = "sha256:";
  // Tested after lowering, so "SHA256:AB" also loses its prefix and becomes "ab".
  if (lowered.starts_with(kPrefix)) lowered.erase(0, kPrefix.size());
  return lowered;
}

}  // namespace voma
