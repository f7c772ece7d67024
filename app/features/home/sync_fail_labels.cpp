/*
 * Turns the key of one waiting sync item into the title, detail and amount that a reader can
 * recognise. describeSyncFail matches the whole key first, then its prefix, and passes the id
 * behind the prefix to a builder that looks the record up in the state. A record that can't be
 * found still gets a general title, so a key is never left without a label. Accounts are named
 * only if they belong to the current book and this member may see them. Nothing is kept between
 * calls.
 */
#include "features/home/sync_fail_labels.h"

#include <algorithm>

#include "features/docs/doc_labels.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

SyncFailLabel titled(const QString& title, const QString& detail = {}) {
  SyncFailLabel label;
  label.title = title;
  label.detail = detail;
  return label;
}

QString q(const std::string& text) { return QString::fromStdString(text); }

// Empty parts are left out so that no separator stands alone: "Cash", an empty title and "lunch"
// give "Cash · lunch". Callers can therefore pass titles that were not found without testing them.
QString dotted(const QStringList& parts) {
  QStringList kept;
  for (const QString& part : parts) {
    if (!part.isEmpty()) kept.append(part);
  }
  return kept.join(QStringLiteral(" · "));
}

QString settings(const AppLocalizations& t, const QString& what) {
  return t.pick("Settings", "Настройки", "设置") + QStringLiteral(" · ") + what;
}

// The title of a visible account of the current book; empty for any other id.
QString accountTitleOf(const AppState& state, const std::optional<std::string>& id) {
  if (!id) return {};
  for (const Account& account : state.accounts) {
    // An account of another book or one hidden from this member gives the same empty title as an
    // unknown id, so its name never reaches the label.
    if (account.id == *id && account.bookId == state.currentBookId && state.members().canSeeAccount(account.id))
      return q(state.setup().accountTitle(account));
  }
  return {};
}

// Applies the same test as accountTitleOf but returns the account itself, for callers that need
// more than its title. The pointer leads into state.accounts and holds only while that list is
// unchanged; null means no such visible account.
const Account* visibleAccount(const AppState& state, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const Account& account : state.accounts) {
    if (account.id == *id && account.bookId == state.currentBookId && state.members().canSeeAccount(account.id)) return &account;
  }
  return nullptr;
}

// The type decides first for a transfer, whose category is not looked at. Otherwise the category's
// name is used, and an unset, unknown or unnamed category falls back to the word for income or
// expense.
QString txName(const AppState& state, const AppLocalizations& t, const Tx& tx) {
  if (tx.type == TxType::transfer) return t.pick("Transfer", "Перевод", "转账");
  if (tx.categoryId) {
    for (const Category& category : state.categories) {
      if (category.id == *tx.categoryId && !category.name.empty()) return q(category.name);
    }
  }
  return tx.type == TxType::income ? t.pick("Income", "Доход", "收入") : t.pick("Expense", "Расход", "支出");
}

QString docTitle(const AppState& state, const AppLocalizations& t, const BookDoc& doc) {
  const QString applicant = q(state.members().memberLabel(state.members().person(doc.applicantId))).trimmed();
  const QString label = docLabel(t, doc);
  // A blank applicant leaves the document's label alone, without a leading dot.
  return applicant.isEmpty() ? label : applicant + QStringLiteral("·") + label;
}

SyncFailLabel txLabel(const AppState& state, const AppLocalizations& t, const std::string& id) {
  const auto tx = state.ledger().txById(id);
  // An entry that the ledger no longer finds gets the title only; hasAmount stays false, so the
  // zero in cents is not meant as an amount.
  if (!tx) return titled(t.pick("Activity", "Операции", "流水"));
  SyncFailLabel label = titled(txName(state, t, *tx));
  QStringList parts;
  if (tx->type == TxType::transfer) {
    parts << accountTitleOf(state, tx->accountId) << accountTitleOf(state, tx->toAccountId);
  } else {
    parts << accountTitleOf(state, tx->accountId);
  }
  parts << q(tx->note).trimmed();
  label.detail = dotted(parts);
  label.hasAmount = true;
  // Only an expense is negated: baseCents of 1250 becomes -1250, while income and transfers keep
  // the stored sign. The figure is in base cents, so the currency below has to be the book's base
  // currency and not the account's.
  label.cents = tx->type == TxType::expense ? -tx->baseCents : tx->baseCents;
  label.currency = q(state.book().baseCurrency);
  label.colorOf = QStringLiteral("tx");
  label.colorKind = QString::fromStdString(std::string(txTypeName(tx->type)));
  return label;
}

SyncFailLabel docLabelOf(const AppState& state, const AppLocalizations& t, const std::string& id) {
  const auto doc = state.docById(id);
  if (!doc) return titled(t.pick("Document", "Заявка", "单据"));
  SyncFailLabel label = titled(docTitle(state, t, *doc));
  label.detail = dotted({docStatusLabel(t, doc->status), q(doc->reason).trimmed()});
  label.hasAmount = true;
  label.cents = doc->amountCents;
  // Written in the currency of the account that pays it, so that its minor units read right.
  const Account* paying = visibleAccount(state, doc->fromAccountId);
  // Without a visible paying account the base currency of the book is used.
  label.currency = q(paying ? paying->currency : state.book().baseCurrency);
  label.colorOf = QStringLiteral("doc");
  // The kind's numeric value is the index into the name table, so the table's order must follow
  // the enum; a new kind needs its name at the same position.
  label.colorKind = QString::fromLatin1(kBookDocKindNames[static_cast<std::size_t>(doc->kind)].data());
  return label;
}

SyncFailLabel voidLabel(const AppState& state, const AppLocalizations& t, const std::string& bookId,
                        const std::string& id) {
  SyncFailLabel label = titled(t.pick("Delete entry", "Удалить запись", "删除流水"));
  const SyncStatusSource* status = state.syncStatus();
  // The accounts come from the waiting deletion held by the sync status, not from the ledger. With
  // no status source or no such deletion the detail stays empty.
  if (const auto item = status ? status->pendingVoid(bookId, id) : std::nullopt) {
    label.detail = dotted({accountTitleOf(state, item->accountId), accountTitleOf(state, item->toAccountId)});
  }
  return label;
}

// Looks for the file in the entries first, then in the documents with their events, and last among
// the waiting uploads. The first match ends the search; a file with a blank name is titled by the
// general word for attachments.
SyncFailLabel fileLabel(const AppState& state, const AppLocalizations& t, const std::string& bookId,
                        const std::string& id) {
  const QString attachments = t.pick("Attachments", "Вложения", "附件");
  const auto named = [&](const std::string& name) {
    const QString trimmed = q(name).trimmed();
    return trimmed.isEmpty() ? attachments : trimmed;
  };
  for (const Tx& tx : state.transactions) {
    for (const TxFile& file : tx.files) {
      if (file.id == id)
        return titled(named(file.name), dotted({t.pick("Activity", "Операции", "流水"), txName(state, t, tx)}));
    }
  }
  for (const BookDoc& doc : state.bookDocs()) {
    std::vector<const TxFile*> files;
    // Pointers to the document's own files and those of its events go into one list, so that one
    // loop can search both. They are used only within this pass, while the document is in reach.
    for (const TxFile& file : doc.files) files.push_back(&file);
    for (const auto& event : doc.events) {
      for (const TxFile& file : event.files) files.push_back(&file);
    }
    for (const TxFile* file : files) {
      if (file->id == id) return titled(named(file->name), docTitle(state, t, doc));
    }
  }
  SyncFailLabel label = titled(attachments);
  const SyncStatusSource* status = state.syncStatus();
  const auto bucket = status ? status->pendingUploadBucket(bookId, id) : std::nullopt;
  if (!bucket) return label;
  // The bucket id doesn't say what it belongs to, so it is tried as a visible account and then as
  // a document. If neither fits, the general title stands without a detail.
  if (const Account* account = visibleAccount(state, *bucket)) {
    label.detail = dotted({t.pick("Account", "Счёт", "账户"), q(state.setup().accountTitle(*account))});
  } else if (const auto doc = state.docById(*bucket)) {
    label.detail = docTitle(state, t, *doc);
  }
  return label;
}

}  // namespace

SyncFailLabel describeSyncFail(const AppState& state, const AppLocalizations& t, const QString& key,
                               const std::string& bookId) {
  const QString details = t.pick("Ledger details", "Данные книги", "账本资料");
  if (key == QLatin1String("book")) return titled(t.pick("Whole ledger", "Вся книга", "整本账"));
  if (key == QLatin1String("header")) {
    const Book* book = state.bookById(bookId);
    return titled(settings(t, details), book ? q(book->name) : QString());
  }
  if (key == QLatin1String("acl")) return titled(settings(t, t.pick("Members & roles", "Участники и роли", "成员与角色")));
  if (key == QLatin1String("cover")) return titled(settings(t, t.pick("Ledger cover", "Обложка", "账本封面")));
  // The number passed in is the length of the prefix with its colon: "doc:a1" with 4 gives "a1".
  // Change a prefix and its number together.
  const auto rest = [&](int prefix) { return key.mid(prefix).toStdString(); };
  if (key.startsWith(QLatin1String("void:"))) return voidLabel(state, t, bookId, rest(5));
  if (key.startsWith(QLatin1String("doc:"))) return docLabelOf(state, t, rest(4));
  if (key.startsWith(QLatin1String("file:"))) return fileLabel(state, t, bookId, rest(5));
  if (key.startsWith(QLatin1String("account:"))) {
    const QString title = accountTitleOf(state, rest(8));
    return titled(title.isEmpty() ? t.pick("Account", "Счёт", "账户") : title);
  }
  // Takes only the text between the first and second colon, so "tx:a1:b" gives "a1"; the other
  // prefixes keep all that follows.
  if (key.startsWith(QLatin1String("tx:"))) return txLabel(state, t, key.section(QLatin1Char(':'), 1, 1).toStdString());
  // A key of an unknown form is shown as ledger details rather than dropped.
  return titled(settings(t, details));
}

}  // namespace voma
