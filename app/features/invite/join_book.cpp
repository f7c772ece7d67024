/*
 * Waits on one chosen cloud for invitations and joins the books they name. The timer and select
 * both call poll, which asks the cloud in a coroutine, accepts the picked claims in turn and ends
 * in settle; retry repeats a single held claim outside that path. polling_ and joining_ are the
 * shared guards: poll and retry return while either is set, so a coroutine that ends with this
 * object alive has to clear what it set.
 */
#include "features/invite/join_book.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "domain/pairing/cloud_address.h"
#include "features/clouds/saved_cloud_views.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_join.h"
#include "state/pending.h"
#include "state/catalog/book_opening.h"

namespace voma {

JoinBook::JoinBook(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  timer_.setInterval(kPollMs);
  connect(&timer_, &QTimer::timeout, this, &JoinBook::poll);
  // Runs for the object's whole life; with no cloud chosen, a tick ends at poll's guard.
  timer_.start();
  rebuild();
}

JoinBook::~JoinBook() = default;

void JoinBook::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  rebuild();
}

// Looks the id up at each call, so removing the saved cloud stops the polls without a reset of
// chosenId_.
std::optional<SavedCloud> JoinBook::chosen() const {
  const AppState* state = VomaScope::state();
  if (!state || chosenId_.isEmpty()) return std::nullopt;
  for (const SavedCloud& cloud : state->savedClouds) {
    if (QString::fromStdString(cloud.id) == chosenId_) return cloud;
  }
  return std::nullopt;
}

// Progress is tested before retry because unfinished_ is already set while a claim is being
// accepted; the other order would offer a retry during a running join.
QString JoinBook::view() const {
  const AppState* state = VomaScope::state();
  if (joining_ || (state && state->opening().openingJoinPull())) return QStringLiteral("progress");
  if (unfinished_) return QStringLiteral("retry");
  return QStringLiteral("waiting");
}

QString JoinBook::deviceCode() const {
  const AppState* state = VomaScope::state();
  return state ? QString::fromStdString(state->device.deviceCode) : QString();
}

QString JoinBook::deviceCardText() const {
  const AppState* state = VomaScope::state();
  return state ? QString::fromStdString(state->deviceCardText) : QString();
}

// Rounds to the nearest whole percent: 2 of 3 gives 66.67 and so 67. A total of zero or less
// counts as unknown, which also keeps the division valid, and the clamp holds a done above the
// total at 100.
int JoinBook::percent() const {
  const AppState* state = VomaScope::state();
  const auto progress = state ? state->opening().openingProgress() : std::nullopt;
  if (!progress || progress->total <= 0) return -1;
  const double exact = static_cast<double>(progress->done) * 100.0 / static_cast<double>(progress->total);
  return std::clamp(static_cast<int>(std::lround(exact)), 0, 100);
}

void JoinBook::copyCard() const { QGuiApplication::clipboard()->setText(deviceCardText()); }

void JoinBook::rebuild() {
  clouds_.clear();
  if (const AppState* state = VomaScope::state()) {
    const AppLocalizations& t = lookupAppLocalizations(localeName_);
    for (const SavedCloud& cloud : state->savedClouds) {
      const QString id = QString::fromStdString(cloud.id);
      clouds_.append(QVariantMap{{"id", id},
                                 {"title", cloudRowTitle(t, cloud)},
                                 {"subtitle", QString::fromStdString(cloudHostLabel(cloud.url))},
                                 {"chosen", id == chosenId_}});
    }
  }
  emit changed();
}

void JoinBook::select(const QString& cloudId) {
  chosenId_ = cloudId;
  rebuild();
  // Asks the new cloud without waiting for the next tick. If a poll is still running, this call
  // returns at the guard and settle makes up for it.
  poll();
}

void JoinBook::poll() {
  QPointer<AppState> state(VomaScope::state());
  const std::optional<SavedCloud> cloud = chosen();
  if (!state || polling_ || joining_ || !cloud) return;
  polling_ = true;
  // Kept to tell after the await whether the answer still belongs to the chosen cloud.
  const QString asked = chosenId_;
  QPointer<JoinBook> self(this);
  Pending::start([self, state, cloud = *cloud, asked]() -> QCoro::Task<> {
    try {
      const std::vector<ClaimedBook> claims = co_await state->bookJoin().pendingInvites(cloud.url, cloud.pin);
      if (self && state && self->chosenId_ == asked && !claims.empty()) {
        self->joining_ = true;
        self->rebuild();
        bool all = true;
        for (const ClaimedBook& claim : pickPendingInvites(claims)) {
          // Set before the await, so a false result or an exception leaves this claim held for
          // retry. A success clears it; a failure ends the loop with the later claims untouched.
          self->unfinished_ = claim;
          const bool joined = co_await state->bookJoin().acceptInvite(claim);
          if (!self) co_return;
          if (!joined) {
            all = false;
            break;
          }
          self->unfinished_.reset();
        }
        if (all) emit self->joined();
      }
    } catch (const std::exception& e) {
      qDebug().noquote() << "voma join failed" << typeid(e).name();
    }
    if (self) self->settle(asked);
  });
}

// After a poll, whatever it found: the flags clear, and a cloud picked meanwhile is polled now.
void JoinBook::settle(const QString& asked) {
  polling_ = false;
  joining_ = false;
  rebuild();
  // Must follow the clearing of the flags, or poll would return at its guard.
  if (chosenId_ != asked) poll();
}

void JoinBook::retry() {
  QPointer<AppState> state(VomaScope::state());
  if (!state || !unfinished_ || polling_ || joining_) return;
  joining_ = true;
  rebuild();
  QPointer<JoinBook> self(this);
  Pending::start([self, state, claim = *unfinished_]() -> QCoro::Task<> {
    // Stays false when retryJoin throws, so joined is emitted on success alone.
    bool joined = false;
    try {
      joined = co_await state->bookJoin().retryJoin(claim);
    } catch (const std::exception& e) {
      qDebug().noquote() << "voma join retry failed" << typeid(e).name();
    }
    if (!self) co_return;
    self->joining_ = false;
    self->rebuild();
    if (joined) emit self->joined();
  });
}

}  // namespace voma
