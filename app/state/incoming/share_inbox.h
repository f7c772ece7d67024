#pragma once
// The application's end of "voma/share", over which the host program hands over
// the files dropped on the window: it asks for the files waiting in the host's
// inbox, receives new listings, acknowledges what the application has taken (the
// host then deletes its copies), and shows whether the host is still copying.
// One per process; everything runs on the UI thread.
#include <QObject>
#include <QCoro/QCoroTask>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>

namespace voma {

class ShareInbox : public QObject {
  Q_OBJECT
  Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingCountChanged)
  Q_PROPERTY(bool receiving READ receiving NOTIFY receivingChanged)

 public:
  static ShareInbox& instance();

  // Serves the host's calls and asks for what waits (without waiting for it).
  void listen(std::function<void(QStringList)> onPaths, std::function<void()> onError);
  void stop();
  // Asks the host for its listing; never fails: a host that does not serve it is
  // silent, any other failure goes to the error callback.
  QCoro::Task<> poll();
  // Throws ChannelError when the host could not delete one of them.
  QCoro::Task<> acknowledge(QStringList paths);
  // The book each path was aimed at; empty when the host does not say.
  QCoro::Task<std::map<QString, QString>> selectedBooks(QStringList paths);

  // A list's non-empty texts, in order; anything else gives nothing.
  static QStringList pathsOf(const QVariant& value);

  // The number of incoming files held for the current book (the intake writes it).
  int pendingCount() const { return pendingCount_; }
  void setPendingCount(int count);
  bool receiving() const { return receiving_; }

 signals:
  void pendingCountChanged();
  void receivingChanged();

 private:
  ShareInbox() = default;
  QCoro::Task<QVariant> handle(QString method, QVariant arguments);
  void setReceiving(bool on);

  std::function<void(QStringList)> onPaths_;
  std::function<void()> onError_;
  int pendingCount_ = 0;
  bool receiving_ = false;
};

}  // namespace voma
