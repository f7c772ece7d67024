/*
 * Feeds the settings page of a book and carries out its actions. rebuild picks the book to show,
 * derives the rights flags from it and lets them decide the tiles; the follower and the setters
 * both lead there. Renaming and leaving run on as coroutines after the call returns, holding
 * guarded pointers because the page or the state can go away during an await, and they report back
 * by signals. The book shown need not be the current one, and much of the rights logic turns on
 * that difference.
 */
#include "features/book/book_settings_model.h"

#include <QPointer>
#include <QCoro/QCoroTask>
#include <algorithm>

#include "domain/money/currencies.h"
#include "domain/sync/sync_words.h"
#include "features/book/book_settings_rules.h"
#include "features/book/grant_failure.h"
#include "features/home/sync_status_rules.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/catalog/book_catalog.h"
#include "state/members/book_members.h"
#include "state/pending.h"
#include "state/sync_status.h"
#include "state/catalog/book_opening.h"

namespace voma {
namespace {

// The pointer leads into state.books and may dangle once that list changes, so look the book up
// again after an update, as rename does.
const Book* catalogBook(const AppState& state, const std::string& id) {
  for (const Book& each : state.books)
    if (each.id == id) return &each;
  return nullptr;
}

// The book shown: the one asked for when the catalog has it, else the current one.
Book shownBook(const AppState& state, const std::string& id) {
  const Book* asked = catalogBook(state, id);
  // Returned by value, so callers can go on using the id and mode after updateBook has changed the
  // catalog.
  return asked ? *asked : state.book();
}

// A local book is managed and owned outright. For a cloud book the member rights are asked about
// the current book, so they count only when the book shown is that one and its contents are ready.
// With cloud book B shown while A is current, manages and owns are false whatever the user may do
// in A.
HubFlags flagsOf(const AppState& state, const Book& book) {
  HubFlags flags;
  flags.local = book.mode == BookMode::local;
  flags.loaded = catalogBook(state, book.id) && book.id == state.currentBookId && state.bookContentsReady(book.id);
  flags.manages = flags.local || (flags.loaded && state.members().managesBook(state.currentBookId));
  flags.owns = flags.local || (flags.loaded && state.members().isBookOwner());
  // Not tied to the book shown: this is the right in the current book, and it decides whether
  // rates can be edited.
  flags.managesCurrent = state.members().managesBook(state.currentBookId);
  return flags;
}

QString baseCurrencyValue(const std::string& code, const QString& locale) {
  const WorldCurrency* currency = currencyByCode(code);
  // An unknown code is shown as it is, without flag or name.
  if (!currency) return QString::fromStdString(code);
  // A string_view need not end in a null character, so its length is passed along.
  const auto text = [](std::string_view part) { return QString::fromUtf8(part.data(), qsizetype(part.size())); };
  return text(currency->flag) + "  " + text(currency->nameOf(locale.toStdString())) + "  " +
         QString::fromStdString(code);
}

// Tiles of pages this program has; the rest stay hidden until their pages exist.
struct TileFace {
  // What the view needs to draw a tile and open it. The page is empty for leave, which opens none.
  HubTile tile;
  const char* key;
  int glyph;
  const char* page;
};
// Looked up by tile, so the order here does not matter; hubTiles sets the order on the page.
constexpr TileFace kBuiltTiles[] = {
    {HubTile::ledgerData, "ledgerData", 0xEA88, "qrc:/Voma/features/clouds/BookDataPage.qml"},
    {HubTile::baseCurrency, "baseCurrency", 0xF1F4, "qrc:/Voma/features/book/CurrencyPickPage.qml"},
    {HubTile::home, "home", 0xEAC1, "qrc:/Voma/features/home/HomeCardsSettingsPage.qml"},
    {HubTile::accounts, "accounts", 0xEB75, "qrc:/Voma/features/accounts/AccountsPage.qml"},
    {HubTile::category, "category", 0xF1F6, "qrc:/Voma/features/book/CategoriesPage.qml"},
    {HubTile::ledger, "ledger", 0xF029, "qrc:/Voma/features/book/DocumentSettingsPage.qml"},
    {HubTile::members, "members", 0xEBF2, "qrc:/Voma/features/book/MembersPage.qml"},
    {HubTile::merchants, "merchants", 0xEA4E, "qrc:/Voma/features/book/MerchantsPage.qml"},
    {HubTile::exportLedger, "exportLedger", 0xEEF8, "qrc:/Voma/features/export/BookExportPage.qml"},
    {HubTile::activity, "activity", 0xEF40, "qrc:/Voma/features/book/ActivityLogPage.qml"},
    {HubTile::leave, "leave", 0xEBA8, ""},
};

QString tileTitle(const AppLocalizations& t, HubTile tile) {
  switch (tile) {
    case HubTile::ledgerData: return t.pick("Ledger data", "Данные книги", "账本数据");
    case HubTile::baseCurrency: return t.pick("Base currency", "Базовая валюта", "本位币");
    case HubTile::home: return t.pick("Home", "Главная", "主页");
    case HubTile::accounts: return t.pick("Accounts", "Счета", "账户");
    case HubTile::category: return t.pick("Category", "Категория", "分类");
    case HubTile::ledger: return t.pick("Ledger", "Учёт", "记账");
    case HubTile::members: return t.pick("Members & roles", "Участники и роли", "成员与角色");
    case HubTile::merchants: return t.pick("Merchants & customers", "Контрагенты и клиенты", "商家与客户");
    case HubTile::exportLedger: return t.pick("Export ledger", "Экспорт книги", "导出账本");
    case HubTile::activity: return t.pick("Activity", "Операции", "操作记录");
    case HubTile::leave: return t.pick("Leave ledger", "Выйти из книги", "退出账本");
    // A tile added to the table above also needs its case here, or it is listed with an empty
    // title.
    default: return {};
  }
}

}  // namespace

BookSettingsModel::BookSettingsModel(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  rebuild();
}

BookSettingsModel::~BookSettingsModel() = default;

void BookSettingsModel::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  rebuild();
}

void BookSettingsModel::setBookId(const QString& id) {
  if (id == bookId_) return;
  // This only changes what is shown. An id the catalog lacks, the empty one included, falls back
  // to the current book; opening the book is left to bringUp.
  bookId_ = id;
  rebuild();
}

QVariantList BookSettingsModel::tilesFor(const HubFlags& flags, const Book& book) const {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  const AppState* state = VomaScope::state();
  QVariantList tiles;
  for (const HubTile tile : hubTiles(flags)) {
    const auto face = std::find_if(std::begin(kBuiltTiles), std::end(kBuiltTiles),
                                   [tile](const TileFace& each) { return each.tile == tile; });
    // hubTiles may allow a tile that has no page yet; it is skipped here.
    if (face == std::end(kBuiltTiles)) continue;
    // value and note are present in each row, empty by default, so the view can read them as
    // strings. code, canPick and ratesEditable exist only on the base currency row.
    QVariantMap row{{"key", face->key},
                    {"title", tileTitle(t, tile)},
                    {"glyph", face->glyph},
                    {"page", face->page},
                    {"value", QString()},
                    {"note", QString()}};
    if (tile == HubTile::ledgerData) {
      row["value"] = book.mode == BookMode::local ? t.pick("On this device", "На устройстве", "本地账本")
                                                  : t.pick("Private cloud", "Частное облако", "私有云");
    }
    if (tile == HubTile::baseCurrency) {
      const bool hasEntries = state && state->catalog().bookHasEntries(book.id);
      row["value"] = baseCurrencyValue(book.baseCurrency, localeName_);
      row["code"] = QString::fromStdString(book.baseCurrency);
      // The same test guards setBaseCurrency, so the tile offers a choice just when the setter
      // would get past it.
      row["canPick"] = !hasEntries;
      row["ratesEditable"] = flags.managesCurrent;
      if (hasEntries)
        row["note"] = t.pick("This ledger already has entries. The base currency can't be changed.",
                             "В книге уже есть записи, базовую валюту менять нельзя.", "已有流水，不能再改本位币。");
    }
    tiles.append(row);
  }
  return tiles;
}

void BookSettingsModel::rebuild() {
  const AppState* state = VomaScope::state();
  // Without a state the last values stay, but changed is still emitted, as the locale may be what
  // changed.
  if (state) {
    const Book book = shownBook(*state, bookId_.toStdString());
    const HubFlags flags = flagsOf(*state, book);
    shownId_ = QString::fromStdString(book.id);
    name_ = QString::fromStdString(book.name);
    coverPath_ = QString::fromStdString(book.coverPath.value_or(std::string()));
    manages_ = flags.manages;
    tiles_ = tilesFor(flags, book);
  }
  emit changed();
}

void BookSettingsModel::bringUp() {
  AppState* state = VomaScope::state();
  if (!state) return;
  const std::string id = bookId_.toStdString();
  if (catalogBook(*state, id) && id != state->currentBookId) {
    // The book asked for is in the catalog but is not the current one, so it has to be requested
    // first.
    state->opening().requestBook(id);
  } else if (!state->bookContentsReady(state->currentBookId) && state->opening().openingBookId() != state->currentBookId) {
    // Reached when the current book is the one to show but its contents are not ready. It is
    // skipped while that book is already being opened, so repeated calls do not start the work
    // twice.
    state->opening().finishOpeningBook();
  }
}

void BookSettingsModel::setBaseCurrency(const QString& code) {
  AppState* state = VomaScope::state();
  if (!state) return;
  const Book book = shownBook(*state, bookId_.toStdString());
  // The typed code is brought to the catalog's form: " usd " becomes "USD".
  const std::string picked = code.trimmed().toUpper().toStdString();
  // Checked again here, since entries may have arrived after the tile was built.
  if (state->catalog().bookHasEntries(book.id) || !isBaseCurrencyAllowed(picked)) return;
  BookUpdate update;
  update.baseCurrency = picked;
  state->catalog().updateBook(book.id, update);
}

QString BookSettingsModel::settleName(const QString& text) {
  // The old name is passed as empty, so the answer depends on the typed text alone. A name the
  // rule refuses comes back as an empty string.
  const auto name = renamedBookName({}, text.toStdString());
  return name ? QString::fromStdString(*name) : QString();
}

// Saves the name at once and then syncs in the background. The caller hears of the outcome through
// notice: failure, still syncing or synced. A refused or unchanged catalog name is told apart by
// reading the book back.
void BookSettingsModel::rename(const QString& typed) {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  const Book book = shownBook(*state, bookId_.toStdString());
  const auto name = renamedBookName(book.name, typed.toStdString());
  if (!name) return;
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  // Copied for the coroutine, which must not read localeName_ from a model that may be gone.
  const QString locale = localeName_;
  BookUpdate update;
  update.name = *name;
  state->catalog().updateBook(book.id, update);
  const Book* after = catalogBook(*state, book.id);
  // The update's own result is not used; the catalog is read back, and if the name did not take,
  // the user is told so and no sync starts.
  if (!after || after->name != *name) {
    emit notice(t.pick("No permission", "Нет доступа", "没有权限"), QStringLiteral("failure"));
    return;
  }
  QPointer<BookSettingsModel> self(this);
  const std::string id = book.id;
  const bool local = book.mode == BookMode::local;
  Pending::start([state, self, id, local, locale]() -> QCoro::Task<> {
    const AppLocalizations& t = lookupAppLocalizations(locale);
    co_await state->flushPendingWrites();
    // A local book has nothing to sync, so it ends here without a notice once its writes are
    // flushed.
    if (!self || !state || local) co_return;
    const SyncRunOutcome outcome = co_await state->syncBook(id);
    // Both pointers are tested again after each await, since either object may have been destroyed
    // meanwhile.
    if (!self || !state) co_return;
    if (outcome.status) {
      emit self->notice(syncStatusText(t, outcome.status), QStringLiteral("failure"));
      co_return;
    }
    const SyncStatusSource* status = state->syncStatus();
    const std::vector<std::string> keys = status ? status->pendingSyncKeys(id) : std::vector<std::string>{};
    // A sync can end without an error and still leave the catalog, which holds the name, waiting
    // to be sent. Only when that key is gone is the rename reported as synced.
    if (std::find(keys.begin(), keys.end(), "catalog") != keys.end())
      emit self->notice(t.pick("Syncing", "Синхронизация", "正在同步"), QStringLiteral("info"));
    else
      emit self->notice(t.pick("Already synced", "Уже синхронизировано", "已经同步"), QStringLiteral("success"));
  });
}

void BookSettingsModel::leave(bool localOnly) {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  // Set before the coroutine starts, so the page can show the wait from the first moment. It is
  // cleared only when leaving ends in a message; after home or fallback it stays set.
  leaving_ = true;
  emit changed();
  QPointer<BookSettingsModel> self(this);
  const std::string id = shownBook(*state, bookId_.toStdString()).id;
  const QString locale = localeName_;
  Pending::start([state, self, id, localOnly, locale]() -> QCoro::Task<> {
    const AppLocalizations& t = lookupAppLocalizations(locale);
    const CloudWord word = co_await state->catalog().leaveJoinedBook(id, localOnly);
    // The state is not used after this await, so only the model is tested.
    if (!self) co_return;
    // When leaving on this device only, anything but "left" becomes a message, and leaveStepOf is
    // not asked; otherwise it chooses the step.
    const LeaveStep step = localOnly && word != "left" ? LeaveStep::message : leaveStepOf(word);
    if (step == LeaveStep::home) {
      emit self->leaveDone(QStringLiteral("home"), {});
    } else if (step == LeaveStep::fallback) {
      emit self->leaveDone(QStringLiteral("fallback"), {});
    } else {
      // Cleared before leaveDone, so a handler that shows the message already finds the page
      // usable again.
      self->stopLeaving();
      emit self->leaveDone(QStringLiteral("message"), grantFailureText(t, word));
    }
  });
}

void BookSettingsModel::stopLeaving() {
  // Calling this when nothing is under way emits no signal.
  if (!leaving_) return;
  leaving_ = false;
  emit changed();
}

}  // namespace voma
