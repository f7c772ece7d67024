/*
 * Turns the state's payees into plain maps for the list page, rebuilding all rows at construction
 * and on each callback of the follower. The two static helpers need no list object; the payee
 * editor uses the same picture URL.
 */
#include "features/me/payee_list.h"

#include <QByteArray>
#include <QVariantMap>

#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "state/app_state.h"

namespace voma {

ReimbursePayeeList::ReimbursePayeeList(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  rebuild();
}

ReimbursePayeeList::~ReimbursePayeeList() = default;

QString ReimbursePayeeList::maskedPartsOf(const ReimbursePayee& payee) {
  QString parts;
  // The name comes before the account tail, and a missing part takes its separator with it: with
  // only a tail of "****2345" the result is " · ****2345".
  for (const std::optional<std::string>& part : {payee.maskedName(), payee.maskedTail()}) {
    if (part) parts += QStringLiteral(" · ") + QString::fromStdString(*part);
  }
  return parts;
}

QString ReimbursePayeeList::imageUrlOf(const std::optional<std::string>& image) {
  // An empty byte string counts as no picture, like an absent one.
  if (!image || image->empty()) return {};
  // The image element finds the kind of picture from its bytes.
  return QStringLiteral("data:image/png;base64,") +
         QString::fromLatin1(QByteArray::fromStdString(*image).toBase64());
}

void ReimbursePayeeList::rebuild() {
  // Cleared before the state is looked up, so a missing state leaves an empty list and no stale
  // rows.
  rows_.clear();
  if (const AppState* state = VomaScope::state()) {
    for (const ReimbursePayee& payee : state->reimbursePayees) {
      rows_.append(QVariantMap{{"id", QString::fromStdString(payee.id)},
                               {"institution", QString::fromStdString(payee.institution).trimmed()},
                               {"masked", maskedPartsOf(payee)},
                               {"note", QString::fromStdString(payee.note).trimmed()},
                               {"image", imageUrlOf(payee.image)}});
    }
  }
  emit changed();
}

}  // namespace voma
