/*
 * Holds the state behind an invite form and sends the invitation. A new locale, a toggled pick and
 * the follower's callback all end in rebuild, which reads the role rows afresh from the current
 * application state. confirm checks the alias, the device and the picks in that order, then hands
 * one request to a coroutine that ends in done or refused. busy_ spans that coroutine and blocks a
 * second confirm and a toggle meanwhile.
 */
#include "features/invite/invite_member_confirm.h"

#include <QPointer>
#include <algorithm>

#include "domain/pairing/device_code.h"
#include "features/invite/invite_texts.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/members/member_invites.h"
#include "state/pending.h"
#include "domain/names/member_label.h"

namespace voma {

InviteMemberConfirm::InviteMemberConfirm(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  // Fills the rows at once, so they do not wait for a callback of the follower.
  rebuild();
}

InviteMemberConfirm::~InviteMemberConfirm() = default;

void InviteMemberConfirm::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  rebuild();
}

void InviteMemberConfirm::setCardText(const QString& text) {
  if (text == cardText_) return;
  cardText_ = text;
  emit changed();
}

QString InviteMemberConfirm::shortCode() const {
  const std::optional<DeviceCard> card = parseDeviceCard(cardText_.toStdString());
  return card ? QString::fromStdString(deviceShortCode(card->deviceId)) : QString();
}

void InviteMemberConfirm::rebuild() {
  const AppState* state = VomaScope::state();
  roles_ = state ? picks_.rows(*state, lookupAppLocalizations(localeName_)) : QVariantList{};
  emit changed();
}

void InviteMemberConfirm::toggle(const QString& roleId) {
  if (busy_) return;
  picks_.toggle(roleId.toStdString());
  rebuild();
}

void InviteMemberConfirm::dropMissingRoles() {
  if (const AppState* state = VomaScope::state()) picks_.keepExisting(*state);
  rebuild();
}

void InviteMemberConfirm::refuse(const QString& text) {
  busy_ = false;
  emit changed();
  emit refused(text);
}

void InviteMemberConfirm::confirm(const QString& alias, const QString& note) {
  QPointer<AppState> state(VomaScope::state());
  const std::optional<DeviceCard> card = parseDeviceCard(cardText_.toStdString());
  // A running request, no state, or a text that does not parse as a card ends the call silently,
  // without refused.
  if (busy_ || !state || !card) return;
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  if (const std::optional<MemberAliasIssue> issue = state->members().aliasIssue(alias.toStdString())) {
    emit refused(*issue == MemberAliasIssue::duplicate
                     ? aliasTakenText(t)
                     : t.pick("Enter an alias first", "Сначала введите псевдоним", "请先输入备注名"));
    return;
  }
  const std::vector<Person> people = state->members().membersOf(state->currentBookId);
  if (std::any_of(people.begin(), people.end(), [&](const Person& p) { return p.hasCard(*card); })) {
    emit refused(deviceAlreadyInBookText(t));
    return;
  }
  // Deleted roles go before the emptiness test, so picks that hold only a deleted role count as
  // none; the rebuild below then shows the pruned picks.
  picks_.keepExisting(*state);
  if (picks_.ids().empty()) {
    rebuild();
    emit refused(pickARoleText(t));
    return;
  }
  busy_ = true;
  emit changed();
  // Copies what the request needs, as the coroutine may outlive this object.
  NewMemberInvite request{*card, alias.toStdString(), note.toStdString(), picks_.ids()};
  QPointer<InviteMemberConfirm> self(this);
  Pending::start([self, state, request]() -> QCoro::Task<> {
    // Stands if the state is gone before the send, so that case reads like an exception.
    std::variant<Person, std::string> outcome = std::string("connect");
    try {
      if (state) outcome = co_await state->memberInvites().inviteMember(request);
    } catch (const std::exception&) {
      outcome = std::string("connect");
    }
    // This object may be destroyed during the await, so nothing of it is touched before this
    // check.
    if (!self) co_return;
    if (std::holds_alternative<Person>(outcome)) {
      // busy_ stays set on success, so another click before the page closes cannot send the
      // invitation twice.
      emit self->done();
      co_return;
    }
    const std::string word = std::get<std::string>(outcome);
    const AppLocalizations& t = lookupAppLocalizations(self->localeName_);
    if (word == "invalid") {
      self->refuse(deviceAlreadyInBookText(t));
    } else if (word == "alias") {
      self->refuse(aliasTakenText(t));
    } else {
      self->refuse(grantNotSentText(t, word));
    }
  });
}

}  // namespace voma
