/*
 * Builds the display texts of one ledger row from an entry and its context. txRowView looks up the
 * category and accounts, fills the title or the two transfer ends, joins the subtitle, and hands
 * the amount columns to writeAmounts. That helper has one path for transfers, one for foreign
 * entries in the whole book and one for the rest; c.pageAccount being set is what marks account
 * mode. toMap then turns the finished view into named values.
 */
#include "features/ledger/tx_row_view.h"

#include <QRegularExpression>

#include "domain/common/date_text.h"
#include "domain/money/currencies.h"
#include "domain/money/transfer_math.h"
#include "features/docs/doc_labels.h"
#include "widgets/money_format.h"

namespace voma {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// The currency decides the number of decimals, so it must be the one the cents are counted in.
QString plain(std::int64_t cents, const QString& locale, const std::string& currency) {
  return formatPlainMoney(cents, locale, currencyDecimals(currency));
}

// Only a plus is added here: a negative amount keeps the text it was formatted with, and zero gets
// no sign.
QString withSign(std::int64_t cents, const QString& text) { return cents > 0 ? QStringLiteral("+") + text : text; }

QString oneLineNote(const std::string& note) {
  // A whole run of breaks becomes one space, so "a\r\n\r\nb" gives "a b"; the trim then drops what
  // breaks at either end leave behind.
  static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
  return q(note).replace(breaks, QStringLiteral(" ")).trimmed();
}

void writeAmounts(const Tx& tx, const TxRowContext& c, TxRowView& view) {
  const QString& locale = c.texts.localeName;
  const std::string base = c.baseCurrency.toStdString();
  const Account* own = c.facts.account(tx.accountId);
  if (tx.type == TxType::transfer) {
    const Account* target = c.facts.account(tx.toAccountId);
    // When the source account is not found, the entry's own currency stands in for it. A target
    // that is not found stays an empty optional, so transferRowAmount can tell the two cases
    // apart.
    const std::string from = own ? own->currency : tx.currency;
    std::optional<std::string_view> to;
    if (target) to = target->currency;
    std::optional<std::string_view> pageId;
    if (c.pageAccount) pageId = c.pageAccount->id;
    const TransferRowAmount row = transferRowAmount(base, from, to, tx, pageId);
    view.amount = plain(row.cents, locale, row.currency);
    // The second column needs both the cents and their currency; with either absent it stays
    // empty.
    if (row.secondaryCents && row.secondaryCurrency) {
      view.secondCode = q(*row.secondaryCurrency);
      view.second = plain(*row.secondaryCents, locale, *row.secondaryCurrency);
    }
    return;
  }
  // Transfers have returned above, so every type but expense counts as positive from here on.
  const std::int64_t sign = tx.type == TxType::expense ? -1 : 1;
  // In the whole book a foreign entry shows its own currency first and the base value as an
  // approximation. With base CNY, a USD expense of 1000 cents worth 7000 base cents gives "USD",
  // "-10.00" and "≈ CNY -70.00".
  if (!c.pageAccount && tx.currency != base) {
    view.amountCode = q(tx.currency);
    view.amount = plain(sign * tx.amountCents, locale, tx.currency);
    view.approx = QStringLiteral("≈ %1 %2").arg(c.baseCurrency, formatPlainMoney(sign * tx.baseCents, locale, 2));
    return;
  }
  // In account mode the page's account picks the currency, even where the entry's accountId names
  // another one.
  const Account* amountAccount = c.pageAccount ? c.pageAccount : own;
  const bool foreign = amountAccount && amountAccount->currency != base;
  const std::int64_t shown = sign * (foreign ? tx.amountCents : tx.baseCents);
  view.amount = withSign(shown, foreign ? plain(shown, locale, amountAccount->currency)
                                        : formatPlainMoney(shown, locale, 2));
  // An account kept in the base currency shows the base value as the main amount and the original
  // beside it, without a sign: the same USD expense gives "-70.00" with "USD" and "10.00" as the
  // second pair.
  if (c.pageAccount && !foreign && tx.currency != base) {
    view.secondCode = q(tx.currency);
    view.second = plain(tx.amountCents, locale, tx.currency);
  }
}

}  // namespace

TxRowView txRowView(const Tx& tx, const TxRowContext& c) {
  const AppLocalizations& t = c.texts;
  TxRowView view;
  view.transfer = tx.type == TxType::transfer;
  const Category* category = c.facts.category(tx.categoryId);
  const Account* account = c.facts.account(tx.accountId);
  const QString accountTitle = account ? q(c.facts.accountTitle(*account)) : QString();
  const QString hidden = t.pick("Hidden account", "Скрытый счёт", "隐藏账户");
  if (view.transfer) {
    const Account* target = c.facts.account(tx.toAccountId);
    view.transferFrom = accountTitle;
    view.transferTo = target ? q(c.facts.accountTitle(*target)) : hidden;
  } else {
    view.title = category ? q(category->name) : t.pick("Category", "Категория", "分类");
  }
  QStringList parts;
  if (const BookDoc* doc = c.facts.doc(tx.docId)) parts << settledTxTitle(t, *doc, tx.type);
  if (tx.hiddenCounterparty && !view.transfer) parts << hidden;
  if (!view.transfer) parts << accountTitle;
  if (!tx.memberId.empty()) parts << q(c.facts.memberLabel(tx.memberId));
  // An account that is not found leaves an empty title; removing empty parts keeps the separator
  // from standing next to nothing.
  parts.removeAll(QString());
  view.parts = parts.join(QStringLiteral(" · "));
  view.note = oneLineNote(tx.note);
  view.time = q(formatDateSkeleton(tx.happenedAt, t.localeName.toStdString(), "Hm"));
  view.iconKey = view.transfer ? QStringLiteral("transfer") : category ? q(category->icon) : QStringLiteral("other");
  view.iconColor = category ? category->color : 0xff6b6560;
  view.fileCount = static_cast<int>(tx.files.size());
  view.amountKind = q(std::string(txTypeName(tx.type)));
  writeAmounts(tx, c, view);
  // The optional is tested for presence, so a balance of zero is still shown. The page account is
  // needed for its currency.
  if (c.balanceAfter && c.canSeeBalance && c.pageAccount) {
    view.balance = plain(*c.balanceAfter, t.localeName, c.pageAccount->currency);
  }
  return view;
}

QVariantMap TxRowView::toMap() const {
  // iconColor goes through fromValue because std::int64_t is a plain long on some platforms, which
  // QVariant has no constructor for.
  return {{"transfer", transfer},   {"title", title},       {"transferFrom", transferFrom},
          {"transferTo", transferTo}, {"parts", parts},     {"note", note},
          {"time", time},           {"iconKey", iconKey},   {"iconColor", QVariant::fromValue(iconColor)},
          {"fileCount", fileCount}, {"amountKind", amountKind}, {"amountCode", amountCode},
          {"amount", amount},       {"approx", approx},     {"secondCode", secondCode},
          {"second", second},       {"balance", balance}};
}

}  // namespace voma
