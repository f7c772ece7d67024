/*
 * Gives an existing member of the open book one more device, on behalf of a QML page. The page's
 * properties are set first, then componentComplete ticks the starting roles once; from then on
 * changes only rebuild the rows shown. confirm checks the request against the state, sets busy_
 * and sends it in a coroutine that ends in done or refused. While busy_ is set, toggle and confirm
 * do nothing.
 */
#include "features/invite/add_member_device.h"

#include <QPointer>

#include "domain/pairing/device_code.h"
#include "features/invite/invite_texts.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/devices/extra_device.h"
#include "state/members/book_members.h"
#include "state/pending.h"
#include "state/devices/owner_device_desk.h"

namespace voma {

AddMemberDevice::AddMemberDevice(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {}

// Defined here because the header only declares StateFollower, and the unique_ptr needs the full
// type to delete it.
AddMemberDevice::~AddMemberDevice() = default;

// QML calls this after the initial properties are set, so the picks see both the member and the
// given roles in whatever order the page lists them.
void AddMemberDevice::componentComplete() {
  fillPicks();
  rebuild();
}

void AddMemberDevice::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  rebuild();
}

void AddMemberDevice::setCardText(const QString& text) {
  cardText_ = text;
  emit changed();
}

void AddMemberDevice::setMemberId(const QString& id) {
  memberId_ = id;
  rebuild();
}

void AddMemberDevice::setPermGroupIds(const QVariant& ids) {
  permGroupIds_ = ids;
  emit changed();
}

// Once, before the page is first drawn: later changes of the member do not retick.
void AddMemberDevice::fillPicks() {
  if (filled_) return;
  filled_ = true;
  std::vector<std::string> ids;
  // A list that was given wins even when it is empty, and then nothing is ticked. Only an unset or
  // null value falls back to the member's own roles.
  if (permGroupIds_.isValid() && !permGroupIds_.isNull()) {
    for (const QString& id : permGroupIds_.toStringList()) ids.push_back(id.toStdString());
  } else if (const AppState* state = VomaScope::state()) {
    if (const std::optional<Person> person = state->members().person(memberId_.toStdString())) ids = person->permGroupIds;
  }
  picks_.set(std::move(ids));
}

QString AddMemberDevice::shortCode() const {
  const std::optional<DeviceCard> card = parseDeviceCard(cardText_.toStdString());
  return card ? QString::fromStdString(deviceShortCode(card->deviceId)) : QString();
}

QString AddMemberDevice::memberLabel() const {
  const AppState* state = VomaScope::state();
  if (!state) return {};
  const std::optional<Person> person = state->members().person(memberId_.toStdString());
  return person ? QString::fromStdString(state->members().memberLabel(person)) : QString();
}

bool AddMemberDevice::canToggle() const {
  const AppState* state = VomaScope::state();
  return !busy_ && state && state->members().canManageMembers();
}

void AddMemberDevice::rebuild() {
  const AppState* state = VomaScope::state();
  roles_ = state ? picks_.rows(*state, lookupAppLocalizations(localeName_)) : QVariantList{};
  emit changed();
}

void AddMemberDevice::toggle(const QString& roleId) {
  if (!canToggle()) return;
  picks_.toggle(roleId.toStdString());
  rebuild();
}

void AddMemberDevice::confirm() {
  QPointer<AppState> state(VomaScope::state());
  if (busy_ || !state) return;
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  const std::optional<Person> person = state->members().person(memberId_.toStdString());
  // An unknown member is refused with the same text as a full one. With a limit of 5, a member
  // with four devices passes and one with five does not.
  if (!person || person->boundDevices().size() >= kDeviceLimit) {
    emit refused(deviceLimitText(t));
    return;
  }
  // An owner may go on without a role; others need at least one picked role that still exists in
  // the book.
  if (person->role != MemberRole::owner && !picks_.anyExisting(*state)) {
    emit refused(pickARoleText(t));
    return;
  }
  busy_ = true;
  rebuild();
  ExtraDevice request{memberId_.toStdString(), cardText_.toStdString(), false, std::nullopt, "", picks_.ids()};
  // The page or the state can be destroyed while the request is under way, so both are held by
  // pointers that turn null. The request itself is a copy and keeps the roles as they were at this
  // moment.
  QPointer<AddMemberDevice> self(this);
  Pending::start([self, state, request]() -> QCoro::Task<> {
    CloudWord word = std::string("connect");
    try {
      if (state) word = co_await state->ownerDeviceDesk().addExtraDevice(request);
    } catch (const std::exception&) {
      word = std::string("connect");
    }
    if (!self) co_return;
    // No word means success. busy_ stays set on this path, so a second confirm cannot send the
    // device again while the page closes.
    if (!word) {
      emit self->done();
      co_return;
    }
    self->busy_ = false;
    self->rebuild();
    // Looked up anew, because the language may have changed during the wait.
    const AppLocalizations& t = lookupAppLocalizations(self->localeName_);
    if (*word == "full") {
      emit self->refused(deviceLimitText(t));
    } else if (*word == "duplicate" || *word == "invalid") {
      emit self->refused(deviceAlreadyInBookText(t));
    } else {
      emit self->refused(grantNotSentText(t, word));
    }
  });
}

}  // namespace voma
