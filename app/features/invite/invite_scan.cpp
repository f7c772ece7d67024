/*
 * Stateless helpers for a page that reads device cards: a text is a card if it parses as one, and
 * the cloud to hand on is looked up in the application state at each call.
 */
#include "features/invite/invite_scan.h"

#include "domain/pairing/device_code.h"
#include "features/clouds/saved_cloud_views.h"
#include "features/invite/invite_texts.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"

namespace voma {

bool InviteScan::isDeviceCard(const QString& text) { return parseDeviceCard(text.toStdString()).has_value(); }

QString InviteScan::notCardText(const QString& localeName) {
  return notADeviceCardText(lookupAppLocalizations(localeName));
}

QVariantMap InviteScan::joinOnlyCloud() {
  const AppState* state = VomaScope::state();
  if (!state) return {};
  const std::optional<SavedCloud> cloud = joinOnlyCloudOf(*state);
  return cloud ? cloudMap(*cloud) : QVariantMap{};
}

}  // namespace voma
