#pragma once
// Writes the outcome of start-up to the file named by "--startup-probe=", so that a
// script can tell that the program came up.
#include <QString>

namespace voma {

class StartupProbe {
 public:
  explicit StartupProbe(QString path) : path_(std::move(path)) {}

  // "ready", once the first frame has been drawn.
  bool writeReady() const;
  // "failed: " + error + "\n" + stack.
  bool writeFailure(const QString& error, const QString& stack) const;

 private:
  bool write(const QString& content) const;
  QString path_;
};

}  // namespace voma
