/*
 * Turns icon keys into glyph code points through one constant table, which both functions walk
 * from front to back: one to find a key's glyph, the other to list the keys.
 */
#include "theme/icon_keys.h"

#include <array>
#include <utility>

namespace voma {
namespace {

// The size is written out, so it has to change with the entries: one too many does not compile,
// and one too few leaves a pair with an empty key at the end. Keys may share a glyph, as office
// and salary do with 0xE0EF.
constexpr std::array<std::pair<std::string_view, char32_t>, 65> kGlyphs{{
    {"food", 0xE263},       {"transit", 0xE107},   {"shop", 0xE417},       {"home", 0xE2C3},
    {"daily", 0xE211},      {"phone", 0xE3B9},     {"clothes", 0xE671},    {"play", 0xE8C3},
    {"med", 0xE56F},        {"edu", 0xE62D},       {"social", 0xE583},     {"pet", 0xE649},
    {"travel", 0xE003},     {"other", 0xE1DB},     {"stock", 0xE391},      {"office", 0xE0EF},
    {"outsource", 0xE68F},  {"tax", 0xEE43},       {"venue", 0xE471},      {"entertain", 0xE1C3},
    {"factory", 0xE761},    {"salary", 0xE0EF},    {"bonus", 0xE67F},      {"side", 0xE587},
    {"invest", 0xE157},     {"interest", 0xEA05},  {"redpack", 0xE215},    {"refund", 0xE039},
    {"bank", 0xE0B5},       {"btc", 0xE619},       {"eth", 0xEADB},        {"stable", 0xE54D},
    {"gas", 0xE769},        {"defi", 0xE4AF},      {"coins", 0xE78F},      {"wallet", 0xE68B},
    {"alipay", 0xE3E7},     {"wechat", 0xE8D3},    {"card", 0xE1D3},       {"folder", 0xE25B},
    {"fund", 0xE15B},       {"stock-acc", 0xE157}, {"diamond", 0xE1ED},    {"globe", 0xE28F},
    {"storefront", 0xE471}, {"minus-circle", 0xE32D}, {"plus-circle", 0xE3D7}, {"user", 0xE4C3},
    {"smiley", 0xE437},     {"cat", 0xE749},       {"dog", 0xE74B},        {"bird", 0xE72D},
    {"fish", 0xE729},       {"paw", 0xE649},       {"flower", 0xE75F},     {"leaf", 0xE2DB},
    {"sun", 0xE473},        {"moon", 0xE58F},      {"star", 0xE46B},       {"heart", 0xE2A9},
    {"coffee", 0xE1C3},     {"music", 0xE33D},     {"planet", 0xE653},     {"robot", 0xE763},
    {"transfer", 0xE039},
}};

}  // namespace

// The match is exact and case-sensitive, and an unknown key gets the default glyph instead of an
// error.
char32_t vomaDuotone(std::string_view key) {
  for (const auto& [name, glyph] : kGlyphs) {
    if (name == key) return glyph;
  }
  return kDefaultDuotoneGlyph;
}

// Keys come in table order; the views point at string literals, so they stay valid after the
// vector is gone.
std::vector<std::string_view> duotoneKeys() {
  std::vector<std::string_view> keys;
  for (const auto& [name, glyph] : kGlyphs) keys.push_back(name);
  return keys;
}

}  // namespace voma
