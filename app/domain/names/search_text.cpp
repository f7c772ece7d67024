#include "domain/names/search_text.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>
#include <unordered_map>
#include <vector>

#include "domain/common/text_fold.h"
#include "domain/common/white_space.h"

namespace voma {

namespace {

// Texts kept per thread before the cache starts over.
constexpr std::size_t kCachedTexts = 200'000;

// Bytes between the forms of one text in the string a query is looked up in. 0xFF
// never occurs in UTF-8, and the forms are always well formed (case folding writes
// U+FFFD for broken bytes), so no match can span two forms.
constexpr char kFormSeparator = '\xFF';

void appendUtf8(std::string& out, UChar32 c) {
  char bytes[U8_MAX_LENGTH];
  int32_t length = 0;
  U8_APPEND_UNSAFE(bytes, length, c);
  out.append(bytes, static_cast<std::size_t>(length));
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
    if (c == 0x0308 && !out.empty() && (out.back() == 'u' || out.back() == 'U')) {
      out.back() = 'v';
    } else if (u_charType(c) != U_NON_SPACING_MARK) {
      appendUtf8(out, c);
    }
  }
  return out;
}

// The pinyin of one Chinese character, or nothing when it has none; shared by all
// threads, since the transliterator is costly to make.
class PinyinTable {
 public:
  // Readings are never removed, so the reference stays valid.
  const std::string& readingOf(UChar32 c) {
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
    return readings_.emplace(c, std::move(reading)).first->second;
  }

 private:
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
  std::unordered_map<UChar32, std::string> readings_;
};

// Never destroyed: a worker readying readings may still run while the process exits.
PinyinTable& pinyinTable() {
  static auto* table = new PinyinTable;
  return *table;
}

bool isHan(UChar32 c) {
  if (c < 0x80) return false;
  UErrorCode status = U_ZERO_ERROR;
  return uscript_getScript(c, &status) == USCRIPT_HAN && U_SUCCESS(status);
}

SearchForms computeForms(std::string_view text) {
  SearchForms forms;
  forms.lower = lowerText(text);
  forms.lowerWithoutBlanks = forms.lower;
  std::erase(forms.lowerWithoutBlanks, ' ');
  std::string pinyin;
  std::string initials;
  bool anyHan = false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  static const std::string kNoReading;
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(bytes, i, length, c);
    const std::string& reading = isHan(c) ? pinyinTable().readingOf(c) : kNoReading;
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

// The distinct forms of a text joined by the separator, so that one look-up answers
// a query.
std::string haystackOf(const SearchForms& forms) {
  const std::string* all[] = {&forms.lower, &forms.lowerWithoutBlanks, &forms.pinyin, &forms.initials};
  std::string haystack = forms.lower;
  for (std::size_t i = 1; i < std::size(all); ++i) {
    const bool seen = std::any_of(all, all + i, [&](const std::string* earlier) { return *earlier == *all[i]; });
    if (seen) continue;
    haystack += kFormSeparator;
    haystack += *all[i];
  }
  return haystack;
}

// The prepared texts this thread has seen. A list filtered on every keystroke asks
// for the same texts each time, mostly in the same order: what a match reads (the
// text and its joined forms, behind a small header) is packed into one buffer in
// the order the texts were first seen, so that such a pass reads memory in order,
// and the index beside it is a flat open-addressing table of positions in it.
class TextCache {
 public:
  // The position of the text's entry, prepared now when it is new.
  std::size_t find(std::string_view text) {
    // A pass over a list asks next for the text that followed the last one; while
    // texts come in another order that guess is not worth a trip to memory.
    if (inOrder_ && next_ < bytes_.size() && textAt(next_) == text) return advance(next_);
    const std::size_t position = lookUp(text);
    inOrder_ = position == next_;
    return advance(position);
  }

  std::string_view haystackAt(std::size_t position) const {
    const Header header = headerAt(position);
    return std::string_view(bytes_).substr(position + sizeof(Header) + header.textSize, header.haystackSize);
  }

  // Valid until the cache starts over.
  const SearchForms& formsAt(std::size_t position) const { return forms_[headerAt(position).index]; }

 private:
  struct Header {
    std::size_t textSize;
    std::size_t haystackSize;
    std::size_t index;  // in forms_
  };
  struct Slot {
    std::size_t hash = 0;
    std::size_t position = 0;  // plus one; 0 is a free slot
  };
  static constexpr std::size_t kFirstSlots = 1024;

  Header headerAt(std::size_t position) const {
    Header header{};
    std::memcpy(&header, bytes_.data() + position, sizeof header);
    return header;
  }

  std::string_view textAt(std::size_t position) const {
    return std::string_view(bytes_).substr(position + sizeof(Header), headerAt(position).textSize);
  }

  std::size_t advance(std::size_t position) {
    const Header header = headerAt(position);
    next_ = position + sizeof(Header) + header.textSize + header.haystackSize;
    return position;
  }

  std::size_t lookUp(std::string_view text) {
    const std::size_t hash = std::hash<std::string_view>{}(text);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (; slots_[i].position != 0; i = (i + 1) & mask) {
      if (slots_[i].hash == hash && textAt(slots_[i].position - 1) == text) return slots_[i].position - 1;
    }
    if (forms_.size() >= kCachedTexts) {
      clear();
      return lookUp(text);
    }
    const std::size_t position = add(text);
    slots_[i] = {hash, position + 1};
    if (forms_.size() * 2 > slots_.size()) grow();
    return position;
  }

  std::size_t add(std::string_view text) {
    const SearchForms& forms = forms_.emplace_back(computeForms(text));
    const std::string haystack = haystackOf(forms);
    const Header header{text.size(), haystack.size(), forms_.size() - 1};
    const std::size_t position = bytes_.size();
    bytes_.append(reinterpret_cast<const char*>(&header), sizeof header);
    bytes_ += text;
    bytes_ += haystack;
    return position;
  }

  void clear() {
    bytes_.clear();
    forms_.clear();
    next_ = 0;
    inOrder_ = false;
    slots_.assign(kFirstSlots, Slot{});
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.position == 0) continue;
      std::size_t i = slot.hash & mask;
      while (slots_[i].position != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::string bytes_;
  std::size_t next_ = 0;  // the position after the entry found last
  bool inOrder_ = false;  // whether the entry found last was the one after the one before
  std::deque<SearchForms> forms_;  // a deque, so references stay valid as it grows
  std::vector<Slot> slots_ = std::vector<Slot>(kFirstSlots);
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

TextCache& textCache() {
  thread_local TextCache cache;
  return cache;
}

}  // namespace

const SearchForms& searchFormsOf(std::string_view text) {
  TextCache& cache = textCache();
  return cache.formsAt(cache.find(text));
}

std::string normaliseSearchQuery(std::string_view query) {
  std::string q = lowerText(trimWhiteSpace(query));
  std::erase(q, ' ');
  return q;
}

bool matchesSearch(std::string_view text, std::string_view query) {
  return matchesNormalisedSearch(text, normaliseSearchQuery(query));
}

bool matchesNormalisedSearch(std::string_view text, const std::string& q) {
  if (q.empty()) return true;
  TextCache& cache = textCache();
  return haystackMatches(cache.haystackAt(cache.find(text)), q);
}

std::string searchHaystackOf(std::string_view text) { return haystackOf(computeForms(text)); }

bool haystackMatches(std::string_view haystack, const std::string& q) {
  if (q.empty()) return true;
  // No form holds the separator byte, so such a query matches nothing.
  if (q.find(kFormSeparator) != std::string::npos) return false;
  return haystack.find(q) != std::string_view::npos;
}

std::vector<std::string> ledgerQueryWords(std::string_view query) { return queryWords(query); }

bool matchesLedgerLines(const std::vector<std::string>& lines, std::string_view query) {
  const std::vector<std::string> words = queryWords(query);
  if (words.empty()) return true;
  std::vector<std::string> lowered;
  lowered.reserve(lines.size());
  for (const std::string& line : lines) lowered.push_back(lowerText(line));
  return loweredLinesHoldWords(lowered, words);
}

bool loweredLinesHoldWords(const std::vector<std::string>& loweredLines, const std::vector<std::string>& words) {
  if (words.empty()) return true;
  return std::any_of(loweredLines.begin(), loweredLines.end(), [&](const std::string& line) {
    return std::all_of(words.begin(), words.end(), [&](const std::string& word) { return contains(line, word); });
  });
}

void preparePinyin(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
      UChar32 c = 0;
      U8_NEXT_OR_FFFD(bytes, i, length, c);
      if (isHan(c)) pinyinTable().readingOf(c);
    }
  }
}

}  // namespace voma
