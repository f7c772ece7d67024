// The line under the entry sheet's title: the book's visible worth once the
// entry is saved, and the change the entry makes to it.
#include "domain/amounts/amount_text.h"
#include "domain/common/white_space.h"
#include "domain/money/fx.h"
#include "features/compose/compose_sheet.h"
#include "features/compose/saved_notice.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"

namespace voma {
namespace {

// "1,234.05" for a magnitude in the base currency: whole units, and two decimals
// only when they are not zero.
QString worthAmount(std::int64_t units, const std::string& currency) {
  // The sign is dropped because the callers write their own: worthLine puts "-" before a negative
  // worth, worthChange puts "+" or "-".
  const std::int64_t magnitude = units < 0 ? -units : units;
  return QString::fromStdString(groupAmountText(noticeAmount(magnitude, currency).toStdString()));
}

}  // namespace

const AssetPreview& ComposeSheet::preparedPreview() const {
  const AppState& s = *state_;
  // The build walks the book's accounts and transactions, so the result is kept and reused until
  // the book or the edited entry differs. The quote function holds copies of fx and base and does
  // not depend on these locals.
  if (preview_.needsBuild(s.currentBookId, editId_)) {
    const BookFx fx = s.fxOf(s.currentBookId);
    const std::string base = s.book().baseCurrency;
    preview_.build(s.currentBookId, s.accountsOf(s.currentBookId), s.transactions, editId_, base,
                   [fx, base](const std::string& code) { return fxQuote(code, base, fx); });
  }
  return preview_;
}

// The form as the preview sees it; none while it changes nothing.
std::optional<AssetDraft> ComposeSheet::assetDraft() const {
  if (saving_ || showShortcuts_ || docKind_ || !accountId_) return std::nullopt;
  if (trimWhiteSpace(amounts_.amountExpr()).empty()) return std::nullopt;
  AssetDraft draft;
  draft.type = type_;
  draft.amountUnits = amounts_.cents();
  draft.fromId = *accountId_;
  if (type_ == TxType::transfer) {
    draft.toId = toAccountId_;
    draft.incomingUnits = amounts_.incomingUnits();
    // Fees count for a new transfer only, as in commitNow, where the edit branch passes none on.
    draft.newTransferFees = !editing() && amounts_.feesOn();
    draft.feeOutUnits = amounts_.feeCents(FeeSide::out);
    draft.feeInUnits = amounts_.feeCents(FeeSide::in);
  }
  return draft;
}

std::int64_t ComposeSheet::worthDelta() const {
  // Zero also stands for "not to be shown": without the right to see balances, or without a total,
  // worthLine adds nothing and worthChange stays empty.
  if (!state_ || !state_->members().canSeeBalance()) return 0;
  const AssetPreview& preview = preparedPreview();
  if (!preview.total()) return 0;
  return preview.draftChange(assetDraft());
}

QString ComposeSheet::worthLine() const {
  if (!state_) return {};
  const QString bookName = QString::fromStdString(state_->book().name);
  // A member without that right gets the book's name and no figure.
  if (!state_->members().canSeeBalance()) return bookName;
  const AppLocalizations& t = texts();
  const QString head = bookName + QStringLiteral(" · ") + t.pick("Visible net worth", "Видимый капитал", "净资产") +
                       QLatin1Char(' ');
  const std::optional<std::int64_t> total = preparedPreview().total();
  // Without a total there is nothing to add the change to, so a dash takes the figure's place.
  if (!total) return head + QStringLiteral("—");
  const std::string base = state_->book().baseCurrency;
  // The draft is added to the total of the book: with two decimals, 50000 and a change of -70000
  // give -20000, shown as "-200" and the currency code, with "(-700)" from worthChange.
  const std::int64_t worth = *total + worthDelta();
  return head + (worth < 0 ? QStringLiteral("-") : QString()) + worthAmount(worth, base) + QLatin1Char(' ') +
         QString::fromStdString(base);
}

QString ComposeSheet::worthChange() const {
  const std::int64_t change = worthDelta();
  if (change == 0) return {};
  return QStringLiteral(" (") + (change > 0 ? QLatin1Char('+') : QLatin1Char('-')) +
         worthAmount(change, state_->book().baseCurrency) + QLatin1Char(')');
}

}  // namespace voma
