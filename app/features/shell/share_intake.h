#pragma once
// The shell's intake of incoming files: the paths the host hands over are copied
// into the incoming-file queue and acknowledged (the host then deletes its
// copies); the queue is then served one batch at a time: the batch's book is
// settled, its files staged and handed to the entry sheet open for that book, or
// a sheet is asked for. Whenever it cannot go on by itself, serving pauses with a
// notice, and the pending badge lets the user continue.
#include <QObject>
#include <QCoro/QCoroTask>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "domain/common/lifetime.h"
#include "state/incoming/share_item.h"
#include "state/incoming/share_queue.h"
#include "state/pending.h"
#include "state/write_chain.h"

namespace voma {

class AppState;

class ShareIntake : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingCountChanged)
  Q_PROPERTY(bool receiving READ receiving NOTIFY receivingChanged)
  Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)

 public:
  explicit ShareIntake(QObject* parent = nullptr);
  ~ShareIntake() override;

  // The queue folder, for tests; by default "incoming-shares" in the
  // application-support folder. Takes effect at the next start().
  static void setQueueFolderForTests(std::filesystem::path folder);

  // Sets up the queue and asks the host for what waits; once.
  Q_INVOKABLE void start();
  // Serves the queue after the next turn of the event loop.
  Q_INVOKABLE void schedule();
  // The user continues from the badge or a notice's action: the pending-files
  // dialog when files wait for the current book, else serving goes on. Sets the
  // queue up first when it could not be set up before.
  Q_INVOKABLE void retry();
  // Serving goes on and the host is asked again for what waits.
  Q_INVOKABLE void resume();

  // The answer to bookChoiceWanted: a book id, "#discard", or empty for "Later".
  Q_INVOKABLE void answerBookChoice(const QString& answer);
  // The answer to emptyBatchWanted: true discards that batch, false leaves it.
  Q_INVOKABLE void answerEmptyBatch(bool discard);
  // Whether the pending-files dialog offers AI entry for the current book.
  Q_INVOKABLE bool offersAi() const;

  // The user chose these files of the current book for one new entry ("compose" or "ai").
  Q_INVOKABLE void continueWith(const QStringList& paths, const QString& editor);
  // The batches meant for the current book or for any book, in queue order.
  std::vector<ShareQueue::Batch> itemsForCurrentBook() const;
  // The intake of the running shell, if any.
  static ShareIntake* active();

  // Serving stops (or goes on) until new files arrive or the user continues.
  void setPaused(bool on);

  int pendingCount() const;
  bool receiving() const;
  bool paused() const { return paused_; }
  // Nothing handed to it is still being read, queued or served.
  bool settled() const { return !settingUp_ && !busy_ && !scheduled_ && paths_.tail().isDone(); }
  ShareQueue* queue() const { return queue_.get(); }

 signals:
  void pendingCountChanged();
  void receivingChanged();
  void pausedChanged();
  // A word for the shell's notice: "noLedgers", "viewers", "retained", "retry",
  // "tooLarge", "unreadable", "noAccounts".
  void notice(const QString& word);
  // Files wait for the current book and no entry sheet is open to take them.
  void editorWanted();
  // Several books could take the first batch: the user chooses one of these.
  void bookChoiceWanted(const QStringList& bookIds);
  // The user continues with the files waiting for the current book.
  void pendingDialogWanted();
  // No file of the first batch can be attached ("tooLarge" or "unreadable"): the
  // user discards the batch or leaves it for later.
  void emptyBatchWanted(const QString& word);

 private:
  QCoro::Task<> init();
  void onPaths(QStringList paths);
  QCoro::Task<> deliver(QStringList paths);
  QCoro::Task<> drain();
  QCoro::Task<> retryNow();
  QCoro::Task<bool> serve(AppState& state, ShareQueue::Batch batch);
  void goOnAfter(std::function<QCoro::Task<>()> change);
  void askForBook(ShareQueue::Batch batch, const std::vector<std::string>& books);
  void pause(const QString& word = {});
  void queueChanged();
  void shareError();
  QCoro::Task<> keepForLater(std::vector<ShareItem> pieces, std::string bookId);
  void release(std::vector<std::string> paths);

  std::unique_ptr<ShareQueue> queue_;
  std::optional<Pending> init_;
  WriteChain paths_;
  bool settingUp_ = false;
  bool busy_ = false;
  bool paused_ = false;
  bool scheduled_ = false;
  ShareQueue::Batch choosing_;
  ShareQueue::Batch emptied_;
  std::string editorOpened_;  // "compose" or "ai" while an editor the shell opened is open
  bool editorSeen_ = false;
  Lifetime lifetime_;
};

}  // namespace voma
