/*
 * Names the person behind a recorded action and joins that name to the time. The label function is
 * a chain of early returns that narrows from anybody, to owners, to the viewer's own owner
 * identity on a different device. Where a step lacks the person or the device, it falls back to
 * the member label.
 */
#include "features/book/op_actor_label.h"

#include "domain/common/date_text.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/devices/owner_device_desk.h"

namespace voma {

QString opActorLabel(const AppState& state, const AppLocalizations& t, const std::string& actorId,
                     const std::string& bookId, const std::optional<std::string>& deviceId) {
  const BookMembers& members = state.members();
  const std::optional<Person> person = members.person(actorId);
  const QString label = QString::fromStdString(members.memberLabel(person));
  if (!person || person->role != MemberRole::owner) return label;
  if (!members.isMe(actorId, bookId)) return t.pick("Book owner", "Владелец книги", "账本主人");
  // Only a device other than this one is worth naming. A record without a device id, or with this
  // device's own id, keeps the plain label.
  if (!deviceId || deviceId->empty() || *deviceId == state.device.deviceId) return label;
  const std::optional<OwnerDevice> device = state.ownerDeviceDesk().ownerDeviceOf(bookId, *deviceId);
  if (!device) return label;
  // A device still under the default name "我" ("me") is named by its kind.
  const QString name = QString::fromStdString(device->name).trimmed();
  if (!name.isEmpty() && name != QStringLiteral("我")) return name;
  // Reached with a blank name as well as the default one; every kind except desktop reads as a
  // phone.
  return device->kind == OwnerDeviceKind::desktop ? t.pick("Desktop", "Компьютер", "桌面端")
                                                  : t.pick("Phone", "Телефон", "移动端");
}

QString opWhoAndWhen(const AppState& state, const AppLocalizations& t, const std::string& actorId,
                     const std::string& bookId, const std::optional<std::string>& deviceId, TimePoint at,
                     const QString& locale) {
  const std::string tag = locale.toStdString();
  const QString when = QString::fromStdString(formatDateSkeleton(at, tag, "MMMd")) + u' ' +
                       QString::fromStdString(formatDateSkeleton(at, tag, "Hm"));
  const QString actor = opActorLabel(state, t, actorId, bookId, deviceId);
  return actor.isEmpty() ? when : actor + QStringLiteral(" · ") + when;
}

}  // namespace voma
