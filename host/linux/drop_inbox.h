#pragma once
// The host's side of "voma/share": files dropped on the window are copied, on a
// worker thread, into an inbox folder of the host's own, and the application is
// told over the channel which files wait there. It copies them into its queue and
// acknowledges them, whereupon the host deletes them; whatever is not
// acknowledged is offered again the next time the application asks, also after
// a restart. Nothing is sent before the application's first "pending".
#include <QObject>
#include <QCoro/QCoroTask>
#include <QStringList>
#include <QVariant>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

namespace voma {

class DropInbox : public QObject {
 public:
  // An empty folder means none could be had: every drop then fails.
  explicit DropInbox(std::filesystem::path folder, QObject* parent = nullptr);
  ~DropInbox() override;

  // The user's data folder, then "VOMA" and "incoming-native".
  static std::filesystem::path defaultFolder();

  // Files dropped at once; copied in the background, batch after batch.
  void queueDrop(QStringList paths);
  // Takes the drops aimed at a window, so that no page of the application sees them.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<QVariant> handleCall(QString method, QVariant arguments);
  void workerLoop();
  bool copyOne(const std::filesystem::path& source);
  void notify();
  QStringList listInbox();
  QVariant acknowledge(const QVariant& arguments);

  std::filesystem::path folder_;
  bool ready_ = false;  // the application has asked once
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<QStringList> drops_;
  bool error_ = false;
  bool stop_ = false;
  unsigned long long copied_ = 0;  // worker only
  std::thread worker_;
};

}  // namespace voma
