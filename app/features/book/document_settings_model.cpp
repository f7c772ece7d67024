/*
 * Keeps a snapshot of one book's entry kinds, approval routes and rights, and sends switches back
 * to the state. Reading goes through rebuild, which refills the whole snapshot and emits a single
 * changed; the follower, the setters and a refused save all end there. Writing goes through
 * awaitSaved, which compares the page's book with the open one, runs the save as a coroutine and
 * restores the stored flags if it is turned down. The switch methods never touch the snapshot
 * themselves.
 */
#include "features/book/document_settings_model.h"

#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>

#include "features/book/route_summary.h"
#include "features/book/setup_refusal.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/pending.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

using Flag = bool BookFeatures::*;
// One table ties each kind name to its flag, so reading and writing cannot disagree. Each name
// must also be known to routeKindOf, because rebuild dereferences its result directly.
const std::pair<const char*, Flag> kFlags[] = {
    {"expense", &BookFeatures::expense}, {"income", &BookFeatures::income},
    {"transfer", &BookFeatures::transfer}, {"advance", &BookFeatures::advance},
    {"payment", &BookFeatures::payment}, {"collect", &BookFeatures::collect},
    {"reimburse", &BookFeatures::reimburse},
};

}  // namespace

DocumentSettingsModel::DocumentSettingsModel(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  // The book is fixed here and changes only through setBookId. When the user opens another book,
  // this id stays behind, and that difference is what awaitSaved looks for.
  if (const AppState* state = VomaScope::state()) bookId_ = QString::fromStdString(state->currentBookId);
  rebuild();
}

DocumentSettingsModel::~DocumentSettingsModel() = default;

void DocumentSettingsModel::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  rebuild();
}

void DocumentSettingsModel::setBookId(const QString& id) {
  // An empty id keeps the book taken in the constructor.
  if (id.isEmpty() || id == bookId_) return;
  bookId_ = id;
  rebuild();
}

QString DocumentSettingsModel::kindTitle(const QString& kind) const {
  return routeKindTitle(lookupAppLocalizations(localeName_), kind);
}

// Without a state the flags show their defaults, the routes stay empty, and both corpOn_ and
// manages_ are false.
void DocumentSettingsModel::rebuild() {
  const AppState* state = VomaScope::state();
  const std::string bookId = bookId_.toStdString();
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  const BookFeatures features = state ? state->featuresOf(bookId) : BookFeatures{};
  features_.clear();
  routes_.clear();
  for (const auto& [name, flag] : kFlags) {
    const QString kind = QString::fromLatin1(name);
    features_.insert(kind, features.*flag);
    if (state) routes_.insert(kind, routeSummary(*state, bookId, t, routeSteps(*state, bookId, *routeKindOf(kind))));
  }
  // This route has no member in the flag table, so it is added by hand; its switch is read from
  // the setup instead.
  const QString corp = QStringLiteral("payment_corp");
  if (state) routes_.insert(corp, routeSummary(*state, bookId, t, routeSteps(*state, bookId, *routeKindOf(corp))));
  corpOn_ = state && state->setup().corpPaymentOn(bookId);
  manages_ = state && state->members().managesBook(bookId);
  emit changed();
}

void DocumentSettingsModel::setFeature(const QString& kind, bool on) {
  const AppState* state = VomaScope::state();
  if (!state) return;
  // The state takes the flags as one set, so the stored ones are copied and only the named one is
  // changed.
  BookFeatures features = state->featuresOf(bookId_.toStdString());
  for (const auto& [name, flag] : kFlags) {
    if (kind == QLatin1String(name)) features.*flag = on;
  }
  const std::string bookId = bookId_.toStdString();
  awaitSaved([bookId, features](AppState& s) { return s.setup().setBookFeatures(bookId, features); });
}

void DocumentSettingsModel::setCorpOn(bool on) {
  const std::string bookId = bookId_.toStdString();
  awaitSaved([bookId, on](AppState& s) { return s.setup().setCorpPayment(bookId, on, std::nullopt); });
}

// Saves only while the page's book is open; a refusal is said and the stored flags shown again.
void DocumentSettingsModel::awaitSaved(std::function<QCoro::Task<bool>(AppState&)> save) {
  QPointer<AppState> state(VomaScope::state());
  QPointer<DocumentSettingsModel> self(this);
  if (!state || state->currentBookId != bookId_.toStdString()) {
    // Nothing was saved, but the control on the page may already have moved; the changed signal
    // from rebuild puts it back.
    rebuild();
    return;
  }
  Pending::start([state, self, save]() -> QCoro::Task<> {
    bool kept = false;
    try {
      kept = co_await save(*state);
    } catch (const std::exception&) {
      // An exception counts as a refusal, so the user gets the same notice either way.
      kept = false;
    }
    if (!self || kept) co_return;
    // The stored flags come back before the notice is sent, so whoever handles refused already
    // reads the true values.
    self->rebuild();
    emit self->refused(setupRefusedNotice(lookupAppLocalizations(self->localeName_)));
  });
}

}  // namespace voma
