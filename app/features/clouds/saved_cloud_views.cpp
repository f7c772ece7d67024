/*
 * Derives the row texts and the shareable form of a saved cloud. cloudMap writes a cloud into a
 * map and cloudOfMap reads it back, so the two must agree on the six keys. joinOnlyCloudOf builds
 * a fresh cloud from the open book and leaves the token unset, which makes cloudCanCreate false
 * for it.
 */
#include "features/clouds/saved_cloud_views.h"

#include "domain/common/white_space.h"
#include "domain/pairing/cloud_address.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"

namespace voma {

QString cloudRowTitle(const AppLocalizations& texts, const SavedCloud& cloud) {
  const std::string name(trimWhiteSpace(cloud.name));
  if (!name.empty() && name != cloudHostLabel(cloud.url) && name != normalizeCloudUrl(cloud.url)) {
    return QString::fromStdString(name);
  }
  return texts.pick("Private cloud", "Частное облако", "私有云");
}

QString cloudRowSubtitle(const SavedCloud& cloud) { return QString::fromStdString(cloudHostLabel(cloud.url)); }

bool cloudCanCreate(const SavedCloud& cloud) { return !trimWhiteSpace(cloud.token).empty(); }

QString cloudReachText(const AppLocalizations& texts, CloudReach reach) {
  switch (reach) {
    case CloudReach::ok:
      return {};
    case CloudReach::failed:
      return texts.pick("Could not connect", "Не удалось подключиться", "无法连接");
    case CloudReach::pinMismatch:
      return texts.pick("Certificate pin does not match", "Отпечаток сертификата не совпадает", "证书指纹不匹配");
  }
  return {};
}

std::optional<SavedCloud> joinOnlyCloudOf(const AppState& state) {
  const Book book = state.book();
  if (book.mode == BookMode::local) return std::nullopt;
  const std::string url = normalizeCloudUrl(book.serverUrl.value_or(""));
  const std::string pin(trimWhiteSpace(book.tlsPin.value_or("")));
  if (!cloudAddressOk(url) || pin.empty()) return std::nullopt;
  // Address and pin stay the book's own; a cloud saved under the same address lends only its id,
  // name and cloud id, and there may be none.
  const SavedCloud* saved = state.savedCloudByUrl(url);
  SavedCloud cloud;
  cloud.id = saved ? saved->id : "";
  const std::string name = saved ? std::string(trimWhiteSpace(saved->name)) : "";
  // With no saved name the host label stands in; cloudRowTitle then finds name and label equal and
  // shows the generic title.
  cloud.name = name.empty() ? cloudHostLabel(url) : name;
  cloud.url = url;
  cloud.pin = pin;
  cloud.cloudId = saved ? saved->cloudId : "";
  return cloud;
}

QVariantMap cloudMap(const SavedCloud& cloud) {
  return {{"id", QString::fromStdString(cloud.id)},       {"name", QString::fromStdString(cloud.name)},
          {"url", QString::fromStdString(cloud.url)},     {"pin", QString::fromStdString(cloud.pin)},
          {"token", QString::fromStdString(cloud.token)}, {"cloudId", QString::fromStdString(cloud.cloudId)}};
}

SavedCloud cloudOfMap(const QVariantMap& map) {
  // An absent key reads as an empty string, so an empty map gives a cloud with empty fields.
  const auto text = [&](const char* key) { return map.value(key).toString().toStdString(); };
  return SavedCloud{text("id"), text("name"), text("url"), text("pin"), text("token"), text("cloudId")};
}

}  // namespace voma
