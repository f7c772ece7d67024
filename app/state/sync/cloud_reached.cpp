/*
 * Converts the list of reached book ids to JSON text and back.
 */
#include "state/sync/cloud_reached.h"

#include "domain/common/json.h"
#include "state/preferences.h"

namespace voma {

void CloudReached::load(QSettings& preferences) {
  ids_ = OrderedTexts();
  const std::optional<std::string> text = readPreferenceText(preferences, QString::fromLatin1(kKey));
  if (!text || text->empty()) return;
  // Parsed with exceptions off: damaged text gives a discarded value, which is no array and so
  // leaves the list empty.
  const Json list = Json::parse(*text, nullptr, false);
  if (!list.is_array()) return;
  for (const Json& id : list) {
    if (id.is_string()) ids_.add(id.get<std::string>());
  }
}

std::string CloudReached::text() const { return Json(ids_.items()).dump(); }

}  // namespace voma
