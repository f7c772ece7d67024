/*
 * Caches the current state's profile name, icon and colour for display, reading them on
 * construction and on each follower callback.
 */
#include "features/shell/profile_face.h"

#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "state/app_state.h"
#include "state/profile/app_profile.h"

namespace voma {

ProfileFace::ProfileFace(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  rebuild();
}

ProfileFace::~ProfileFace() = default;

void ProfileFace::rebuild() {
  const AppState* state = VomaScope::state();
  // Without a state the last values read stay, or the header's defaults if none were.
  if (!state) return;
  const QString name = QString::fromStdString(state->profile().name());
  const QString icon = QString::fromStdString(state->profile().icon());
  // fromRgba keeps the alpha byte, which building a QColor straight from a QRgb would ignore.
  const QColor color = QColor::fromRgba(static_cast<QRgb>(state->profile().color()));
  if (name == name_ && icon == icon_ && color == color_) return;
  name_ = name;
  icon_ = icon.isEmpty() ? QStringLiteral("user") : icon;
  color_ = color;
  emit changed();
}

}  // namespace voma
