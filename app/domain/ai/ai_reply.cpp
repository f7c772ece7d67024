/*
 * Turns the model's free-form reply into drafts. decodeAiItems finds the JSON in the text and
 * lists its objects; draftFrom then fills one draft from each, matching names against the book's
 * accounts and categories and settling kind, time, currency and amount. What cannot be settled is
 * not an error but a gap, computed by gapsOf once the other fields stand. acceptAiModel drives
 * this and lets a single amount stated by the user replace the model's.
 */
#include "domain/ai/ai_reply.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "domain/access/doc_route.h"
#include "domain/common/text_fold.h"
#include "domain/common/white_space.h"
#include "domain/money/currencies.h"

namespace voma {
namespace {

// Cuts away prose or code fences around the JSON. Whichever bracket opens first decides the shape:
// in `Here: {"items":[1]} done` the brace does, and the slice runs to the last closing brace. A
// list that never closes falls back to the object.
std::optional<std::string_view> jsonSlice(std::string_view text) {
  const auto openList = text.find('[');
  const auto openObject = text.find('{');
  if (openList != std::string_view::npos && (openObject == std::string_view::npos || openList < openObject)) {
    const auto close = text.rfind(']');
    if (close != std::string_view::npos && close > openList) return text.substr(openList, close - openList + 1);
  }
  if (openObject != std::string_view::npos) {
    const auto close = text.rfind('}');
    if (close != std::string_view::npos && close > openObject) return text.substr(openObject, close - openObject + 1);
  }
  return std::nullopt;
}

// Elements that are not objects are dropped, so positions in the result count objects only.
std::vector<Json> objectsOf(const Json& list) {
  std::vector<Json> objects;
  for (const Json& element : list) {
    if (element.is_object()) objects.push_back(element);
  }
  return objects;
}

// The pointer leads into the item and holds only while the item lives unchanged.
const Json* field(const Json& item, const char* key) {
  const auto found = item.find(key);
  return found == item.end() ? nullptr : &*found;
}

// A missing or null value reads as the empty text, a number as its JSON text.
std::string textOf(const Json& item, const char* key) {
  const Json* value = field(item, key);
  if (!value || value->is_null()) return {};
  return value->is_string() ? value->get<std::string>() : value->dump();
}

// A value that is neither text nor null counts as absent.
std::string optionalText(const Json& item, const char* key) {
  const Json* value = field(item, key);
  return value && value->is_string() ? std::string(trimWhiteSpace(value->get<std::string>())) : std::string();
}

std::string nameKey(std::string_view name) { return lowerText(trimWhiteSpace(name)); }

// Models sometimes write null as a quoted word. Names arrive here lowercased by nameKey, so "NULL"
// is caught too.
bool nameFinds(std::string_view wanted) { return !wanted.empty() && wanted != "null"; }

// Among accounts whose names differ only in case or outer blanks, the first one in the list wins.
const Account* accountNamed(const std::vector<Account>& accounts, std::string_view name) {
  const std::string wanted = nameKey(name);
  if (!nameFinds(wanted)) return nullptr;
  for (const Account& account : accounts) {
    if (nameKey(account.name) == wanted) return &account;
  }
  return nullptr;
}

const Account* accountWithId(const std::vector<Account>& accounts, const std::optional<std::string>& id) {
  if (!id || id->empty()) return nullptr;
  for (const Account& account : accounts) {
    if (account.id == *id) return &account;
  }
  return nullptr;
}

const Category* categoryNamed(const std::vector<Category>& categories, std::string_view name, BookDocKind kind) {
  const std::string wanted = nameKey(name);
  if (!nameFinds(wanted)) return nullptr;
  const TxType type = txTypeOfDoc(kind);
  for (const Category& category : categories) {
    if (category.isParent) continue;
    // A kind that records as a transfer puts no limit on the category's type.
    if (type != TxType::transfer && category.type != type) continue;
    if (nameKey(category.name) == wanted) return &category;
  }
  return nullptr;
}

const Category* categoryWithId(const std::vector<Category>& categories, const std::string& id) {
  if (id.empty()) return nullptr;
  for (const Category& category : categories) {
    if (!category.isParent && category.id == id) return &category;
  }
  return nullptr;
}

// Minor units from a real number, or 0 when it lies beyond the currency's range:
// an overflowed integer must never reach a draft.
std::int64_t unitsWithin(double value, const std::string& currency) {
  // Infinity, NaN and oversized values must be stopped before llround, whose result is unspecified
  // for them. The 0 returned shows up as an amount gap.
  if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(maxUnitsFor(currency))) return 0;
  return static_cast<std::int64_t>(std::llround(value));
}

std::int64_t amountOf(const Json& item, const std::string& currency) {
  const Json* cents = field(item, "amountCents");
  const Json* amount = field(item, "amount");
  const bool centsNumber = cents && cents->is_number();
  const bool amountNumber = amount && amount->is_number();
  const bool amountText = amount && amount->is_string();
  // For eight-decimal currencies the major-unit "amount" is preferred, as cents are too coarse.
  // Cents still work as a fallback: one is a hundredth of a coin, or 1,000,000 units, so
  // amountCents 5 gives 5,000,000.
  if (currencyDecimals(currency) == 8) {
    if (amountNumber) return unitsWithin(amount->get<double>() * 100'000'000.0, currency);
    if (amountText) return aiYuanToCents(amount->get<std::string>(), currency).value_or(0);
    if (centsNumber) return unitsWithin(cents->get<double>() * 1'000'000.0, currency);
    return 0;
  }
  if (centsNumber) return unitsWithin(cents->get<double>(), currency);
  // Rounding in unitsWithin matters here: 0.29 times 100 is slightly below 29 in binary and would
  // be cut to 28.
  if (amountNumber) return unitsWithin(amount->get<double>() * 100.0, currency);
  if (amountText) return aiYuanToCents(amount->get<std::string>()).value_or(0);
  return 0;
}

// The instant of calendar fields read as UTC; a month or day past its end carries over.
TimePoint utcInstant(const LocalTime& fields) {
  using namespace std::chrono;
  // Counting on from the first of the month lets fields overflow: 2024-02-31 is February 1 plus 30
  // days, which is March 2.
  const year_month first = year_month{year{fields.year}, month{1}} + months{fields.month - 1};
  const sys_days day = sys_days{first / 1} + days{fields.day - 1};
  return TimePoint{day + hours{fields.hour} + minutes{fields.minute} + seconds{fields.second}};
}

struct ModelWhen {
  LocalTime local;
  bool hasClock = false;
};

std::optional<ModelWhen> modelWhen(const Json& item) {
  const Json* value = field(item, "happenedAt");
  if (!value || !value->is_string()) return std::nullopt;
  const QString text = QString::fromStdString(std::string(trimWhiteSpace(value->get<std::string>())));
  if (text.isEmpty() || text == QStringLiteral("null")) return std::nullopt;
  // Groups 1 to 6 are the date and clock fields, 7 the whole zone, 8 its sign, 9 and 10 its hours
  // and minutes. Parts left out read as 0 through toInt. Anything else, such as "May 1", gives no
  // time at all.
  static const QRegularExpression kIso(QStringLiteral(
      "^(\\d{4})-?(\\d\\d)-?(\\d\\d)(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,]\\d+)?)?)?"
      "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
  const auto m = kIso.match(text);
  if (!m.hasMatch()) return std::nullopt;
  LocalTime fields;
  fields.year = m.captured(1).toInt();
  fields.month = m.captured(2).toInt();
  fields.day = m.captured(3).toInt();
  fields.hour = m.captured(4).toInt();
  fields.minute = m.captured(5).toInt();
  fields.second = m.captured(6).toInt();
  LocalTime local;
  if (m.hasCaptured(7)) {
    // A zoned time: the fields as UTC, less the offset, seen in local time.
    int offset = 0;
    if (m.hasCaptured(8)) {
      // For "09:30+08:00" the offset is 28,800 seconds, so the instant is 01:30 UTC before it is
      // shown in local time.
      offset = (m.captured(9).toInt() * 60 + m.captured(10).toInt()) * 60;
      if (m.captured(8) == QStringLiteral("-")) offset = -offset;
    }
    local = Clock::toLocal(utcInstant(fields) - std::chrono::seconds(offset));
  } else {
    local = Clock::toLocal(Clock::fromLocal(fields));
  }
  static const QRegularExpression kClock(QStringLiteral("[T ]\\d{1,2}:\\d{2}"));
  // A clock counts only if written with a colon and not midnight locally; "T00:00" is treated like
  // a bare date, so resolveWhen looks elsewhere for the time of day.
  if (kClock.match(text).hasMatch() && (local.hour != 0 || local.minute != 0)) return ModelWhen{local, true};
  local.hour = 0;
  local.minute = 0;
  return ModelWhen{local, false};
}

// Day and time of day are chosen separately, each from the user's words first, then the model,
// then now. If the user gave no date and the model says only 2024-05-01, a request made at 14:20
// yields 2024-05-01 14:20. Seconds are not carried over.
TimePoint resolveWhen(const Json& item, const AiParseRequest& request) {
  const auto model = modelWhen(item);
  const LocalTime now = Clock::toLocal(request.now);
  const LocalTime& day = request.utterance.dateTime ? *request.utterance.dateTime : model ? model->local : now;
  const LocalTime& clock = request.utterance.hasClock && request.utterance.dateTime ? *request.utterance.dateTime
                           : model && model->hasClock                                ? model->local
                                                                                     : now;
  LocalTime when;
  when.year = day.year;
  when.month = day.month;
  when.day = day.day;
  when.hour = clock.hour;
  when.minute = clock.minute;
  return Clock::fromLocal(when);
}

// A pin outranks the model, and the model outranks the kind heard in the user's words. The model's
// kind is kept even if the member may not record it; gapsOf then marks it.
BookDocKind kindOf(const Json& item, const AiParseRequest& request) {
  if (request.pinnedKind) return *request.pinnedKind;
  if (const auto named = aiKindFromName(textOf(item, "kind"))) return *named;
  if (request.utterance.kind) return *request.utterance.kind;
  const auto& kinds = request.kinds;
  if (!kinds.empty() && std::find(kinds.begin(), kinds.end(), BookDocKind::expense) == kinds.end()) return kinds.front();
  return BookDocKind::expense;
}

std::vector<AiDraftGap> gapsOf(const AiDraft& draft, const AiParseRequest& request) {
  std::vector<AiDraftGap> gaps;
  if (std::find(request.kinds.begin(), request.kinds.end(), draft.kind) == request.kinds.end()) {
    gaps.push_back(AiDraftGap::kind);
  }
  if (draft.amountCents < 1) gaps.push_back(AiDraftGap::amount);
  const Account* account = accountWithId(request.accounts, draft.accountId);
  // A reimbursement may go without an account, but an account that is set must match the draft's
  // decimals for any kind.
  if ((draft.kind != BookDocKind::reimburse && !account) || (account && aiDraftDecimalsMismatch(draft, account))) {
    gaps.push_back(AiDraftGap::account);
  }
  // A draft has no field for the payee, so a reimbursement always needs one added.
  if (draft.kind == BookDocKind::reimburse) gaps.push_back(AiDraftGap::payee);
  if (draft.kind == BookDocKind::transfer || draft.kind == BookDocKind::collect) {
    const Account* counter = accountWithId(request.accounts, draft.toAccountId);
    // With no source account known, any existing target will do for now; otherwise it must be a
    // different account in the same currency.
    const bool usable = counter && (!account || (counter->id != account->id && counter->currency == account->currency));
    if (!usable) gaps.push_back(AiDraftGap::counterparty);
  }
  return gaps;
}

std::optional<std::string> idOf(const Account* account) {
  return account ? std::optional(account->id) : std::nullopt;
}

// The order of steps matters: the kind steers the category search, the account may supply the
// currency, the currency decides how the amount is read, and the gaps judge the finished draft.
AiDraft draftFrom(const Json& item, std::size_t position, const AiParseRequest& request) {
  AiDraft draft;
  draft.id = request.requestId + "-" + std::to_string(position);
  draft.kind = kindOf(item, request);
  // A pinned id that is not among the accounts leaves the draft without one; the model's name is
  // not tried instead.
  const Account* account = request.pinnedAccountId ? accountWithId(request.accounts, request.pinnedAccountId)
                                                   : accountNamed(request.accounts, textOf(item, "accountName"));
  const Account* counter = accountNamed(request.accounts, textOf(item, "toAccountName"));
  const Category* category = request.pinnedCategoryId
                                 ? categoryWithId(request.categories, *request.pinnedCategoryId)
                                 : categoryNamed(request.categories, textOf(item, "categoryName"), draft.kind);
  draft.happenedAt = resolveWhen(item, request);
  std::string currency = optionalText(item, "currency");
  std::transform(currency.begin(), currency.end(), currency.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (currency.empty()) {
    currency = request.utterance.currency ? *request.utterance.currency
               : account                  ? account->currency
                                          : request.baseCurrency;
  }
  draft.currency = currency;
  draft.amountCents = amountOf(item, currency);
  draft.note = optionalText(item, "note");
  draft.categoryId = category ? std::optional(category->id) : std::nullopt;
  draft.accountId = idOf(account);
  draft.toAccountId = idOf(counter);
  draft.gaps = gapsOf(draft, request);
  return draft;
}

}  // namespace

// No result means the text held no readable JSON, while an empty list means it did but named no
// entries.
std::optional<std::vector<Json>> decodeAiItems(std::string_view text) {
  const auto slice = jsonSlice(text);
  if (!slice) return std::nullopt;
  const Json decoded = Json::parse(*slice, nullptr, false);
  if (decoded.is_discarded()) return std::nullopt;
  if (decoded.is_array()) return objectsOf(decoded);
  if (!decoded.is_object()) return std::nullopt;
  const Json* list = field(decoded, "items");
  // "drafts" is accepted in place of "items". If neither holds a list, the object itself is taken
  // as the single entry, as in {"kind":"expense"}.
  if (!list || list->is_null()) list = field(decoded, "drafts");
  if (list && list->is_array()) return objectsOf(*list);
  return std::vector<Json>{decoded};
}

std::optional<BookDocKind> aiKindFromName(std::string_view name) {
  const std::string key = nameKey(name);
  const struct {
    const char* name;
    BookDocKind kind;
  } names[] = {{"expense", BookDocKind::expense},     {"支出", BookDocKind::expense},
               {"income", BookDocKind::income},       {"收入", BookDocKind::income},
               {"transfer", BookDocKind::transfer},   {"转账", BookDocKind::transfer},
               {"reimburse", BookDocKind::reimburse}, {"报销", BookDocKind::reimburse},
               {"advance", BookDocKind::advance},     {"请款", BookDocKind::advance},
               {"预支", BookDocKind::advance},        {"collect", BookDocKind::collect},
               {"要账", BookDocKind::collect},        {"收款", BookDocKind::collect},
               {"payment", BookDocKind::payment},     {"付款", BookDocKind::payment}};
  for (const auto& entry : names) {
    if (key == entry.name) return entry.kind;
  }
  return std::nullopt;
}

// No account is no mismatch. The decimals are compared, not the currency codes, so two currencies
// of equal precision pass.
bool aiDraftDecimalsMismatch(const AiDraft& draft, const Account* account) {
  return account && currencyDecimals(draft.currency) != currencyDecimals(account->currency);
}

bool aiTestLooksValid(std::string_view text) {
  const auto items = decodeAiItems(text);
  return items && !items->empty();
}

// An unreadable reply gives an empty list rather than a failure.
std::vector<AiDraft> acceptAiModel(const AiParseRequest& request) {
  const std::vector<Json> items = decodeAiItems(request.replyText).value_or(std::vector<Json>{});
  std::vector<AiDraft> drafts;
  drafts.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) drafts.push_back(draftFrom(items[i], i, request));
  // One draft and one amount in the sentence: the user's own figure wins.
  const AiUtterance& said = request.utterance;
  if (drafts.size() == 1 && said.amounts.size() == 1) {
    AiDraft& draft = drafts.front();
    draft.amountCents = said.amounts.front();
    if (said.currency && currencyDecimals(*said.currency) == 8) draft.currency = *said.currency;
    // The gaps were computed for the model's figure and must be redone: an amount gap may now be
    // filled, and a changed currency may no longer suit the account.
    draft.gaps = gapsOf(draft, request);
  }
  return drafts;
}

}  // namespace voma
