#include "startup_probe.h"

#include <QDebug>
#include <QSaveFile>

namespace voma {

bool StartupProbe::writeReady() const { return write(QStringLiteral("ready")); }

bool StartupProbe::writeFailure(const QString& error, const QString& stack) const {
  return write(QStringLiteral("failed: ") + error + QLatin1Char('\n') + stack);
}

bool StartupProbe::write(const QString& content) const {
  // The file is replaced whole, so a reader never sees half an outcome.
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly) || file.write(content.toUtf8()) < 0 || !file.commit()) {
    qWarning().noquote() << "voma startup: cannot write the probe file" << path_;
    return false;
  }
  return true;
}

}  // namespace voma
