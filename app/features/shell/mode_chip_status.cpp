#include "features/shell/mode_chip_status.h"

#include "features/home/sync_status_board.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"

namespace voma {

ModeChipStatus::ModeChipStatus(QObject* parent)
    : QObject(parent),
      follower_(std::make_unique<StateFollower>(StateFollower::Pulses::syncOnly, [this] { rebuild(); })) {
  rebuild();
}

ModeChipStatus::~ModeChipStatus() = default;

void ModeChipStatus::setBookId(const QString& id) {
  if (id == bookId_) return;
  bookId_ = id;
  rebuild();
}

void ModeChipStatus::setLocaleName(const QString& name) {
  if (name == localeName_ || !isSupportedLocale(name)) return;
  localeName_ = name;
  rebuild();
}

void ModeChipStatus::rebuild() {
  const AppState* state = VomaScope::state();
  const std::string book = !bookId_.isEmpty() || !state ? bookId_.toStdString() : state->currentBookId;
  const SyncActivity activity = readSyncActivity(state, book).activity;
  icon_ = syncActivityIcon(activity);
  label_ = syncActivityLabel(lookupAppLocalizations(localeName_), activity);
  emit changed();
}

}  // namespace voma
