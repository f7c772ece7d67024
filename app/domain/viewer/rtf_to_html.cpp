/*
 * Converts RTF to an HTML fragment in one forward pass. Characters gather in a run of one style,
 * runs are written with their tags into the current paragraph, and finished paragraphs move to the
 * output. Braces push and pop character styles, while alignment, indent and the open list belong
 * to the reader as a whole. Text must be flushed before the markup that follows it is added, or
 * the order breaks. The main loop stops with no result as soon as the buffers and the colour table
 * pass the budget.
 */
#include "domain/viewer/rtf_to_html.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "domain/viewer/viewer_text.h"

namespace voma {

namespace {

// Two styles that compare equal share a run, so any field added here also splits runs. The default
// of 24 is 12 points.
struct RtfStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  bool superscript = false;
  bool subscript = false;
  std::int64_t fontSize = 24;  // half-points
  std::int64_t colorIndex = 0;
  bool operator==(const RtfStyle&) const = default;
};

// The style of every open group. Groups that change nothing share one level, so
// deeply nested braces cost no memory per brace.
class RtfStyleStack {
 public:
  const RtfStyle& current() const { return levels_.back().style; }

  // Copies on write: if several open groups share the top level, one is taken off its count and
  // gets a level of its own. For "{\b x}" the count goes 1, 2 at the brace, then 1 with a new bold
  // level above it, which the closing brace removes. Call it only to change something, since it
  // may add a level.
  RtfStyle& changeCurrent() {
    if (levels_.back().repeats > 1) {
      --levels_.back().repeats;
      Level copy{levels_.back().style, 1};
      levels_.push_back(copy);
    }
    return levels_.back().style;
  }

  void push() { ++levels_.back().repeats; }

  // The outermost style is never popped.
  void pop() {
    // A surplus closing brace ends here, so levels_ is never empty and current() can rely on
    // back().
    if (levels_.size() == 1 && levels_.back().repeats == 1) return;
    if (--levels_.back().repeats == 0) levels_.pop_back();
  }

 private:
  struct Level {
    RtfStyle style;
    // How many open groups use this style; at least 1 for every level kept.
    std::size_t repeats;
  };
  std::vector<Level> levels_{Level{RtfStyle{}, 1}};
};

// The control words the converter acts on; every other word is ignored.
enum class RtfWord {
  skippedDestination, paragraph, line, tab, page, pard, plain, bold, italic, underline, strike, superscript,
  subscript, underlineNone, noSuperSub, fontSize, color, alignLeft, alignRight, alignCenter, justify, leftIndent,
  bullet, unicode, unicodeSkip, colorTable, emDash, enDash, leftQuote, rightQuote, leftDoubleQuote, rightDoubleQuote,
};

// Words match exactly and by case. A destination listed as skipped loses its whole group; one left
// out has its contents read as ordinary text.
const std::unordered_map<std::string_view, RtfWord>& rtfWords() {
  using W = RtfWord;
  static const std::unordered_map<std::string_view, RtfWord> words{
      {"fonttbl", W::skippedDestination}, {"stylesheet", W::skippedDestination}, {"info", W::skippedDestination},
      {"pict", W::skippedDestination}, {"object", W::skippedDestination}, {"header", W::skippedDestination},
      {"footer", W::skippedDestination}, {"footnote", W::skippedDestination}, {"annotation", W::skippedDestination},
      {"xmlnstbl", W::skippedDestination}, {"listtable", W::skippedDestination},
      {"listoverridetable", W::skippedDestination}, {"themedata", W::skippedDestination},
      {"colorschememapping", W::skippedDestination}, {"latentstyles", W::skippedDestination},
      {"datastore", W::skippedDestination}, {"generator", W::skippedDestination},
      {"par", W::paragraph}, {"sect", W::paragraph}, {"line", W::line}, {"tab", W::tab}, {"page", W::page},
      {"pard", W::pard}, {"plain", W::plain}, {"b", W::bold}, {"i", W::italic}, {"ul", W::underline},
      {"strike", W::strike}, {"super", W::superscript}, {"sub", W::subscript}, {"ulnone", W::underlineNone},
      {"nosupersub", W::noSuperSub}, {"fs", W::fontSize}, {"cf", W::color}, {"ql", W::alignLeft},
      {"qr", W::alignRight}, {"qc", W::alignCenter}, {"qj", W::justify}, {"li", W::leftIndent},
      {"bullet", W::bullet}, {"u", W::unicode}, {"uc", W::unicodeSkip}, {"colortbl", W::colorTable},
      {"emdash", W::emDash}, {"endash", W::enDash}, {"lquote", W::leftQuote}, {"rquote", W::rightQuote},
      {"ldblquote", W::leftDoubleQuote}, {"rdblquote", W::rightDoubleQuote},
  };
  return words;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::int64_t hexDigit(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendAscii(std::u16string& out, std::string_view text) {
  // Going through unsigned char keeps a negative char from being widened into a 0xFFxx unit.
  for (const char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
}

// Quotes are left alone because the result is placed between tags, never inside an attribute.
void appendEscaped(std::u16string& out, std::u16string_view text) {
  for (const char16_t unit : text) {
    if (unit == u'&') {
      out += u"&amp;";
    } else if (unit == u'<') {
      out += u"&lt;";
    } else if (unit == u'>') {
      out += u"&gt;";
    } else {
      out += unit;
    }
  }
}

class RtfReader {
 public:
  RtfReader(std::string_view text, std::size_t budget) : in_(text), budget_(budget) {}

  // Raw line ends in RTF are only layout and are dropped; paragraphs come from control words or an
  // escaped line end. Other bytes are emitted by value, which reads them as Latin-1.
  std::optional<std::string> convert() {
    while (pos_ < in_.size()) {
      if (overBudget()) return std::nullopt;
      const char c = in_[pos_];
      if (c == '\\') {
        readControl();
      } else if (c == '{') {
        ++pos_;
        flushRun();
        styles_.push();
      } else if (c == '}') {
        ++pos_;
        flushRun();
        styles_.pop();
      } else {
        ++pos_;
        if (c != '\r' && c != '\n') emit(static_cast<unsigned char>(c));
      }
    }
    // Text after the last paragraph mark is still pending here. It must be flushed before the list
    // is closed so that it lands inside it.
    flushParagraph();
    if (listOpen_) out_ += u"</ul>";
    // The closing flush adds markup after the loop's last check, so the budget is tested once
    // more.
    if (overBudget()) return std::nullopt;
    return utf8FromUtf16(out_);
  }

 private:
  // Checked after every step: one step adds at most a paragraph's markup, so
  // nothing grows far past the budget before the reader stops.
  bool overBudget() const { return out_.size() + paragraph_.size() + run_.size() + colorUnits_ > budget_; }

  const RtfStyle& style() const { return styles_.current(); }
  RtfStyle& changeStyle() { return styles_.changeCurrent(); }

  // Digits saturate at the int range, so no number in the text can overflow.
  std::int64_t readDigits() {
    std::int64_t value = 0;
    while (pos_ < in_.size() && isDigit(in_[pos_])) {
      // The cap is one above the int maximum so that -2147483648 can still be read; readParameter
      // trims the positive side. Further digits are consumed without changing the value, and value
      // * 10 stays well inside 64 bits.
      value = std::min<std::int64_t>(value * 10 + (in_[pos_] - '0'), std::numeric_limits<int>::max() + 1LL);
      ++pos_;
    }
    return value;
  }

  // None differs from zero: "\b" has no parameter and turns bold on, "\b0" turns it off. A minus
  // sign without digits is consumed and gives none.
  std::optional<std::int64_t> readParameter() {
    const bool negative = pos_ < in_.size() && in_[pos_] == '-';
    if (negative) ++pos_;
    if (pos_ >= in_.size() || !isDigit(in_[pos_])) return std::nullopt;
    const std::int64_t magnitude = readDigits();
    if (negative) return std::max<std::int64_t>(-magnitude, std::numeric_limits<int>::min());
    return std::min<std::int64_t>(magnitude, std::numeric_limits<int>::max());
  }

  std::string_view readLetters() {
    const std::size_t start = pos_;
    while (pos_ < in_.size() && isLetter(in_[pos_])) ++pos_;
    return in_.substr(start, pos_ - start);
  }

  void readControl() {
    ++pos_;
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    if (c == '\r' || c == '\n') {
      ++pos_;
      // A CR LF pair counts as one break. Two equal line ends do not pair up, and the second is
      // dropped by the main loop.
      if (pos_ < in_.size() && (in_[pos_] == '\r' || in_[pos_] == '\n') && in_[pos_] != c) ++pos_;
      flushParagraph();
    } else if (c == '{' || c == '}' || c == '\\') {
      ++pos_;
      emit(static_cast<unsigned char>(c));
    } else if (c == '\'') {
      readHexEscape();
    } else if (c == '*') {
      // The star marks a destination that readers may ignore, so the rest of its group is skipped
      // whatever word follows.
      ++pos_;
      skipGroup();
    } else {
      const std::string_view word = readLetters();
      const std::optional<std::int64_t> parameter = readParameter();
      // One space after a word is its delimiter and not text; a second space would be shown.
      if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
      applyWord(word, parameter);
    }
  }

  void readHexEscape() {
    // With fewer than two characters left only the apostrophe is passed, and what remains is read
    // as text.
    if (in_.size() - pos_ - 1 < 2) {
      ++pos_;
      return;
    }
    const std::int64_t high = hexDigit(in_[pos_ + 1]);
    const std::int64_t low = hexDigit(in_[pos_ + 2]);
    pos_ += 3;
    if (high < 0 || low < 0) return;
    // "\'e9" gives 14 * 16 + 9 = 233, which the table turns into é. A pair with a bad digit was
    // dropped above, after both characters were consumed.
    emit(codePage1252(static_cast<std::uint8_t>(high * 16 + low)));
  }

  // Leaves the position in front of the brace that closes the current group. An
  // escaped brace inside the skipped text is text, not a group.
  void skipGroup() {
    int depth = 0;
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == '\\') {
        // The escape and the character after it are stepped over together; the clamp covers a
        // backslash that ends the input.
        pos_ = std::min(pos_ + 2, in_.size());
        continue;
      }
      if (c == '}') {
        // The closing brace is left for convert(), which pops the style pushed when the group
        // opened. Consuming it here would leave the stack one level too deep.
        if (depth == 0) return;
        --depth;
      } else if (c == '{') {
        ++depth;
      }
      ++pos_;
    }
  }

  void applyWord(std::string_view name, std::optional<std::int64_t> parameter) {
    const auto found = rtfWords().find(name);
    if (found == rtfWords().end()) return;
    // A toggle word without a number, or with any number but 0, switches its property on.
    const bool on = !parameter || *parameter != 0;
    switch (found->second) {
      case RtfWord::skippedDestination: return skipGroup();
      case RtfWord::paragraph: return flushParagraph();
      case RtfWord::line:
        flushRun();
        paragraph_ += u"<br>";
        return;
      case RtfWord::tab:
        flushRun();
        paragraph_ += u"<span class=\"tab\"></span>";
        return;
      case RtfWord::page:
        flushParagraph();
        out_ += u"<hr class=\"page-break\">";
        return;
      case RtfWord::pard:
        // Resets paragraph settings only; character style stays until "\plain" or the end of the
        // group.
        alignment_ = u"left";
        indent_ = 0;
        return closeList();
      case RtfWord::plain: changeStyle() = RtfStyle{}; return;
      case RtfWord::bold: changeStyle().bold = on; return;
      case RtfWord::italic: changeStyle().italic = on; return;
      case RtfWord::underline: changeStyle().underline = on; return;
      case RtfWord::strike: changeStyle().strike = on; return;
      case RtfWord::superscript: changeStyle().superscript = on; return;
      case RtfWord::subscript: changeStyle().subscript = on; return;
      case RtfWord::underlineNone: changeStyle().underline = false; return;
      case RtfWord::noSuperSub: changeStyle().superscript = changeStyle().subscript = false; return;
      case RtfWord::fontSize: changeStyle().fontSize = parameter.value_or(24); return;
      case RtfWord::color: changeStyle().colorIndex = parameter.value_or(0); return;
      case RtfWord::alignLeft: alignment_ = u"left"; return;
      case RtfWord::alignRight: alignment_ = u"right"; return;
      case RtfWord::alignCenter: alignment_ = u"center"; return;
      case RtfWord::justify: alignment_ = u"justify"; return;
      case RtfWord::leftIndent: indent_ = parameter.value_or(0); return;
      case RtfWord::bullet: return openList();
      case RtfWord::unicode:
        if (!parameter) return;
        // Parameters are signed 16-bit in RTF, so larger units arrive negative: -10179 becomes
        // 55357, the surrogate 0xD83D.
        emit(*parameter < 0 ? *parameter + 65536 : *parameter);
        pendingSkip_ = unicodeSkip_;
        return;
      case RtfWord::unicodeSkip: unicodeSkip_ = parameter.value_or(1); return;
      case RtfWord::colorTable: return readColorTable();
      case RtfWord::emDash: return emit(0x2014);
      case RtfWord::enDash: return emit(0x2013);
      case RtfWord::leftQuote: return emit(0x2018);
      case RtfWord::rightQuote: return emit(0x2019);
      case RtfWord::leftDoubleQuote: return emit(0x201C);
      case RtfWord::rightDoubleQuote: return emit(0x201D);
    }
  }

  // Each semicolon ends an entry. "\colortbl;\red255\green0\blue0;" stores "#000000" as entry 0
  // and "#ff0000" as entry 1, the one "\cf1" picks. The closing brace is left for convert().
  void readColorTable() {
    std::int64_t red = 0;
    std::int64_t green = 0;
    std::int64_t blue = 0;
    // The whole table is a single step of the main loop, so it has to watch the budget itself.
    while (pos_ < in_.size() && in_[pos_] != '}' && !overBudget()) {
      const char c = in_[pos_];
      if (c == '\\') {
        ++pos_;
        const std::string_view word = readLetters();
        const std::int64_t value = std::min<std::int64_t>(readDigits(), std::numeric_limits<int>::max());
        if (word == "red") red = value;
        if (word == "green") green = value;
        if (word == "blue") blue = value;
      } else if (c == ';') {
        ++pos_;
        // Each value is at most 0x7fffffff, 8 hex digits, so "#", three values and the terminator
        // need 26 characters.
        char hex[32];
        std::snprintf(hex, sizeof hex, "#%02llx%02llx%02llx", static_cast<unsigned long long>(red),
                      static_cast<unsigned long long>(green), static_cast<unsigned long long>(blue));
        colors_.emplace_back();
        appendAscii(colors_.back(), hex);
        // An entry costs its text and its place in the table, whatever its length.
        colorUnits_ += colors_.back().size() + sizeof(std::u16string) / sizeof(char16_t);
        red = green = blue = 0;
      } else {
        ++pos_;
      }
    }
  }

  // All visible text passes through here, so substitutes are counted alike whether they are plain
  // bytes or hex escapes. The style is compared only when a character arrives, so style words with
  // no text between them leave no empty tags.
  void emit(std::int64_t codePoint) {
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    if (runStyle_ && *runStyle_ != style()) flushRun();
    runStyle_ = style();
    appendCodePoint(run_, codePoint);
  }

  // Writes the run into the paragraph straight away: escaped text inside its
  // style's tags and span, with no text made in between.
  void flushRun() {
    if (run_.empty()) {
      runStyle_.reset();
      return;
    }
    const RtfStyle style = runStyle_.value_or(RtfStyle{});
    // Tags open in this order and close in reverse, so bold italic text becomes
    // <strong><em>x</em></strong>.
    const std::pair<bool, std::u16string_view> tags[] = {
        {style.bold, u"strong"}, {style.italic, u"em"},       {style.underline, u"u"},
        {style.strike, u"s"},    {style.superscript, u"sup"}, {style.subscript, u"sub"}};
    const bool sized = style.fontSize != 24;
    // Index 0 stands for the default colour. Negative indexes and those past the table are ignored
    // as well, so the text keeps the page's colour.
    const bool colored = style.colorIndex > 0 && static_cast<std::uint64_t>(style.colorIndex) < colors_.size() &&
                         !colors_[style.colorIndex].empty();
    if (sized || colored) {
      paragraph_ += u"<span style=\"";
      if (sized) {
        char size[48];
        // Half-points become points: "\fs28" gives "font-size:14.0pt".
        std::snprintf(size, sizeof size, "font-size:%.1fpt", static_cast<double>(style.fontSize) / 2.0);
        appendAscii(paragraph_, size);
      }
      if (sized && colored) paragraph_ += u';';
      if (colored) paragraph_.append(u"color:").append(colors_[style.colorIndex]);
      paragraph_ += u"\">";
    }
    for (const auto& [set, tag] : tags) {
      if (set) paragraph_.append(u"<").append(tag).append(u">");
    }
    appendEscaped(paragraph_, run_);
    for (auto it = std::rbegin(tags); it != std::rend(tags); ++it) {
      if (it->first) paragraph_.append(u"</").append(it->second).append(u">");
    }
    if (sized || colored) paragraph_ += u"</span>";
    run_.clear();
    runStyle_.reset();
  }

  // Blank paragraphs are dropped, so repeated "\par" words add no empty elements. `text` is a view
  // into paragraph_, which is why the clearing comes after the append.
  void flushParagraph() {
    flushRun();
    const std::u16string_view text = trimSpace(paragraph_);
    if (text.empty()) {
      paragraph_.clear();
      return;
    }
    // List items carry no alignment or indent; those apply to plain paragraphs only.
    if (listOpen_) {
      out_.append(u"<li>").append(text).append(u"</li>");
    } else {
      out_ += u"<p";
      appendParagraphStyle();
      out_.append(u">").append(text).append(u"</p>");
    }
    paragraph_.clear();
  }

  void appendParagraphStyle() {
    const bool aligned = alignment_ != u"left";
    if (!aligned && indent_ <= 0) return;
    out_ += u" style=\"";
    if (aligned) out_.append(u"text-align:").append(alignment_);
    if (aligned && indent_ > 0) out_ += u';';
    // The indent is in twentieths of a point, 1440 to the inch, and the page counts 96 pixels to
    // the inch: "\li720" becomes 48px. Zero and negative indents are left out.
    if (indent_ > 0) {
      char margin[48];
      std::snprintf(margin, sizeof margin, "margin-left:%lldpx",
                    static_cast<long long>(std::round(static_cast<double>(indent_) / 1440.0 * 96.0)));
      appendAscii(out_, margin);
    }
    out_ += u"\"";
  }

  void openList() {
    if (listOpen_) return;
    // Flushed while listOpen_ is still false, so text before the bullet becomes a normal paragraph
    // ahead of the list. Further bullet words change nothing; paragraph ends separate the items.
    flushParagraph();
    out_ += u"<ul>";
    listOpen_ = true;
  }

  void closeList() {
    if (!listOpen_) return;
    // The reverse order of openList: the flag is still set, so the pending text becomes the last
    // item.
    flushParagraph();
    out_ += u"</ul>";
    listOpen_ = false;
  }

  std::string_view in_;
  std::size_t budget_;
  // The colour table's share of the budget, kept as a running sum so that overBudget() need not
  // walk the table.
  std::size_t colorUnits_ = 0;
  std::size_t pos_ = 0;
  RtfStyleStack styles_;
  std::vector<std::u16string> colors_;
  std::u16string out_;
  std::u16string paragraph_;
  // Views string literals only, so it cannot dangle. It is read when a paragraph is flushed, so
  // the last alignment word before the end governs the whole paragraph.
  std::u16string_view alignment_ = u"left";
  std::int64_t indent_ = 0;
  bool listOpen_ = false;
  std::int64_t pendingSkip_ = 0;
  std::int64_t unicodeSkip_ = 1;
  std::u16string run_;
  // The style at the run's first character, which may differ from the current one by the time the
  // run is flushed.
  std::optional<RtfStyle> runStyle_;
};

}  // namespace

// A reader serves one conversion, since its position and buffers are not reset. It only views
// `bytes`, which must live until the call returns.
std::optional<std::string> rtfToHtml(std::string_view bytes, std::size_t budget) { return RtfReader(bytes, budget).convert(); }

}  // namespace voma
