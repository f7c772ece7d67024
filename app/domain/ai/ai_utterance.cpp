/*
 * Reads a date, a clock time, a kind of record and money amounts out of a typed Chinese sentence
 * with plain pattern matching. readAiUtterance drives the steps over a working copy of the text:
 * the date and then the clock are found and blanked out, so that what remains can be searched for
 * numbers. Crypto amounts are tried first, and ordinary money only when there are none. Both go
 * through aiYuanToCents, which turns decimal text into whole units of the currency or refuses it.
 * The order of the steps matters, because the money pattern accepts any bare number.
 */
#include "domain/ai/ai_utterance.h"

#include <QRegularExpression>
#include <QString>
#include <charconv>
#include <cmath>

#include "domain/common/white_space.h"
#include "domain/money/currencies.h"

namespace voma {
namespace {

using Re = QRegularExpression;

// The length is passed along because a string_view need not end in a zero byte.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The first occurrence of the matched text becomes one blank, so its digits are
// not read again as amounts.
void blankOut(QString& work, const QString& matched) {
  const qsizetype at = work.indexOf(matched);
  if (at >= 0) work.replace(at, matched.size(), QStringLiteral(" "));
}

// Keeps the date and clears seconds and microseconds, so a typed time falls on the exact minute.
LocalTime atClock(LocalTime day, int hour, int minute) {
  day.hour = hour;
  day.minute = minute;
  day.second = 0;
  day.microsecond = 0;
  return day;
}

// The calendar carries an overflowing month or day into the next month or year.
LocalTime normalized(const LocalTime& fields) { return Clock::toLocal(Clock::fromLocal(fields)); }

// An impossible day is carried over rather than refused: 2025-02-30 becomes 2 March 2025. The time
// of day is now's, until a typed clock replaces it.
LocalTime dayOf(int year, int month, int day, const LocalTime& now) {
  LocalTime fields;
  fields.year = year;
  fields.month = month;
  fields.day = day;
  return normalized(atClock(fields, now.hour, now.minute));
}

// The patterns capture at most four digits, so the conversion cannot overflow.
int number(const QString& digits) { return digits.toInt(); }

// Matches against the typed text but blanks the match in work. The first form that matches wins,
// and text with no date leaves work untouched.
std::optional<LocalTime> dateIn(const QString& typed, QString& work, TimePoint now) {
  static const Re kIso(QStringLiteral("(\\d{4})-(\\d{1,2})-(\\d{1,2})"));
  static const Re kChinese(QStringLiteral("(\\d{4})年(\\d{1,2})月(\\d{1,2})日"));
  static const Re kMonthDay(QStringLiteral("(\\d{1,2})月(\\d{1,2})日"));
  const LocalTime local = Clock::toLocal(now);
  // Full dates go before month and day, because "2024年3月5日" also contains "3月5日" and would
  // otherwise lose its year.
  for (const Re* pattern : {&kIso, &kChinese}) {
    if (const auto m = pattern->match(typed); m.hasMatch()) {
      blankOut(work, m.captured(0));
      return dayOf(number(m.captured(1)), number(m.captured(2)), number(m.captured(3)), local);
    }
  }
  if (const auto m = kMonthDay.match(typed); m.hasMatch()) {
    blankOut(work, m.captured(0));
    // Without a year, the current local one is taken.
    return dayOf(local.year, number(m.captured(1)), number(m.captured(2)), local);
  }
  const struct {
    const char* word;
    int daysBack;
  } words[] = {{"前天", 2}, {"昨天", 1}, {"今天", 0}};
  for (const auto& word : words) {
    const QString w = QString::fromUtf8(word.word);
    if (!work.contains(w)) continue;
    blankOut(work, w);
    const LocalTime day = Clock::toLocal(now - std::chrono::seconds(86'400LL * word.daysBack));
    // The hour and minute are set from now again, since stepping back in 86,400-second days across
    // a clock change would shift them.
    return atClock(day, local.hour, local.minute);
  }
  return std::nullopt;
}

// The hour a spoken day part gives a clock number, or none when they disagree
// ("下午15点" names no hour).
std::optional<int> hourOf(const QString& part, int h) {
  // A number without a day part is taken on the 24-hour clock, so "15点" gives 15.
  if (h < 0 || h > 23) return std::nullopt;
  if (part.isEmpty()) return h;
  if (part == QStringLiteral("凌晨")) return h == 12 ? 0 : h <= 5 ? std::optional(h) : std::nullopt;
  if (part == QStringLiteral("上午")) return h == 12 ? 12 : h <= 11 ? std::optional(h) : std::nullopt;
  // Around noon, 11 and 12 stand as said and smaller numbers move past midday: "中午1点" gives 13.
  if (part == QStringLiteral("中午")) {
    if (h == 12 || h == 11) return h;
    return h <= 10 ? std::optional(h + 12) : std::nullopt;
  }
  // Adds 12 except to 12 itself: "下午3点" gives 15 and "下午12点" stays 12.
  if (part == QStringLiteral("下午")) return h == 12 ? 12 : h <= 11 ? std::optional(h + 12) : std::nullopt;
  if (part == QStringLiteral("晚上")) return h == 12 ? 0 : h <= 11 ? std::optional(h + 12) : std::nullopt;
  return std::nullopt;
}

// The matched text travels with the time so that the caller can blank it out.
struct ClockFound {
  int hour = 0;
  int minute = 0;
  QString matched;
};

std::optional<ClockFound> clockIn(const QString& work) {
  // The lookarounds keep the pattern from taking a piece of a longer run of digits, as in
  // "12:345".
  static const Re kDigital(QStringLiteral("(?<!\\d)(\\d{1,2})[:：](\\d{2})(?!\\d)"));
  static const Re kSpoken(QStringLiteral("(上午|下午|晚上|凌晨|中午)?\\s*(\\d{1,2})\\s*点\\s*(半|(\\d{1,2})\\s*分?)?"));
  if (const auto m = kDigital.match(work); m.hasMatch()) {
    const int hour = number(m.captured(1));
    const int minute = number(m.captured(2));
    // An impossible time such as "25:10" is not accepted here, and the spoken form is tried next.
    if (hour <= 23 && minute <= 59) return ClockFound{hour, minute, m.captured(0)};
  }
  const auto m = kSpoken.match(work);
  if (!m.hasMatch()) return std::nullopt;
  const auto hour = hourOf(m.captured(1), number(m.captured(2)));
  int minute = 0;
  // Group 3 is everything after "点" and group 4 the digits within it: "3点半" gives minute 30,
  // "3点15分" gives 15 and a plain "3点" gives 0.
  if (m.captured(3).startsWith(QStringLiteral("半"))) {
    minute = 30;
  } else if (m.hasCaptured(4)) {
    minute = number(m.captured(4));
  }
  if (!hour || minute >= 60) return std::nullopt;
  return ClockFound{*hour, minute, m.captured(0)};
}

std::optional<BookDocKind> kindIn(const QString& typed) {
  static const Re kTransfer(QStringLiteral("转到|转账|转给|转入"));
  static const Re kIncome(QStringLiteral("收入|工资"));
  // Transfer is tested first, so a sentence with both "工资" and "转到" counts as a transfer.
  if (kTransfer.match(typed).hasMatch()) return BookDocKind::transfer;
  if (kIncome.match(typed).hasMatch()) return BookDocKind::income;
  return std::nullopt;
}

// Treats anything it doesn't know as ETH, which holds only while it is given symbols that kCrypto
// matched. A coin added to that pattern needs its own case here.
std::string cryptoCode(const QString& symbol) {
  const QString lower = symbol.toLower();
  if (lower == QStringLiteral("₿") || lower == QStringLiteral("btc") || lower == QStringLiteral("比特币")) return "BTC";
  return "ETH";
}

void readCrypto(const QString& work, AiUtterance& found) {
  static const Re kCrypto(
      QStringLiteral("(?:(₿|Ξ)\\s*(\\d+(?:[.,]\\d{1,8})?))|(?:(\\d+(?:[.,]\\d{1,8})?)\\s*(BTC|ETH|比特币|以太坊|以太币))"),
      Re::CaseInsensitiveOption);
  for (auto it = kCrypto.globalMatch(work); it.hasNext();) {
    const auto m = it.next();
    // Groups 1 and 2 are a sign and its number, groups 3 and 4 a number and its name; a match
    // fills one pair only.
    const bool symbolFirst = m.hasCaptured(1);
    const std::string code = cryptoCode(symbolFirst ? m.captured(1) : m.captured(4));
    // The first accepted coin fixes the currency: in "0.5 BTC 1 ETH" the ETH amount is left out,
    // as one currency must fit all the amounts.
    if (found.currency && *found.currency != code) continue;
    const QByteArray digits = (symbolFirst ? m.captured(2) : m.captured(3)).toUtf8();
    const auto units = aiYuanToCents(std::string_view(digits.constData(), digits.size()), code);
    // Zero and refused amounts are skipped before the currency is set, so they cannot fix it.
    if (!units || *units <= 0) continue;
    found.amounts.push_back(*units);
    found.currency = code;
  }
}

// The currency a fiat match names; the order matters, since "美元" holds "元".
std::string currencyOf(const QString& matched, std::string_view base) {
  // The marks in the table are in lower case, so "USD" and "usd" both match.
  const QString lower = matched.toLower();
  const struct {
    const char* mark;
    const char* code;
  } rules[] = {{"$", "USD"},  {"usd", "USD"}, {"美元", "USD"}, {"€", "EUR"},  {"eur", "EUR"},
               {"欧元", "EUR"}, {"₽", "RUB"},  {"rub", "RUB"},  {"卢布", "RUB"}, {"¥", "CNY"},
               {"￥", "CNY"},  {"cny", "CNY"}, {"元", "CNY"},   {"块", "CNY"},  {"人民币", "CNY"}};
  for (const auto& rule : rules) {
    if (lower.contains(QString::fromUtf8(rule.mark))) return rule.code;
  }
  return std::string(base);
}

void readFiat(const QString& work, std::string_view base, AiUtterance& found) {
  // Sign and unit are both optional, so the 35 in "午饭35" counts as an amount. This is why dates
  // and clocks must be blanked out beforehand.
  static const Re kFiat(
      QStringLiteral("(?:¥|￥|\\$|€|₽)?\\s*(\\d+(?:[.,]\\d{1,2})?)\\s*(元|块|人民币|美元|欧元|卢布|CNY|USD|EUR|RUB)?"),
      Re::CaseInsensitiveOption);
  for (auto it = kFiat.globalMatch(work); it.hasNext();) {
    const auto m = it.next();
    const QByteArray digits = m.captured(1).toUtf8();
    const auto units = aiYuanToCents(std::string_view(digits.constData(), digits.size()));
    if (!units || *units < 1) continue;
    // Only the first accepted number names the currency, falling back to the base when it has no
    // mark; later ones just add their amount.
    if (!found.currency) found.currency = currencyOf(m.captured(0), base);
    found.amounts.push_back(*units);
  }
}

std::optional<double> decimalValue(std::string_view text) {
  text = trimWhiteSpace(text);
  // from_chars does not accept a leading plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number, so "12a" is refused rather than read as 12.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::int64_t> aiYuanToCents(std::string_view text, std::optional<std::string_view> currency) {
  std::string dotted(text);
  for (char& c : dotted) {
    // A comma is read as the decimal point: "12,5" means 12.5.
    if (c == ',') c = '.';
  }
  const auto value = decimalValue(dotted);
  // from_chars also accepts "inf" and "nan", which must not reach the rounding below.
  if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
  const std::string code(currency.value_or(""));
  const double units = *value * static_cast<double>(unitsPerMajor(code));
  // Above the currency's largest amount there is no amount, never an overflowed integer.
  if (units > static_cast<double>(maxUnitsFor(code))) return std::nullopt;
  // Rounds because decimals are inexact in binary: at 100 units, 0.29 comes to just under 29, and
  // a plain cast would give 28.
  return static_cast<std::int64_t>(std::llround(units));
}

// In "3月5日 12:30 午饭35元" the date goes first, then the clock, and only 35 is left to be read as an
// amount.
AiUtterance readAiUtterance(std::string_view text, std::string_view baseCurrency, TimePoint now) {
  const QString typed = qs(text);
  QString work = typed;
  AiUtterance found;
  found.dateTime = dateIn(typed, work, now);
  if (const auto clock = clockIn(work)) {
    blankOut(work, clock->matched);
    // A clock without a date means today. A date without a clock keeps now's time, and hasClock
    // stays false to tell the two apart.
    const LocalTime day = found.dateTime.value_or(Clock::toLocal(now));
    found.dateTime = atClock(day, clock->hour, clock->minute);
    found.hasClock = true;
  }
  // Uses the typed text, since work has had pieces blanked out.
  found.kind = kindIn(typed);
  readCrypto(work, found);
  if (found.amounts.empty()) readFiat(work, baseCurrency, found);
  // Keeps the rule that a currency is never reported without an amount.
  if (found.amounts.empty()) found.currency.reset();
  return found;
}

}  // namespace voma
