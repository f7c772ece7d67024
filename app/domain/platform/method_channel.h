#pragma once
// A named channel between the host program and the application: method calls
// with QVariant arguments and an asynchronous QVariant answer. Each side may
// register one handler for calls from the other side. Host and application live
// in one process, so the channels meet in a process-wide registry; everything
// runs on the UI thread.
#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>

namespace voma {

// An error answer: code is the other side's code word, details and message may
// say more.
struct ChannelError : std::runtime_error {
  explicit ChannelError(QString errorCode, QVariant errorDetails = {}, QString errorMessage = {})
      : std::runtime_error("channel error: " + errorCode.toStdString()),
        code(std::move(errorCode)),
        details(std::move(errorDetails)),
        message(std::move(errorMessage)) {}
  QString code;
  QVariant details;
  QString message;
};

enum class ChannelSide { host, app };

using ChannelHandler = std::function<QCoro::Task<QVariant>(QString method, QVariant arguments)>;

class MethodChannel {
 public:
  explicit MethodChannel(QString name, ChannelSide side = ChannelSide::app);

  const QString& name() const { return name_; }

  // Calls the other side. A call nobody handles, or one the handler does not
  // serve, answers with an empty QVariant; an error answer throws ChannelError.
  QCoro::Task<QVariant> invoke(QString method, QVariant arguments = {}) const;

  // Serves calls from the other side; an empty handler removes it.
  void setHandler(ChannelHandler handler) const;

 private:
  QString name_;
  ChannelSide side_;
};

}  // namespace voma
