/*
 * Holds what was typed and picked on the document page and turns it, with the document from the
 * app state, into the map view_ that the page shows. Setters either emit changed() or go through
 * rebuild(), which the state follower triggers too. Each rebuild settles the mode, seeds the edit
 * fields once, fills missing accounts and the pay-out estimate, and only then builds the map,
 * since the later stages read what the earlier ones set. While an action is busy, the document and
 * the right to act come from the copies frozen at its start.
 */
#include "features/docs/doc_detail_model.h"

#include "domain/amounts/amount_expr.h"
#include "domain/amounts/amount_text.h"
#include "domain/common/date_text.h"
#include "domain/common/white_space.h"
#include "domain/money/currencies.h"
#include "features/docs/doc_labels.h"
#include "features/docs/doc_timeline_rows.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/docs/doc_desk.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"
#include "widgets/amount_colors.h"
#include "widgets/money_format.h"

namespace voma {
namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Date and time are formatted separately in the given locale and joined by a space; the Hm
// skeleton asks for the 24-hour clock.
QString momentOf(TimePoint at, const QString& locale) {
  const std::string tag = locale.toStdString();
  return q(formatDateSkeleton(at, tag, "yMMMd")) + u' ' + q(formatDateSkeleton(at, tag, "Hm"));
}

// The type is fixed to qint64 because an opaque colour such as 0xFF000000 does not fit a signed
// 32-bit int.
QVariant argb(std::int64_t color) { return QVariant::fromValue(static_cast<qint64>(color)); }

QVariantList filesView(const std::vector<TxFile>& files) {
  QVariantList list;
  for (const TxFile& file : files) {
    list.append(QVariantMap{{"name", q(file.name)}, {"id", q(file.id)}, {"mime", q(file.mime)},
                            {"size", QVariant::fromValue(file.size)}});
  }
  return list;
}

}  // namespace

// The callback captures this; follower_ owns the follower, so its life is tied to the model's.
DocDetailModel::DocDetailModel(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {}

// Ends the watches, so an action still waiting for its files finds alive() false and leaves the
// members alone.
DocDetailModel::~DocDetailModel() { lifetime_.end(); }

// Looked up by name on each call, so after a locale change the next rebuild is already in the new
// language.
const AppLocalizations& DocDetailModel::texts() const { return lookupAppLocalizations(localeName_); }

void DocDetailModel::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  rebuild();
}

void DocDetailModel::setDocId(const QString& id) {
  if (id.toStdString() == docId_) return;
  docId_ = id.toStdString();
  rebuild();
}

void DocDetailModel::setCooldown(int cooldown) {
  if (cooldown == cooldown_) return;
  cooldown_ = cooldown;
  rebuild();
}

void DocDetailModel::setPaged(bool paged) {
  if (paged == paged_) return;
  paged_ = paged;
  emit changed();
}

void DocDetailModel::setDark(bool dark) {
  if (dark == dark_) return;
  dark_ = dark;
  rebuild();
}

// The note has no entry in the map and is read when an action begins, so changed() is enough here.
void DocDetailModel::setNoteText(const QString& text) {
  if (text == noteText_) return;
  noteText_ = text;
  emit changed();
}

void DocDetailModel::setReasonText(const QString& text) {
  if (text == reasonText_) return;
  reasonText_ = text;
  emit changed();
}

// The text is kept as typed; buildView evaluates it into units on every rebuild, and beginResubmit
// does so again on the tap.
void DocDetailModel::setAmountExpr(const QString& text) {
  amountExpr_ = text;
  rebuild();
}

void DocDetailModel::setPayOutExpr(const QString& text) {
  payOutExpr_ = text;
  rebuild();
}

// An empty id counts as no pick and keeps the current account. A new paying account also makes the
// rebuild estimate the pay-out afresh, replacing a typed one.
void DocDetailModel::pickAccount(bool toSide, const QString& accountId) {
  if (accountId.isEmpty()) return;
  (toSide ? to_ : payFrom_) = accountId.toStdString();
  rebuild();
}

void DocDetailModel::pickCategory(const QString& categoryId) {
  if (categoryId.isEmpty()) return;
  editedCategory_ = categoryId.toStdString();
  rebuild();
}

// Turns units back into text in the decimals of the shown currency and goes through setAmountExpr,
// so amountExpr_ stays the one source of the amount. In a two-decimal currency 1250 units become
// text worth 12.5.
void DocDetailModel::setAmountUnits(qint64 units) {
  const AppState* state = VomaScope::state();
  const std::optional<BookDoc> doc = state ? shownDoc(*state) : std::nullopt;
  if (!doc) return;
  setAmountExpr(q(compactAmountUnits(units, std::optional<std::string_view>(docShownCode(*state, *doc, choice())))));
}

// Uses the paying account's currency, not the document's, and does nothing until a known account
// is chosen.
void DocDetailModel::setPayOutUnits(qint64 units) {
  const AppState* state = VomaScope::state();
  const std::optional<Account> account = state && payFrom_ ? state->account(*payFrom_) : std::nullopt;
  if (!account) return;
  setPayOutExpr(q(compactAmountUnits(units, std::optional<std::string_view>(account->currency))));
}

void DocDetailModel::pickHappenedAt(qint64 msSinceEpoch) {
  editedTime_ = TimePoint(std::chrono::milliseconds(msSinceEpoch));
  rebuild();
}

void DocDetailModel::addNoteFile(const QString& pathOrUrl) {
  noteFiles_.push_back(pickedDocFile(pathOrUrl));
  emit changed();
}

// Unlike note files, these are listed in the map while editing, so the map has to be rebuilt.
void DocDetailModel::addDocFile(const QString& pathOrUrl) {
  docFiles_.push_back(pickedDocFile(pathOrUrl));
  rebuild();
}

// The index is the position in the "files" entry of the editing view, which lists docFiles_ in the
// same order. One out of range is ignored.
void DocDetailModel::removeDocFile(int index) {
  if (index < 0 || index >= static_cast<int>(docFiles_.size())) return;
  docFiles_.erase(docFiles_.begin() + index);
  rebuild();
}

QVariantList DocDetailModel::offeredAccounts(const QString& list) const {
  const AppState* state = VomaScope::state();
  const std::optional<BookDoc> doc = state ? shownDoc(*state) : std::nullopt;
  if (!doc) return {};
  // These are the names accountRowsView writes into "offers", so both places must change together.
  // Any other text, the empty one included, means none.
  const DocAccountList which = list == QLatin1String("cashier")   ? DocAccountList::cashier
                               : list == QLatin1String("visible") ? DocAccountList::visible
                                                                  : DocAccountList::none;
  QVariantList rows;
  for (const Account& account : docOfferedAccounts(*state, *doc, which)) {
    rows.append(QVariantMap{{"id", q(account.id)},
                            {"title", q(state->setup().accountTitle(account))},
                            {"icon", q(account.icon)},
                            {"color", argb(account.color)}});
  }
  return rows;
}

// A successful call changes the live document before endAct runs. Without the frozen copy, a
// rebuild in between could show the next step's buttons in the middle of the action.
std::optional<BookDoc> DocDetailModel::shownDoc(const AppState& state) const {
  if (busy_ && frozenDoc_) return frozenDoc_;
  return state.docById(std::optional<std::string>(docId_));
}

// Goes with the frozen document: the live right may change as soon as the step is done. It is
// false when the tap found no document.
bool DocDetailModel::shownMayAct(const AppState& state, const BookDoc& doc) const {
  if (busy_) return frozenMayAct_;
  return state.members().canActOnDoc(doc);
}

// Runs once, guarded by seeded_ in rebuild(); a second run would overwrite what has been edited
// since.
void DocDetailModel::seed(const BookDoc& doc) {
  seeded_ = true;
  amountExpr_ = q(compactAmountUnits(doc.amountCents, 2));
  reasonText_ = q(doc.reason);
  editedTime_ = doc.happenedAt;
  editedCategory_ = doc.categoryId;
  docFiles_.clear();
  // Files already on the document carry their id and an empty local path.
  for (const TxFile& file : doc.files) docFiles_.push_back({file.name, file.size, file.mime, file.id, {}});
}

// Fills only what is still unset, so picks survive each rebuild. The paying account comes first
// because the deposit-to account may fall back on it.
void DocDetailModel::fillDefaults(const AppState& state, const BookDoc& doc) {
  if (!payFrom_) payFrom_ = state.docDesk().defaultDocFromAccount(doc);
  if (to_) return;
  if (doc.toAccountId) {
    to_ = doc.toAccountId;
    return;
  }
  const std::vector<Account> cashier = state.docDesk().cashierAccounts(doc);
  // With cashier accounts A and B the default is B; with A alone, or with none, it is the paying
  // account.
  to_ = cashier.size() >= 2 ? std::optional<std::string>(cashier[1].id) : payFrom_;
}

// A typed pay-out survives rebuilds; only another paying account estimates again.
void DocDetailModel::fillPayEstimate(const AppState& state, const BookDoc& doc, DocPageMode mode) {
  const std::optional<DocStep> step = doc.currentStep();
  if (mode != DocPageMode::acting || !step || step->type != DocStepType::cashier) return;
  if (doc.kind != BookDocKind::reimburse && doc.kind != BookDocKind::payment && doc.kind != BookDocKind::advance) return;
  // If account A was estimated and the text was then changed, rebuilds keep the text until B is
  // picked. The separate flag is needed because payFrom_ may be unset and would then equal an
  // unset estimatedFor_ before the first estimate.
  if (estimated_ && estimatedFor_ == payFrom_) return;
  estimated_ = true;
  estimatedFor_ = payFrom_;
  payOutExpr_ = q(docPayOutEstimate(state, doc, choice(), payFrom_.value_or("")));
}

// Replaces the whole map, so nothing from an earlier document or mode stays in it.
void DocDetailModel::rebuild() {
  const AppState* state = VomaScope::state();
  const std::optional<BookDoc> doc = state ? shownDoc(*state) : std::nullopt;
  // Here the map holds nothing but "found", so a reader has to test that entry before using
  // another.
  if (!doc) {
    view_ = QVariantMap{{"found", false}};
    emit changed();
    return;
  }
  const bool mayAct = shownMayAct(*state, *doc);
  // The right to act is asked first: without it the page is read-only even for a returned or
  // pending document.
  const DocPageMode mode = !mayAct                                  ? DocPageMode::readOnly
                           : doc->status == BookDocStatus::returned ? DocPageMode::editing
                           : doc->status == BookDocStatus::pending  ? DocPageMode::acting
                                                                    : DocPageMode::readOnly;
  // Has to come before buildView, which in editing mode shows these fields instead of the
  // document's.
  if (mode == DocPageMode::editing && !seeded_) seed(*doc);
  fillDefaults(*state, *doc);
  fillPayEstimate(*state, *doc, mode);
  view_ = buildView(*state, *doc, mode);
  emit changed();
}

QVariantMap DocDetailModel::buildView(const AppState& state, const BookDoc& doc, DocPageMode mode) const {
  const AppLocalizations& t = texts();
  const BookMembers& members = state.members();
  // The applicant may be unknown to the book; colour and icon then fall back to defaults.
  const std::optional<Person> applicant = members.person(doc.applicantId);
  // This code sets the decimals of every amount of the document below: 150000 units read as 1500
  // with two decimals, but as 0.0015 in BTC with eight.
  const std::string code = docShownCode(state, doc, choice());
  const bool editing = mode == DocPageMode::editing;
  QVariantMap view{
      {"found", true},
      {"bookId", q(doc.bookId)},
      {"title", docLabel(t, doc)},
      {"headTitle", q(members.memberLabel(applicant)) + QStringLiteral("·") + docLabel(t, doc)},
      {"status", q(std::string(bookDocStatusName(doc.status)))},
      {"applicantColor", argb(applicant ? applicant->color : kDefaultMemberColor)},
      {"applicantIcon", applicant && !applicant->icon.empty() ? q(applicant->icon) : QStringLiteral("user")},
      {"mode", editing ? QStringLiteral("editing") : mode == DocPageMode::acting ? QStringLiteral("acting")
                                                                                  : QStringLiteral("readOnly")},
      {"code", q(code)},
      {"amountText", formatPlainMoney(doc.amountCents, localeName_, currencyDecimals(code))},
      {"amountPixelSize", docAmountTextStyle(std::nullopt, runsOnDesktop()).pixelSize},
      {"editAmountUnits",
       QVariant::fromValue(static_cast<qint64>(
           evalAmountUnits(amountExpr_.toStdString(), std::optional<std::string_view>(code))))},
      {"editAmountText",
       q(formatComposeAmount(evalAmountUnits(amountExpr_.toStdString(), std::optional<std::string_view>(code)),
                             std::optional<std::string_view>(code)))},
      {"amountColor", argb(docAmountColor(bookDocKindName(doc.kind), dark_))},
      {"timeText", momentOf(editing && editedTime_ ? *editedTime_ : doc.happenedAt, localeName_)},
      {"category", categoryView(state, t, doc, mode)},
      {"accounts", accountRowsView(state, t, doc, mode)},
      {"payOut", payOutView(state, doc, mode)},
      {"flowTitle", docFlowTitle(t, doc)},
      {"timeline", timelineView(state, doc)},
      {"actions", actionsView(state, doc, mode)},
      {"reimburse", doc.kind == BookDocKind::reimburse},
  };
  const QString reason = editing ? q(std::string(trimWhiteSpace(reasonText_.toStdString()))) : q(doc.reason);
  QVariantList files;
  // While editing, the list comes from docFiles_ and adds a local path, so files picked but not
  // yet stored appear as well.
  if (editing) {
    for (const PickedDocFile& file : docFiles_) {
      files.append(QVariantMap{{"name", q(file.name)}, {"id", q(file.fileId)}, {"mime", q(file.mime)},
                               {"size", QVariant::fromValue(file.size)}, {"path", q(file.localPath)}});
    }
  } else {
    files = filesView(doc.files);
  }
  view["reason"] = reason;
  view["files"] = files;
  // Hidden only outside editing, when there is neither a reason nor a file.
  view["reasonShown"] = editing || !reason.isEmpty() || !files.isEmpty();
  QVariantList fees;
  // Adds a row only for a fee above zero. The fee counts in its account's currency, or in the
  // book's base currency when the account is missing or unknown.
  auto fee = [&](const std::optional<std::string>& account, std::int64_t cents) {
    if (cents <= 0) return;
    const std::optional<Account> known = account ? state.account(*account) : std::nullopt;
    const std::string currency = known ? known->currency : state.book().baseCurrency;
    fees.append(QVariantMap{{"title", docAccountTitle(state, t, account)},
                            {"value", q(currency) + u' ' + formatPlainMoney(cents, localeName_, currencyDecimals(currency))}});
  };
  fee(doc.fromAccountId, doc.feeOutCents);
  fee(doc.toAccountId, doc.feeInCents);
  view["fees"] = fees;
  QVariantList payee;
  // Fields that are blank after trimming get no row; the note is the one row with an empty label.
  if (doc.payee) {
    const std::pair<QString, std::string> fields[] = {
        {t.pick("Receiving institution", "Банк получателя", "收款机构"), doc.payee->institution},
        {t.pick("Payee name", "Получатель", "收款人"), doc.payee->name},
        {t.pick("Receiving account", "Счёт получателя", "收款账号"), doc.payee->account},
        {QString(), doc.payee->note}};
    for (const auto& [label, value] : fields) {
      const std::string_view trimmed = trimWhiteSpace(value);
      if (!trimmed.empty()) payee.append(QVariantMap{{"label", label}, {"value", q(std::string(trimmed))}});
    }
  }
  view["payeeFields"] = payee;
  // The image bytes travel as Base64 text, which is plain ASCII, so fromLatin1 loses nothing.
  view["payeeImage"] = doc.payee && doc.payee->image ? QString::fromLatin1(QByteArray::fromStdString(*doc.payee->image).toBase64())
                                                     : QString();
  return view;
}

QVariantMap DocDetailModel::categoryView(const AppState& state, const AppLocalizations& t, const BookDoc& doc,
                                         DocPageMode mode) const {
  // The same two kinds as in beginResubmit, which demands a category for them; the two lists have
  // to agree, or a required category could not be picked.
  const bool picks = mode == DocPageMode::editing &&
                     (doc.kind == BookDocKind::reimburse || doc.kind == BookDocKind::payment);
  // Once seeded, the edited category wins over the document's own, so a pick shows before it is
  // sent.
  const std::optional<std::string> id = seeded_ && editedCategory_ ? editedCategory_ : doc.categoryId;
  // Without a category the row is hidden, unless one can be picked here.
  if (!id && !picks) return {{"shown", false}};
  const std::optional<Category> category = state.category(id);
  const std::optional<Category> parent = category ? state.category(category->parentId) : std::nullopt;
  QString value = docCategoryPath(category, parent);
  // An empty path, as may happen when the id leads to no category, is replaced by a general label
  // so the row is not blank.
  if (value.isEmpty()) value = t.pick("Category", "Категория", "分类");
  return {{"shown", true},
          {"id", id ? q(*id) : QString()},
          {"value", value},
          {"icon", category ? q(category->icon) : QStringLiteral("other")},
          {"color", argb(category ? category->color : kDefaultMemberColor)},
          {"picks", picks}};
}

// Turns the rows chosen by docAccountRows into maps. Which rows exist and what they offer is
// decided there, with the mode and the cashier step as input.
QVariantList DocDetailModel::accountRowsView(const AppState& state, const AppLocalizations& t, const BookDoc& doc,
                                             DocPageMode mode) const {
  const std::optional<DocStep> step = doc.currentStep();
  const bool atCashier = step && step->type == DocStepType::cashier;
  QVariantList rows;
  for (const DocAccountRow& row : docAccountRows(state, t, doc, mode, atCashier, choice())) {
    // A row may name no account, or one the state no longer knows; it then keeps its label with no
    // icon and colour 0.
    const std::optional<Account> account = row.accountId.empty() ? std::nullopt : state.account(row.accountId);
    rows.append(QVariantMap{
        {"label", row.label},
        {"value", docAccountTitle(state, t, row.accountId)},
        {"icon", account ? q(account->icon) : QString()},
        {"color", argb(account ? account->color : 0)},
        {"offers", row.offers == DocAccountList::cashier   ? QStringLiteral("cashier")
                   : row.offers == DocAccountList::visible ? QStringLiteral("visible")
                                                           : QString()},
        {"picksTo", row.picksTo},
        {"accountId", q(row.accountId)},
    });
  }
  return rows;
}

// Shows the pay-out field only while acting on a cashier step that pays in another currency, the
// case in which beginCashier demands an amount.
QVariantMap DocDetailModel::payOutView(const AppState& state, const BookDoc& doc, DocPageMode mode) const {
  const std::optional<DocStep> step = doc.currentStep();
  const std::string from = payFrom_.value_or("");
  if (mode != DocPageMode::acting || !step || step->type != DocStepType::cashier ||
      !docCrossPay(state, doc, choice(), from)) {
    return {{"shown", false}};
  }
  // Reached only after docCrossPay has returned true, which the dereference depends on.
  const std::string currency = state.account(from)->currency;
  const std::optional<std::string_view> code(currency);
  // Evaluated with the same text and currency as in beginCashier, so the amount shown is the one
  // that will be paid. An empty rate leaves the whole rate line empty, label included.
  const std::int64_t units = evalAmountUnits(payOutExpr_.toStdString(), code);
  const std::string rate = docPayRate(state, doc, choice(), from);
  return {{"shown", true},
          {"code", q(currency)},
          {"units", QVariant::fromValue(static_cast<qint64>(units))},
          {"value", q(currency + " " + formatComposeAmount(units, code))},
          {"rate", rate.empty() ? QString() : texts().pick("Rate ", "Курс ", "汇率 ") + q(rate)}};
}

QVariantList DocDetailModel::timelineView(const AppState& state, const BookDoc& doc) const {
  return docTimelineRows(state, texts(), doc, localeName_);
}

// The buttons have to match what runFilled does: resubmit for a returned document, otherwise the
// current step. When blocked() is true both are disabled but stay visible.
QVariantMap DocDetailModel::actionsView(const AppState& state, const BookDoc& doc, DocPageMode mode) const {
  const AppLocalizations& t = texts();
  const bool off = blocked();
  if (mode == DocPageMode::editing) {
    return {{"shown", true},
            {"outlined", t.pick("Void", "Аннулировать", "作废")},
            {"filled", t.pick("Resubmit", "Отправить снова", "重新提交")},
            {"outlinedEnabled", !off},
            {"filledEnabled", !off}};
  }
  const std::optional<DocStep> step = doc.currentStep();
  // A pending document without a current step offers no buttons, as runFilled would have nothing
  // to start.
  if (mode != DocPageMode::acting || !step) return {{"shown", false}};
  QString filled;
  bool filledEnabled = !off;
  // There is no default branch, so a new step type needs its own label here or its button would
  // have no text.
  switch (step->type) {
    case DocStepType::approve:
    case DocStepType::ownerApprove: filled = t.pick("Approve", "Одобрить", "同意"); break;
    case DocStepType::prepare: filled = t.pick("Mark prepared", "Подготовлено", "备好"); break;
    case DocStepType::dunning: filled = t.pick("Dunning done", "Взыскано", "催收完成"); break;
    case DocStepType::cashier:
      filled = t.pick("Cashier confirm", "Подтвердить выплату", "出纳确认");
      // Confirming needs at least one cashier account for this document; rejecting stays possible
      // without one.
      filledEnabled = filledEnabled && !state.docDesk().cashierAccounts(doc).empty();
      break;
  }
  return {{"shown", true},
          {"outlined", t.pick("Reject", "Отклонить", "驳回")},
          {"filled", filled},
          {"outlinedEnabled", !off},
          {"filledEnabled", filledEnabled}};
}

}  // namespace voma
