/*
 * Edits one member of the open book: alias, note, roles and bound devices. setMemberId copies the
 * member's values into fields once, and the user's ticks then live in picked_ until save writes
 * them, while roles and devices are read from the state on each call. save either updates the
 * member directly or, for a member still without a device, first invites the scanned one and
 * updates after that succeeds. Calls that wait on the state set busy_ first, which makes the other
 * actions return early, and hold the editor and the state by QPointer. Results leave as the
 * signals message, closed and leftBook.
 */
#include "features/book/member_editor.h"

#include <QPointer>
#include <QVariantMap>
#include <algorithm>

#include "domain/common/white_space.h"
#include "domain/pairing/device_code.h"
#include "domain/records/person.h"
#include "features/book/grant_failure.h"
#include "features/book/member_device_rows.h"
#include "features/book/setup_refusal.h"
#include "features/docs/doc_labels.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/members/invite_types.h"
#include "state/pending.h"
#include "state/devices/owner_device_desk.h"
#include "state/members/member_invites.h"
#include "domain/names/member_label.h"

namespace voma {
namespace {

QString limitText(const AppLocalizations& t) {
  return t.pick("Device limit reached. Remove an unused device to add a new one.",
                "Достигнут предел устройств. Удалите ненужное, чтобы добавить новое.",
                "设备数已达上限。移除不用的设备后再添加。");
}

QString entriesText(const AppLocalizations& t) {
  return t.pick("This member is used by entries and cannot be deleted.",
                "Этот участник есть в записях, удалить его нельзя.", "这个成员已用于流水，不能删除。");
}

QString noRoleText(const AppLocalizations& t) {
  return t.pick("Select at least one role before inviting a device",
                "Перед приглашением устройства выберите хотя бы одну роль", "邀请设备前请至少选择一个角色");
}

// The copy is made within the one expression, so nothing points into the temporary string after it
// is gone.
std::string trimmed(const QString& text) { return std::string(trimWhiteSpace(text.toStdString())); }

}  // namespace

MemberEditor::MemberEditor(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { emit changed(); })) {}

MemberEditor::~MemberEditor() = default;

const AppLocalizations& MemberEditor::texts() const { return lookupAppLocalizations(localeName_); }

void MemberEditor::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  emit changed();
}

// Loads the member once; later changes in the state redraw its devices but keep
// what the user typed and ticked.
void MemberEditor::setMemberId(const QString& id) {
  if (id == memberId_) return;
  memberId_ = id;
  const AppState* state = VomaScope::state();
  const auto found = member();
  if (state && found) {
    const std::string self = state->device.deviceId;
    alias_ = QString::fromStdString(found->alias.value_or(std::string()));
    note_ = QString::fromStdString(found->note.value_or(std::string()));
    code_ = found->deviceCode.value_or(std::string());
    picked_ = found->permGroupIds;
    // The member is the user's own if its id is this device's id or if this device is among its
    // devices.
    ownMember_ = found->id == self || found->ownsDevice(self);
    // Read-only turns save into a plain close that writes nothing.
    readOnly_ = found->role == MemberRole::owner || ownMember_;
    // Settled at load time: save later uses it to decide whether the stored code must be enrolled
    // as a device.
    needsFirstDevice_ = found->role != MemberRole::owner && !found->hasDevice();
  }
  emit changed();
}

std::optional<Person> MemberEditor::member() const {
  const AppState* state = VomaScope::state();
  return state ? state->members().person(memberId_.toStdString()) : std::nullopt;
}

// A missing state counts as local, so nothing is sent out in that case.
bool MemberEditor::local() const {
  const AppState* state = VomaScope::state();
  return !state || state->book().mode == BookMode::local;
}

QVariantList MemberEditor::roles() const {
  QVariantList rows;
  const AppState* state = VomaScope::state();
  if (!state) return rows;
  for (const PermissionGroup& group : state->members().groupsOf(state->currentBookId)) {
    // The tick comes from picked_, not from the stored member, so unsaved changes are shown.
    rows.append(QVariantMap{{"id", QString::fromStdString(group.id)},
                            {"title", permGroupTitle(texts(), group)},
                            {"ticked", std::find(picked_.begin(), picked_.end(), group.id) != picked_.end()}});
  }
  return rows;
}

QVariantList MemberEditor::devices() const {
  QVariantList rows;
  const AppState* state = VomaScope::state();
  const auto found = member();
  if (!state || !found) return rows;
  const AppLocalizations& t = texts();
  for (const MemberDevice& device : found->boundDevices()) {
    const bool self = device.id == state->device.deviceId;
    QString subtitle;
    // An expiry above 0 marks an invite not yet answered, and this text takes precedence over
    // "This device".
    if (device.inviteExpiresAt > 0) {
      subtitle = t.pick("Waiting to join", "Ожидает подключения", "等待加入");
    } else if (self) {
      subtitle = t.pick("This device", "Это устройство", "本机");
    }
    rows.append(QVariantMap{{"id", QString::fromStdString(device.id)},
                            {"code", QString::fromStdString(device.code)},
                            {"title", QString::fromStdString(memberDeviceTitle(device))},
                            {"subtitle", subtitle},
                            {"plugin", isPluginDevice(device)},
                            {"removable", !self}});
  }
  return rows;
}

bool MemberEditor::canAddDevice() const {
  const auto found = member();
  return found && found->boundDevices().size() < kMaxMemberDevices;
}

QStringList MemberEditor::pickedRoles() const {
  QStringList ids;
  for (const std::string& id : picked_) ids.append(QString::fromStdString(id));
  return ids;
}

// Removes the id if present, else appends it, so ids stand in the order they were ticked after
// those loaded.
void MemberEditor::toggleRole(const QString& groupId) {
  const std::string id = groupId.toStdString();
  const auto found = std::find(picked_.begin(), picked_.end(), id);
  if (found != picked_.end()) {
    picked_.erase(found);
  } else {
    picked_.push_back(id);
  }
  emit changed();
}

void MemberEditor::setBusy(bool busy) {
  busy_ = busy;
  emit changed();
}

// Picked ids count only if the open book still has that group. If picked_ holds one id whose group
// was deleted, the answer is false even though the list is not empty.
bool MemberEditor::pickedAnyRole(const AppState& state) const {
  const std::vector<PermissionGroup> groups = state.members().groupsOf(state.currentBookId);
  return std::any_of(groups.begin(), groups.end(), [&](const PermissionGroup& g) {
    return std::find(picked_.begin(), picked_.end(), g.id) != picked_.end();
  });
}

// Writes the current ticks along with the texts. A refusal is reported here, so callers just close
// on true and add no message of their own.
bool MemberEditor::update(AppState& state, const std::string& alias, const std::string& note,
                          const std::optional<std::string>& deviceCode) {
  const bool stored =
      state.members().updateMember(memberId_.toStdString(), alias, note, note.empty(), picked_, deviceCode);
  if (!stored) emit message(setupRefusedNotice(texts()));
  return stored;
}

// closed(true) is sent only after a stored update; closed(false) means that nothing was saved
// here.
void MemberEditor::save(const QString& alias, const QString& note) {
  AppState* state = VomaScope::state();
  if (busy_ || !state) return;
  if (readOnly_) {
    emit closed(false);
    return;
  }
  const AppLocalizations& t = texts();
  const std::string cleanAlias = trimmed(alias);
  const std::string cleanNote = trimmed(note);
  // The alias is checked in its trimmed form, the same form that is stored, so added blanks cannot
  // make a taken alias look new.
  const auto issue = state->members().aliasIssue(cleanAlias, memberId_.toStdString());
  if (issue == MemberAliasIssue::duplicate) {
    emit message(t.pick("That alias is already used by a member", "Этот псевдоним уже занят участником",
                        "这个备注名已被其他成员使用"));
    return;
  }
  if (issue == MemberAliasIssue::empty) {
    emit message(t.pick("Enter an alias first", "Сначала введите псевдоним", "请先填写备注名"));
    return;
  }
  // Enrolment needs all three: a shared book, a non-owner who had no device at load, and a code
  // that is not blank. In a local book the same member is simply updated, and the code is left
  // alone.
  const bool enrols = !local() && needsFirstDevice_ && !trimmed(QString::fromStdString(code_)).empty();
  if (!enrols) {
    if (update(*state, cleanAlias, cleanNote)) emit closed(true);
    return;
  }
  if (!pickedAnyRole(*state)) {
    emit message(noRoleText(t));
    return;
  }
  enrolFirstDevice(*state, cleanAlias, cleanNote);
}

// The invite goes out first and the member is written only once it has a ticket, so a failed
// invite leaves alias, note and roles unsaved and the editor open for another try.
void MemberEditor::enrolFirstDevice(AppState& state, const std::string& alias, const std::string& note) {
  const AppLocalizations& t = texts();
  const auto card = parseDeviceCard(code_);
  if (!card) {
    emit message(t.pick("Scan the device QR code or paste the complete public key text. The short device code alone cannot be used.",
                        "Отсканируйте QR-код устройства или вставьте полный текст открытого ключа. Одного короткого кода устройства недостаточно.",
                        "请扫描设备二维码或粘贴完整的公钥文本，仅有设备短码无法使用。"));
    return;
  }
  const std::vector<Person> people = state.members().membersOf(state.currentBookId);
  const bool heldElsewhere = std::any_of(people.begin(), people.end(), [&](const Person& p) {
    // The edited member is left out of the search, so its own card is no conflict. For others,
    // either the device id as member id or a matching card is enough.
    return p.id != memberId_.toStdString() && (p.id == card->deviceId || p.hasCard(*card));
  });
  if (heldElsewhere) {
    emit message(t.pick("This device is already in the ledger", "Это устройство уже есть в книге", "这台设备已在账本中"));
    return;
  }
  InviteRequest request;
  request.card = *card;
  // Caps and accounts are worked out from the ticked roles, not the stored ones, so the invite
  // carries the rights the user sees on the page.
  request.groupIds = picked_;
  request.bookCap = state.members().bookCapForGroups(picked_);
  request.accountCap = state.members().accountCapForGroups(picked_);
  request.accountIds = state.members().accountsForGroups(picked_);
  request.memberId = memberId_.toStdString();
  setBusy(true);
  QPointer<AppState> guard(&state);
  QPointer<MemberEditor> self(this);
  // alias and note are captured as copies, because the references this method received may end
  // while the invite is awaited.
  Pending::start([guard, self, request, alias, note]() -> QCoro::Task<> {
    const InviteOutcome outcome = co_await guard->memberInvites().inviteDevice(request);
    if (!self || !guard) co_return;
    // Released before the outcome is looked at, so the editor can be used again after a failure
    // too.
    self->setBusy(false);
    if (!outcome.ticket) {
      emit self->message(grantFailureText(self->texts(), outcome.error));
      co_return;
    }
    // Stores the payload of the parsed card, not the text in code_.
    if (self->update(*guard, alias, note, request.card.payload())) emit self->closed(true);
  });
}

// True means the page may go on to ask for confirmation. A member with entries gets the reason as
// a message instead, so no question is asked that could only end in a refusal.
bool MemberEditor::deleteAsks() {
  const AppState* state = VomaScope::state();
  if (busy_ || !state) return false;
  if (!state->members().memberHasEntries(memberId_.toStdString())) return true;
  emit message(entriesText(texts()));
  return false;
}

void MemberEditor::deleteMember() {
  QPointer<AppState> state(VomaScope::state());
  if (busy_ || !state) return;
  setBusy(true);
  QPointer<MemberEditor> self(this);
  const std::string id = memberId_.toStdString();
  // deleteAsks is only a first check: the state decides again here and may still answer "entries"
  // or "doc_in_use". No word at all means the member is gone.
  Pending::start([state, self, id]() -> QCoro::Task<> {
    const std::optional<std::string> word = co_await state->members().deleteMember(id);
    if (!self || !state) co_return;
    self->setBusy(false);
    const AppLocalizations& t = self->texts();
    if (!word) {
      emit self->closed(false);
    } else if (*word == "doc_in_use") {
      emit self->message(t.pick(
          "This member is referenced by an open document. Complete the related documents before deleting them.",
          "Участник указан в открытом документе. Завершите связанные документы, прежде чем удалять его.",
          "这个成员还在未完成的单据中，请先完成相关单据再删除。"));
    } else if (*word == "entries") {
      emit self->message(entriesText(t));
    } else {
      // Any other word goes into the general grant message, which shows its code at the end.
      emit self->message(grantFailureText(t, word));
    }
  });
}

// Either an id or a code is enough to name the device: an empty id with a code passes, both empty
// do not. The device in use is recognised by its id.
bool MemberEditor::removeAsks(const QString& deviceId, const QString& code) const {
  const AppState* state = VomaScope::state();
  if (busy_ || !state || (deviceId.isEmpty() && code.isEmpty())) return false;
  return deviceId.toStdString() != state->device.deviceId;
}

void MemberEditor::removeDevice(const QString& deviceId, const QString& code) {
  QPointer<AppState> state(VomaScope::state());
  // Repeats the check made before the question, which also covers a missing state and a call still
  // running, so state can be used below.
  if (!removeAsks(deviceId, code)) return;
  setBusy(true);
  QPointer<MemberEditor> self(this);
  const std::string memberId = memberId_.toStdString();
  Pending::start([state, self, memberId, id = deviceId.toStdString(), text = code.toStdString()]() -> QCoro::Task<> {
    const CloudWord word = co_await state->ownerDeviceDesk().removeMemberDevice(id, memberId, text);
    if (!self || !state) co_return;
    self->setBusy(false);
    // "left" is an outcome of its own rather than a failure: it is announced by leftBook, without
    // a message. An empty word needs no signal beyond the changed sent by setBusy.
    if (word == "left") {
      emit self->leftBook();
    } else if (word) {
      emit self->message(grantFailureText(self->texts(), word));
    }
  });
}

// Says why when the device limit or the role rule stands in the way, but answers a plain false
// while busy or without a state.
bool MemberEditor::addDeviceAllowed() {
  const AppState* state = VomaScope::state();
  const auto found = member();
  if (busy_ || !state) return false;
  if (!found || found->boundDevices().size() >= kMaxMemberDevices) {
    emit message(limitText(texts()));
    return false;
  }
  // Owners need no role. For others the current ticks count, even unsaved ones, and at least one
  // must belong to a group of the open book.
  if (found->role != MemberRole::owner && !pickedAnyRole(*state)) {
    emit message(noRoleText(texts()));
    return false;
  }
  return true;
}

}  // namespace voma
