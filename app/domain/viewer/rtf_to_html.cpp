#include "domain/viewer/rtf_to_html.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "domain/viewer/viewer_text.h"

namespace voma {

namespace {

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

constexpr std::string_view kSkippedDestinations[] = {
    "fonttbl",   "stylesheet", "info",     "pict",      "object",   "header",
    "footer",    "footnote",   "annotation", "xmlnstbl", "listtable", "listoverridetable",
    "themedata", "colorschememapping", "latentstyles", "datastore", "generator"};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::int64_t hexDigit(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendAscii(std::u16string& out, std::string_view text) {
  for (const char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
}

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
  explicit RtfReader(std::string_view text) : in_(text) {}

  std::string convert() {
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == '\\') {
        readControl();
      } else if (c == '{') {
        ++pos_;
        flushRun();
        styles_.push_back(styles_.back());
      } else if (c == '}') {
        ++pos_;
        flushRun();
        if (styles_.size() > 1) styles_.pop_back();
      } else {
        ++pos_;
        if (c != '\r' && c != '\n') emit(static_cast<unsigned char>(c));
      }
    }
    flushParagraph();
    if (listOpen_) out_ += u"</ul>";
    return utf8FromUtf16(out_);
  }

 private:
  RtfStyle& style() { return styles_.back(); }

  // Digits saturate at the int range, so no number in the text can overflow.
  std::int64_t readDigits() {
    std::int64_t value = 0;
    while (pos_ < in_.size() && isDigit(in_[pos_])) {
      value = std::min<std::int64_t>(value * 10 + (in_[pos_] - '0'), std::numeric_limits<int>::max() + 1LL);
      ++pos_;
    }
    return value;
  }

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
      if (pos_ < in_.size() && (in_[pos_] == '\r' || in_[pos_] == '\n') && in_[pos_] != c) ++pos_;
      flushParagraph();
    } else if (c == '{' || c == '}' || c == '\\') {
      ++pos_;
      emit(static_cast<unsigned char>(c));
    } else if (c == '\'') {
      readHexEscape();
    } else if (c == '*') {
      ++pos_;
      skipGroup();
    } else {
      const std::string_view word = readLetters();
      const std::optional<std::int64_t> parameter = readParameter();
      if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
      applyWord(word, parameter);
    }
  }

  void readHexEscape() {
    if (in_.size() - pos_ - 1 < 2) {
      ++pos_;
      return;
    }
    const std::int64_t high = hexDigit(in_[pos_ + 1]);
    const std::int64_t low = hexDigit(in_[pos_ + 2]);
    pos_ += 3;
    if (high < 0 || low < 0) return;
    emit(codePage1252(static_cast<std::uint8_t>(high * 16 + low)));
  }

  // Leaves the position in front of the brace that closes the current group. An
  // escaped brace inside the skipped text is text, not a group.
  void skipGroup() {
    int depth = 0;
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == '\\') {
        pos_ = std::min(pos_ + 2, in_.size());
        continue;
      }
      if (c == '}') {
        if (depth == 0) return;
        --depth;
      } else if (c == '{') {
        ++depth;
      }
      ++pos_;
    }
  }

  void applyWord(std::string_view word, std::optional<std::int64_t> parameter) {
    const bool on = !parameter || *parameter != 0;
    for (const std::string_view skipped : kSkippedDestinations) {
      if (word == skipped) return skipGroup();
    }
    if (word == "par" || word == "sect") {
      flushParagraph();
    } else if (word == "line") {
      flushRun();
      paragraph_ += u"<br>";
    } else if (word == "tab") {
      flushRun();
      paragraph_ += u"<span class=\"tab\"></span>";
    } else if (word == "page") {
      flushParagraph();
      out_ += u"<hr class=\"page-break\">";
    } else if (word == "pard") {
      alignment_ = u"left";
      indent_ = 0;
      closeList();
    } else if (word == "plain") {
      style() = RtfStyle{};
    } else if (word == "b") {
      style().bold = on;
    } else if (word == "i") {
      style().italic = on;
    } else if (word == "ul") {
      style().underline = on;
    } else if (word == "strike") {
      style().strike = on;
    } else if (word == "super") {
      style().superscript = on;
    } else if (word == "sub") {
      style().subscript = on;
    } else if (word == "ulnone") {
      style().underline = false;
    } else if (word == "nosupersub") {
      style().superscript = style().subscript = false;
    } else if (word == "fs") {
      style().fontSize = parameter.value_or(24);
    } else if (word == "cf") {
      style().colorIndex = parameter.value_or(0);
    } else if (word == "ql" || word == "qr" || word == "qc" || word == "qj") {
      alignment_ = word == "ql" ? u"left" : word == "qr" ? u"right" : word == "qc" ? u"center" : u"justify";
    } else if (word == "li") {
      indent_ = parameter.value_or(0);
    } else if (word == "bullet") {
      openList();
    } else if (word == "u") {
      if (!parameter) return;
      emit(*parameter < 0 ? *parameter + 65536 : *parameter);
      pendingSkip_ = unicodeSkip_;
    } else if (word == "uc") {
      unicodeSkip_ = parameter.value_or(1);
    } else if (word == "colortbl") {
      readColorTable();
    } else {
      applyPunctuation(word);
    }
  }

  void applyPunctuation(std::string_view word) {
    if (word == "emdash") emit(0x2014);
    if (word == "endash") emit(0x2013);
    if (word == "lquote") emit(0x2018);
    if (word == "rquote") emit(0x2019);
    if (word == "ldblquote") emit(0x201C);
    if (word == "rdblquote") emit(0x201D);
  }

  void readColorTable() {
    std::int64_t red = 0;
    std::int64_t green = 0;
    std::int64_t blue = 0;
    while (pos_ < in_.size() && in_[pos_] != '}') {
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
        char hex[32];
        std::snprintf(hex, sizeof hex, "#%02llx%02llx%02llx", static_cast<unsigned long long>(red),
                      static_cast<unsigned long long>(green), static_cast<unsigned long long>(blue));
        colors_.emplace_back();
        appendAscii(colors_.back(), hex);
        red = green = blue = 0;
      } else {
        ++pos_;
      }
    }
  }

  void emit(std::int64_t codePoint) {
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    if (runStyle_ && *runStyle_ != style()) flushRun();
    runStyle_ = style();
    appendCodePoint(run_, codePoint);
  }

  void flushRun() {
    if (run_.empty()) {
      runStyle_.reset();
      return;
    }
    std::u16string text;
    appendEscaped(text, run_);
    run_.clear();
    wrapRun(runStyle_.value_or(RtfStyle{}), text);
    runStyle_.reset();
  }

  void wrapRun(const RtfStyle& style, std::u16string_view text) {
    const std::pair<bool, std::u16string_view> tags[] = {
        {style.bold, u"strong"},  {style.italic, u"em"},         {style.underline, u"u"},
        {style.strike, u"s"},     {style.superscript, u"sup"},   {style.subscript, u"sub"}};
    std::string declarations;
    if (style.fontSize != 24) {
      char size[48];
      std::snprintf(size, sizeof size, "font-size:%.1fpt", static_cast<double>(style.fontSize) / 2.0);
      declarations = size;
    }
    const bool colored = style.colorIndex > 0 && static_cast<std::uint64_t>(style.colorIndex) < colors_.size() &&
                         !colors_[style.colorIndex].empty();
    if (!declarations.empty() && colored) declarations += ';';
    if (colored) declarations += "color:" + utf8FromUtf16(colors_[style.colorIndex]);

    if (!declarations.empty()) {
      paragraph_ += u"<span style=\"";
      appendAscii(paragraph_, declarations);
      paragraph_ += u"\">";
    }
    for (const auto& [set, tag] : tags) {
      if (set) paragraph_.append(u"<").append(tag).append(u">");
    }
    paragraph_ += text;
    for (auto it = std::rbegin(tags); it != std::rend(tags); ++it) {
      if (it->first) paragraph_.append(u"</").append(it->second).append(u">");
    }
    if (!declarations.empty()) paragraph_ += u"</span>";
  }

  void flushParagraph() {
    flushRun();
    const std::u16string text(trimSpace(paragraph_));
    paragraph_.clear();
    if (text.empty()) return;
    if (listOpen_) {
      out_.append(u"<li>").append(text).append(u"</li>");
      return;
    }
    std::string declarations;
    if (alignment_ != u"left") declarations = "text-align:" + utf8FromUtf16(alignment_);
    if (indent_ > 0) {
      if (!declarations.empty()) declarations += ';';
      const auto pixels = static_cast<long long>(std::round(static_cast<double>(indent_) / 1440.0 * 96.0));
      declarations += "margin-left:" + std::to_string(pixels) + "px";
    }
    out_ += u"<p";
    if (!declarations.empty()) {
      out_ += u" style=\"";
      appendAscii(out_, declarations);
      out_ += u"\"";
    }
    out_.append(u">").append(text).append(u"</p>");
  }

  void openList() {
    if (listOpen_) return;
    flushParagraph();
    out_ += u"<ul>";
    listOpen_ = true;
  }

  void closeList() {
    if (!listOpen_) return;
    flushParagraph();
    out_ += u"</ul>";
    listOpen_ = false;
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  std::vector<RtfStyle> styles_{RtfStyle{}};
  std::vector<std::u16string> colors_;
  std::u16string out_;
  std::u16string paragraph_;
  std::u16string_view alignment_ = u"left";
  std::int64_t indent_ = 0;
  bool listOpen_ = false;
  std::int64_t pendingSkip_ = 0;
  std::int64_t unicodeSkip_ = 1;
  std::u16string run_;
  std::optional<RtfStyle> runStyle_;
};

}  // namespace

std::string rtfToHtml(std::string_view bytes) { return RtfReader(bytes).convert(); }

}  // namespace voma
