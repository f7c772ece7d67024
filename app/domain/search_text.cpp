/*
 * Matches search queries against text that may hold Chinese characters. A normalised query is
 * looked for as a substring of four forms of the text: lower-cased, without blanks, as pinyin and
 * as pinyin initials. The forms are kept in a cache per thread, while the readings of single
 * characters sit in one table shared under a lock. Ledger lines take another path: the query is
 * split into words, which are compared with the lower-cased line alone.
 */
#include "domain/search_text.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unordered_map>

#include "domain/graphemes.h"
#include "domain/text_fold.h"
#include "domain/white_space.h"

namespace voma {

namespace {

// Texts kept per thread before the cache starts over.
constexpr std::size_t kCachedTexts = 200'000;

void appendUtf8(std::string& out, char32_t c) {
  icu::UnicodeString(static_cast<UChar32>(c)).toUTF8String(out);
}

// Toneless pinyin: tone marks dropped, ü (with or without a tone) written as v.
std::string toneless(const icu::UnicodeString& latin) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return {};
  const icu::UnicodeString decomposed = nfd->normalize(latin, status);
  std::string out;
  for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
    const UChar32 c = decomposed.char32At(i);
    // Must come before the test for marks, since U+0308 is one itself and would be dropped.
    // Decomposed, ǜ is u, U+0308 and a grave accent, so lǜ gives lv, while lù gives lu.
    if (c == 0x0308 && !out.empty() && (out.back() == 'u' || out.back() == 'U')) {
      out.back() = 'v';
    } else if (u_charType(c) != U_NON_SPACING_MARK) {
      appendUtf8(out, static_cast<char32_t>(c));
    }
  }
  return out;
}

// The pinyin of one Chinese character, or nothing when it has none; shared by all
// threads, since the transliterator is costly to make.
class PinyinTable {
 public:
  std::string readingOf(char32_t c) {
    // Held through the transliteration too, because the lazily made transliterator and the map are
    // both shared.
    std::lock_guard lock(mutex_);
    const auto found = readings_.find(c);
    if (found != readings_.end()) return found->second;
    std::string reading;
    if (translit()) {
      icu::UnicodeString text(static_cast<UChar32>(c));
      translit_->transliterate(text);
      if (text != icu::UnicodeString(static_cast<UChar32>(c))) reading = lowerText(toneless(text));
      reading.erase(std::remove(reading.begin(), reading.end(), ' '), reading.end());
    }
    // Empty readings are stored as well, so such a character is not tried again. The caller gets a
    // copy, which stays valid after the lock is released.
    return readings_.emplace(c, std::move(reading)).first->second;
  }

 private:
  // The caller must hold mutex_. failed_ keeps a failed creation from being repeated for later
  // characters.
  bool translit() {
    if (!translit_ && !failed_) {
      UErrorCode status = U_ZERO_ERROR;
      translit_.reset(icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
      failed_ = U_FAILURE(status) || !translit_;
    }
    return translit_ != nullptr && !failed_;
  }

  std::mutex mutex_;
  std::unique_ptr<icu::Transliterator> translit_;
  bool failed_ = false;
  std::unordered_map<char32_t, std::string> readings_;
};

PinyinTable& pinyinTable() {
  static PinyinTable table;
  return table;
}

bool isHan(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  return uscript_getScript(static_cast<UChar32>(c), &status) == USCRIPT_HAN && U_SUCCESS(status);
}

SearchForms computeForms(std::string_view text) {
  SearchForms forms;
  forms.lower = lowerText(text);
  forms.lowerWithoutBlanks = forms.lower;
  std::erase(forms.lowerWithoutBlanks, ' ');
  std::string pinyin;
  std::string initials;
  bool anyHan = false;
  for (char32_t c : codePoints(text)) {
    // A character without a reading goes into both forms as it is: 中a gives the pinyin zhonga and
    // the initials za.
    const std::string reading = isHan(c) ? pinyinTable().readingOf(c) : std::string();
    if (reading.empty()) {
      appendUtf8(pinyin, c);
      appendUtf8(initials, c);
    } else {
      anyHan = true;
      pinyin += reading;
      initials += reading.front();
    }
  }
  // Without Chinese characters both forms equal the lower-cased text.
  forms.pinyin = anyHan ? lowerText(pinyin) : forms.lower;
  forms.initials = anyHan ? lowerText(initials) : forms.lower;
  return forms;
}

// With is_transparent here and std::equal_to<> in the map, a look-up takes a string_view without
// building a string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

std::vector<std::string> queryWords(std::string_view query) {
  const std::string lower = lowerText(trimWhiteSpace(query));
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = 0; i < lower.size();) {
    const std::size_t space = whiteSpaceLengthAt(lower, i);
    if (space > 0) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      i += space;
    } else {
      word += lower[i++];
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

// The reference points into this thread's cache. Adding other texts leaves it valid, but the clear
// at kCachedTexts entries does not, so use it before the next call.
const SearchForms& searchFormsOf(std::string_view text) {
  thread_local std::unordered_map<std::string, SearchForms, TextHash, std::equal_to<>> cache;
  const auto found = cache.find(text);
  if (found != cache.end()) return found->second;
  if (cache.size() >= kCachedTexts) cache.clear();
  return cache.emplace(std::string(text), computeForms(text)).first->second;
}

// Pinyin typed with gaps still matches: "Zhong Guo" becomes zhongguo. Other white space inside the
// query stays.
std::string normaliseSearchQuery(std::string_view query) {
  std::string q = lowerText(trimWhiteSpace(query));
  std::erase(q, ' ');
  return q;
}

bool matchesSearch(std::string_view text, std::string_view query) {
  return matchesNormalisedSearch(text, normaliseSearchQuery(query));
}

// q must already be normalised: the forms are lower-case, so a capital in q would find nothing. An
// empty q matches every text.
bool matchesNormalisedSearch(std::string_view text, const std::string& q) {
  if (q.empty()) return true;
  const SearchForms& forms = searchFormsOf(text);
  return contains(forms.lower, q) || contains(forms.lowerWithoutBlanks, q) || contains(forms.pinyin, q) ||
         contains(forms.initials, q);
}

// All words must occur in the same line, in any order: "tea may" matches "May, green tea", but not
// two lines holding one word each. A query without words matches even when lines is empty.
bool matchesLedgerLines(const std::vector<std::string>& lines, std::string_view query) {
  const std::vector<std::string> words = queryWords(query);
  if (words.empty()) return true;
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    const std::string lower = lowerText(line);
    return std::all_of(words.begin(), words.end(), [&](const std::string& word) { return contains(lower, word); });
  });
}

}  // namespace voma
