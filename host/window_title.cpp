/*
 * Chooses the title by the locale's preferred interface language, which can differ from the
 * locale's own language.
 */
#include "window_title.h"

#include <QStringList>

namespace voma {

QString hostWindowTitle(const QLocale& locale) {
  const QStringList languages = locale.uiLanguages();
  // With no languages listed, the locale itself decides; a first entry of "zh-Hans-CN" parses as
  // Chinese.
  const QLocale first = languages.isEmpty() ? locale : QLocale(languages.first());
  return first.language() == QLocale::Chinese ? QStringLiteral("Voma") : QStringLiteral("VOMA");
}

}  // namespace voma
