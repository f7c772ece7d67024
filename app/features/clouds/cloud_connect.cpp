/*
 * Takes a cloud from input to saved, one attempt at a time. saveTyped and saveTicket check their
 * input and hand it to reach, which probes the server and reads its id; the attempt then goes to
 * store, at once or after confirmPinChange. busy_ is set in reach and cleared only in finish, so a
 * way out of a started attempt has to pass through finish. Both asynchronous parts hold the object
 * by QPointer and look again after each wait, because it may be gone by then.
 */
#include "features/clouds/cloud_connect.h"

#include <QPointer>

#include "domain/pairing/cloud_address.h"
#include "domain/pairing/device_code.h"
#include "domain/sync/cloud_reach.h"
#include "features/clouds/saved_cloud_views.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/pending.h"
#include "state/transfer/saved_clouds.h"

namespace voma {

CloudConnect::CloudConnect(QObject* parent) : QObject(parent) {}

void CloudConnect::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  emit changed();
}

QString CloudConnect::refusal() const {
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  if (fromTicket_) {
    return t.pick("This is not a private-cloud QR code", "Это не QR-код частного облака", "这不是私有云二维码");
  }
  return t.pick("Address and certificate pin are required. The address must use https.",
                "Нужны адрес и отпечаток сертификата. Адрес должен начинаться с https.",
                "必须填写地址和证书指纹，地址须使用 https。");
}

void CloudConnect::saveTyped(const QString& name, const QString& address, const QString& pin, const QString& token) {
  if (busy_) return;
  // Set only after the busy check: refusal() reads it, and a running attempt must keep its own
  // wording.
  fromTicket_ = false;
  SavedCloudInput input;
  input.name = name.toStdString();
  input.url = normalizeCloudUrl(address.toStdString());
  input.pin = cloudLine(pin.toStdString());
  input.token = token.trimmed().toStdString();
  if (name.trimmed().isEmpty() || !cloudAddressOk(input.url) || input.pin.empty()) {
    emit failed(refusal());
    return;
  }
  reach(Attempt{std::move(input), {}});
}

void CloudConnect::saveTicket(const QString& text) {
  if (busy_) return;
  fromTicket_ = true;
  const std::optional<CloudTicket> ticket = parseCloudTicket(text.toStdString());
  if (!ticket) {
    emit notTicket();
    return;
  }
  // Filled by position, so the values must follow the member order of SavedCloudInput; strings in
  // swapped places would still compile.
  SavedCloudInput input{ticket->cloudId, ticket->token, ticket->name, ticket->pin, ticket->url};
  reach(Attempt{std::move(input), ticket->cloudId});
}

void CloudConnect::reach(Attempt attempt) {
  busy_ = true;
  emit changed();
  QPointer<CloudConnect> self(this);
  // The raw pointer is taken before the probe starts, so a clock given to setReachClock must
  // outlive the probe.
  ReachClock* clock = clock_ ? clock_ : &steadyReachClock();
  Pending::start([self, attempt, clock]() mutable -> QCoro::Task<> {
    SavedCloudInput input = attempt.input;
    const CloudReach reach = co_await probeCloudReachForSave(input.pin, input.url, *clock);
    if (!self) co_return;
    if (reach != CloudReach::ok) {
      // Comes before the signal, so a slot that starts another save at once is not turned away by
      // busy_.
      self->finish();
      emit self->failed(cloudReachText(lookupAppLocalizations(self->localeName_), reach));
      co_return;
    }
    const std::optional<std::string> served = co_await readCloudIdentity(input.pin, input.url);
    if (!self) co_return;
    if (served && !attempt.ticketCloudId.empty() && *served != attempt.ticketCloudId) {
      self->finish();
      emit self->failed(self->refusal());
      co_return;
    }
    // A server that keeps its id to itself is saved under the ticket's, or none.
    input.cloudId = served ? *served : attempt.ticketCloudId;
    const AppState* state = VomaScope::state();
    // Without a state there is no change to ask about; if store finds none either, it ends in the
    // refusal text.
    const std::optional<CloudPinChange> change = state ? state->savedCloudDesk().pinChange(input) : std::nullopt;
    if (!change) {
      self->store(std::move(input));
      co_return;
    }
    // Kept before `asked` is emitted, since a slot may answer at once and confirmPinChange does
    // nothing while waiting_ is empty. busy_ stays true until the answer.
    self->waiting_ = input;
    const AppLocalizations& t = lookupAppLocalizations(self->localeName_);
    const QString question =
        t.pick("Books on %1 use this cloud. Its certificate pin changes from %2… to %3…. Use the new pin for them?",
               "Книги на %1 используют это облако. Отпечаток сертификата меняется с %2… на %3…. Перейти на новый?",
               "%1 上有账本在用此云端。证书指纹将从 %2… 变为 %3…。是否改用新的指纹？")
            .arg(QString::fromStdString(change->host), QString::fromStdString(pinPrefix(change->oldPin)),
                 QString::fromStdString(pinPrefix(change->newPin)));
    emit self->asked(question);
  });
}

void CloudConnect::confirmPinChange() {
  if (!waiting_) return;
  SavedCloudInput input = std::move(*waiting_);
  // Moving the value out leaves the optional engaged; the reset makes a second confirm or a late
  // decline do nothing.
  waiting_.reset();
  input.moveConfirmed = true;
  store(std::move(input));
}

void CloudConnect::declinePinChange() {
  if (!waiting_) return;
  waiting_.reset();
  finish();
}

void CloudConnect::store(SavedCloudInput input) {
  QPointer<CloudConnect> self(this);
  QPointer<AppState> state(VomaScope::state());
  Pending::start([self, state, input]() -> QCoro::Task<> {
    std::optional<SavedCloud> saved;
    try {
      // A missing state, an exception and an empty result all leave `saved` empty and end in the
      // same refusal.
      if (state) saved = co_await state->savedCloudDesk().upsert(input);
    } catch (const std::exception&) {
      saved.reset();
    }
    if (!self) co_return;
    self->finish();
    if (saved) {
      emit self->saved(cloudMap(*saved));
    } else {
      emit self->failed(self->refusal());
    }
  });
}

void CloudConnect::finish() {
  busy_ = false;
  emit changed();
}

}  // namespace voma
