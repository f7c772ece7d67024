/*
 * Measures text with Qt's layout engine and searches for the longest start of a note that still
 * fits. The note is first tried whole; if it fails, a bisection tries shorter starts, each laid
 * out together with the ellipsis, label and arrow in their own fonts. The remaining functions let
 * QML settle typed names with a clamp of its choice.
 */
#include "widgets/prompt_rules.h"

#include <QTextLayout>
#include <limits>
#include <string>

#include "domain/names/book_name.h"
#include "domain/common/graphemes.h"

namespace voma {

int largestFitting(int count, const std::function<bool(int)>& fits) {
  int low = 0;
  int high = count;
  while (low < high) {
    // Rounded up so that every round shrinks the range: with low 0 and high 1, rounding down would
    // try 0 for ever. For count 5 with 3 fitting, it tries 3, then 4, and returns 3. Zero is never
    // tried, so 0 can also mean that nothing fits.
    const int middle = (low + high + 1) / 2;
    if (fits(middle)) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

bool fitsTwoLines(const std::vector<StyledPart>& parts, double width) {
  QString text;
  QList<QTextLayout::FormatRange> formats;
  for (const StyledPart& part : parts) {
    QTextLayout::FormatRange range;
    // Taken before the part is appended, so the range starts where the earlier parts end.
    range.start = static_cast<int>(text.size());
    range.length = static_cast<int>(part.text.size());
    range.format.setFont(part.font);
    formats << range;
    text += part.text;
  }
  QTextLayout layout(text, parts.empty() ? QFont() : parts.front().font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setFormats(formats);
  layout.beginLayout();
  int lines = 0;
  int laidOut = 0;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    ++lines;
    laidOut = line.textStart() + line.textLength();
    // A third line already settles the answer, so the rest of a long note is not laid out.
    if (lines > 2) break;
  }
  layout.endLayout();
  return lines <= 2 && laidOut >= text.size();
}

QVariantMap clampNote(const QString& note, const QFont& font, double width, const QString& label,
                      const QFont& labelFont, const QString& arrow, const QFont& arrowFont) {
  if (fitsTwoLines({{note, font}}, width)) return {{QStringLiteral("cut"), false}};
  const std::string utf8 = note.toStdString();
  // Cut by graphemes, so a character built of several code points is never split. The pieces are
  // views, hence the named string that outlives them.
  const std::vector<std::string_view> items = graphemes(utf8);
  auto head = [&](int n) {
    std::string kept;
    for (int i = 0; i < n; ++i) kept += items[static_cast<std::size_t>(i)];
    QString text = QString::fromStdString(kept);
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    return text;
  };
  auto fits = [&](int n) {
    return fitsTwoLines({{head(n) + QStringLiteral("…"), font}, {label, labelFont}, {arrow, arrowFont}}, width);
  };
  const int n = largestFitting(static_cast<int>(items.size()), fits);
  return {{QStringLiteral("cut"), true}, {QStringLiteral("head"), head(n)}};
}

QString PromptRules::settle(const QString& text, const QJSValue& clamp) {
  TextFieldState field{text.toStdString(), 0, 0};
  auto apply = [&clamp](std::string_view trimmed) {
    const QString given = QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
    // Without a callable clamp the text passes through unchanged.
    if (!clamp.isCallable()) return given.toStdString();
    return clamp.call({QJSValue(given)}).toString().toStdString();
  };
  return QString::fromStdString(settleClamped(field, apply));
}

QString PromptRules::clampBookName(const QString& text) {
  return QString::fromStdString(voma::clampBookName(text.toStdString()));
}

double PromptRules::pinnedWidth() { return std::numeric_limits<double>::max(); }

}  // namespace voma
