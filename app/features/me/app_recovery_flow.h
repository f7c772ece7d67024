#pragma once
// What the recovery page does with a typed code: recover the app key with it,
// then seal the key with a new hardware key. A key already recovered but not yet
// sealed (the sealing failed) is sealed again without reading the code.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <string>

namespace voma {

struct RecoveryCalls {
  std::function<bool()> keyWaiting;
  std::function<QCoro::Task<bool>(std::string)> recover;
  std::function<QCoro::Task<bool>()> rebind;
};

class AppRecoveryFlow : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // The last code was wrong; cleared by the next submission.
  Q_PROPERTY(bool wrongCode READ wrongCode NOTIFY changed)

 public:
  explicit AppRecoveryFlow(QObject* parent = nullptr);
  void setCalls(RecoveryCalls calls) { calls_ = std::move(calls); }

  bool busy() const { return busy_; }
  bool wrongCode() const { return wrongCode_; }

  Q_INVOKABLE void submit(const QString& code);

 signals:
  void changed();

 private:
  void rebind();

  RecoveryCalls calls_;
  bool busy_ = false;
  bool wrongCode_ = false;
};

}  // namespace voma
