/*
 * Folds several drafts into one entry. Total lines are dropped, amounts in the first draft's
 * currency are added up, and each remaining draft becomes one line of the note. Category and
 * accounts survive only where the drafts agree on them, so the gaps are worked out last, from the
 * folded result.
 */
#include "domain/ai/ai_bundle.h"

#include <algorithm>
#include <cstdio>

#include "domain/common/text_fold.h"
#include "domain/common/white_space.h"
#include "domain/money/currencies.h"

namespace voma {
namespace {

// The whole trimmed note has to be the word: " Total " matches, "total wreck" does not.
bool isTotalLine(const AiDraft& draft) {
  const std::string note = lowerText(trimWhiteSpace(draft.note));
  return note == "合计" || note == "小计" || note == "总计" || note == "total" || note == "subtotal";
}

std::string amountText(std::int64_t units, const std::string& currency) {
  const std::int64_t perMajor = unitsPerMajor(currency);
  const std::int64_t whole = units / perMajor;
  const std::int64_t part = units % perMajor;
  if (part == 0) return std::to_string(whole);
  const bool negative = units < 0;
  char digits[32];
  const int decimals = currencyDecimals(currency);
  std::snprintf(digits, sizeof digits, "%0*lld", decimals, static_cast<long long>(negative ? -part : part));
  std::string fraction = digits;
  // Eight-decimal amounts lose their trailing zeros: 500000 units print as "00500000", are cut to
  // "005" and read 0.005. The part is not zero here, so a digit always remains.
  if (decimals == 8) fraction.erase(fraction.find_last_not_of('0') + 1);
  // Integer division drops the sign when the whole part is 0, so it is put back by hand: -50 at
  // 100 units per major gives "-0.50", while -150 already starts with "-1".
  return (negative && whole == 0 ? "-" : "") + std::to_string(whole) + "." + fraction;
}

std::string lineOf(const AiDraft& draft) {
  const std::string note(trimWhiteSpace(draft.note));
  const std::string amount = amountText(draft.amountCents, draft.currency);
  return note.empty() ? amount : note + " " + amount;
}

// Needs a non-empty list, since the first draft's value is what the others are compared with.
template <class Field>
std::optional<std::string> sharedOrNone(const std::vector<AiDraft>& drafts, Field field) {
  const auto& first = drafts.front().*field;
  const bool same = std::all_of(drafts.begin(), drafts.end(), [&](const AiDraft& d) { return d.*field == first; });
  return same ? first : std::nullopt;
}

bool present(const std::optional<std::string>& id) { return id && !id->empty(); }

std::vector<AiDraftGap> bundledGaps(const AiDraft& bundle, const AiDraft& first) {
  std::vector<AiDraftGap> gaps;
  // The permitted kinds are not known here, so this gap is carried over from the first draft,
  // whose kind the bundle keeps.
  if (std::find(first.gaps.begin(), first.gaps.end(), AiDraftGap::kind) != first.gaps.end()) {
    gaps.push_back(AiDraftGap::kind);
  }
  if (bundle.amountCents < 1) gaps.push_back(AiDraftGap::amount);
  if (bundle.kind != BookDocKind::reimburse && !present(bundle.accountId)) gaps.push_back(AiDraftGap::account);
  if (bundle.kind == BookDocKind::reimburse) gaps.push_back(AiDraftGap::payee);
  if (bundle.kind == BookDocKind::transfer || bundle.kind == BookDocKind::collect) {
    if (!present(bundle.toAccountId) || bundle.toAccountId == bundle.accountId) gaps.push_back(AiDraftGap::counterparty);
  }
  return gaps;
}

}  // namespace

AiDraft bundleFileDrafts(const std::vector<AiDraft>& all) {
  std::vector<AiDraft> drafts;
  std::copy_if(all.begin(), all.end(), std::back_inserter(drafts), [](const AiDraft& d) { return !isTotalLine(d); });
  // When each line is a total there is nothing else to record, so the totals themselves are used.
  if (drafts.empty()) drafts = all;
  if (drafts.size() == 1) return drafts.front();

  const AiDraft& first = drafts.front();
  // Starting from a copy keeps the first draft's id, kind, currency, time and file.
  AiDraft bundle = first;
  bundle.amountCents = 0;
  std::string note;
  bool beyond = false;
  for (const AiDraft& draft : drafts) {
    // Lines in another currency stay in the note but cannot be summed.
    if (!beyond && draft.currency == first.currency) bundle.amountCents += draft.amountCents;
    // A sum beyond the currency's range is no amount; adding stops there, so it never overflows.
    if (bundle.amountCents > maxUnitsFor(first.currency)) beyond = true;
    if (!note.empty()) note += "\n";
    note += lineOf(draft);
  }
  // Zero makes bundledGaps report the amount as missing, so this must come before the gaps are
  // computed.
  if (beyond) bundle.amountCents = 0;
  bundle.note = note;
  bundle.categoryId = sharedOrNone(drafts, &AiDraft::categoryId);
  bundle.accountId = sharedOrNone(drafts, &AiDraft::accountId);
  bundle.toAccountId = sharedOrNone(drafts, &AiDraft::toAccountId);
  bundle.gaps = bundledGaps(bundle, first);
  return bundle;
}

}  // namespace voma
