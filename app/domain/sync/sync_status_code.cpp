/*
 * Finds the class of an error word in steps, from the most exact to the loosest: a whole word in
 * the table, the "http_" prefix, then a network hint anywhere in the text.
 */
#include "domain/sync/sync_status_code.h"

#include <algorithm>
#include <array>
#include <utility>

namespace voma {
namespace {

struct WordClass {
  std::string_view word;
  std::string_view klass;
};

constexpr std::array kExactWords{
    WordClass{"partial", "partial"},        WordClass{"attachment_missing", "attachment_missing"},
    WordClass{"connect", "connect"},        WordClass{"tls_pin", "connect"},
    WordClass{"missing_server", "connect"}, WordClass{"timeout", "connect"},
    WordClass{"forbidden", "forbidden"},    WordClass{"unauthorized", "forbidden"},
    WordClass{"removed", "missing"},        WordClass{"not_found", "missing"},
    WordClass{"invalid_book", "missing"},   WordClass{"missing", "missing"},
    WordClass{"cover_read", "read"},        WordClass{"decrypt", "read"},
    WordClass{"read", "read"},              WordClass{"exists", "exists"},
};

// Kept in lower case because they are searched in lowered text.
constexpr std::array<std::string_view, 5> kNetworkHints{"timeout", "socket", "handshake", "connection", "network"};

}  // namespace

// The table is matched case by case, the hints are not: "Socket closed" gives "connect", while
// "Forbidden" finds no row and ends as "submit". The prefix is tested before the hints, so
// "http_timeout" is "submit" too.
std::string syncStatusCode(std::string_view word) {
  for (const auto& row : kExactWords) {
    if (row.word == word) return std::string(row.klass);
  }
  if (word.starts_with("http_")) return "submit";
  std::string lower(word);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c); });
  for (auto hint : kNetworkHints) {
    if (lower.find(hint) != std::string::npos) return "connect";
  }
  return "submit";
}

}  // namespace voma
