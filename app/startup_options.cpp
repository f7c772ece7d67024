/*
 * Scans the arguments once, leaving the defaults for absent options.
 */
#include "startup_options.h"

namespace voma {

StartupOptions parseStartupOptions(const QStringList& arguments) {
  static const QString kPurge = QStringLiteral("--purge-local-data");
  static const QString kProbe = QStringLiteral("--startup-probe=");
  StartupOptions options;
  for (const QString& argument : arguments) {
    if (argument == kPurge) options.purgeLocalData = true;
    // With nothing after the equals sign the path is set but empty, and later ones are still
    // ignored.
    if (!options.probePath && argument.startsWith(kProbe)) options.probePath = argument.mid(kProbe.size());
  }
  return options;
}

}  // namespace voma
