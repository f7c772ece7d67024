#pragma once
// How a search query finds a name or a transaction's lines. Chinese text is also
// found by its toneless pinyin, written in full ("zhangsan") or by initials ("zs").
#include <string>
#include <string_view>
#include <vector>

namespace voma {

// The forms a text is searched in, all lower case.
struct SearchForms {
  std::string lower;
  std::string lowerWithoutBlanks;
  std::string pinyin;    // each Chinese character as its pinyin, ü as v, no separator
  std::string initials;  // each Chinese character as the first letter of its pinyin
};

// Computed once per text and kept (per thread), so that every keystroke of a
// search over many entries only compares.
const SearchForms& searchFormsOf(std::string_view text);

// The query trimmed, lower-cased, without blanks; empty matches everything.
bool matchesSearch(std::string_view text, std::string_view query);
// The same in two steps, for a query run over many texts: prepare it once.
std::string normaliseSearchQuery(std::string_view query);
bool matchesNormalisedSearch(std::string_view text, const std::string& normalisedQuery);
// Every word of the query occurs in one single line.
bool matchesLedgerLines(const std::vector<std::string>& lines, std::string_view query);

// Prepares the pinyin readings of the Chinese characters of these texts, which
// every thread shares: run it on a worker before a list is searched the first
// time, so that the interface does not wait for the transliterator.
void preparePinyin(const std::vector<std::string>& texts);

// The parts of the two above, for a list that prepares its texts once (SearchList):
// all forms of a text joined into one string, and whether a normalised query is
// found in it; the lower-cased words of a query for matchesLedgerLines.
std::string searchHaystackOf(std::string_view text);
bool haystackMatches(std::string_view haystack, const std::string& normalisedQuery);
std::vector<std::string> ledgerQueryWords(std::string_view query);
bool loweredLinesHoldWords(const std::vector<std::string>& loweredLines, const std::vector<std::string>& words);

}  // namespace voma
