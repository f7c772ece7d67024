#pragma once
// The application's two command-line options.
#include <QString>
#include <QStringList>
#include <optional>

namespace voma {

struct StartupOptions {
  bool purgeLocalData = false;          // wipe all local data and exit
  std::optional<QString> probePath;     // file that receives the outcome of start-up
};

// Options match case-sensitively; the first "--startup-probe=" wins and every
// other argument is ignored.
StartupOptions parseStartupOptions(const QStringList& arguments);

}  // namespace voma
