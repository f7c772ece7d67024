#pragma once
// How the incoming files' intake opens the AI session: while an opener lives (in
// the entry launcher), ShareTargets::openAi asks it to, and the launcher opens the
// session for the current book. The newest opener is the one asked.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace voma {

class AiSessionOpener : public QObject {
  Q_OBJECT
  QML_ELEMENT

 public:
  explicit AiSessionOpener(QObject* parent = nullptr);
  ~AiSessionOpener() override;

 signals:
  void openWanted();
};

}  // namespace voma
