/*
 * Turns the saved clouds in the app state into rows of plain QVariant values for QML, and runs
 * their removal as a coroutine. The rows are filled only in rebuild(), which runs at construction,
 * after a new locale name and on each call from the follower. remove() leaves the rows alone: a
 * success emits nothing itself, while a refusal is worded in the current locale.
 */
#include "features/clouds/saved_clouds_list.h"

#include <QPointer>
#include <QVariantMap>

#include "features/clouds/saved_cloud_views.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/pending.h"
#include "state/transfer/saved_clouds.h"

namespace voma {

SavedCloudsList::SavedCloudsList(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  rebuild();
}

SavedCloudsList::~SavedCloudsList() = default;

void SavedCloudsList::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  rebuild();
}

void SavedCloudsList::rebuild() {
  // Cleared before the state is looked up, so without a state the list ends up empty, and
  // changed() still goes out.
  rows_.clear();
  const AppState* state = VomaScope::state();
  if (state) {
    const AppLocalizations& t = lookupAppLocalizations(localeName_);
    for (const SavedCloud& cloud : state->savedClouds) {
      rows_.append(QVariantMap{{"id", QString::fromStdString(cloud.id)},
                               {"title", cloudRowTitle(t, cloud)},
                               {"subtitle", cloudRowSubtitle(cloud)},
                               {"canCreate", cloudCanCreate(cloud)},
                               {"inUse", state->savedCloudDesk().inUse(cloud)}});
    }
  }
  emit changed();
}

void SavedCloudsList::remove(const QString& id) {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  QPointer<SavedCloudsList> self(this);
  Pending::start([self, state, id]() -> QCoro::Task<> {
    bool removed = false;
    try {
      removed = co_await state->savedCloudDesk().remove(id.toStdString());
    } catch (const std::exception&) {
      removed = false;
    }
    // The list may be destroyed while the removal is awaited; the QPointer is then null and nobody
    // is left to tell.
    if (!self || removed) co_return;
    const AppLocalizations& t = lookupAppLocalizations(self->localeName_);
    emit self->refused(t.pick("This cloud is in use and cannot be removed.",
                              "Облако используется, удалить его настройки нельзя.", "不可删除正在使用的云端。"));
  });
}

}  // namespace voma
