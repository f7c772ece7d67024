#pragma once
// What the pages show of a saved cloud, and the cloud a book's page may hand on:
// the row title and subtitle, whether the cloud may create books, the probe's
// message, the cloud of the open book without its creation token, and a cloud
// as the map QML passes around.
#include <QString>
#include <QVariantMap>
#include <optional>

#include "domain/records/local_profile.h"
#include "domain/sync/cloud_reach.h"

namespace voma {

class AppLocalizations;
class AppState;

// The trimmed name, unless it is empty or merely the host label or the address.
QString cloudRowTitle(const AppLocalizations& texts, const SavedCloud& cloud);
QString cloudRowSubtitle(const SavedCloud& cloud);
bool cloudCanCreate(const SavedCloud& cloud);
// Empty for ok.
QString cloudReachText(const AppLocalizations& texts, CloudReach reach);

// The open cloud book's server, as someone joining it needs it: never a token.
std::optional<SavedCloud> joinOnlyCloudOf(const AppState& state);

QVariantMap cloudMap(const SavedCloud& cloud);
SavedCloud cloudOfMap(const QVariantMap& map);

}  // namespace voma
