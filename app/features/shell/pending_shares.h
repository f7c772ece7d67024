#pragma once
// What the pending-attachments dialog works on: the incoming files waiting for
// the current book, as they were when it opened, the user's selection (at most
// nine, in the order chosen) and the files discarded meanwhile. Discarding goes
// through the queue at once; the selection takes effect when the dialog closes
// with it.
#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <set>
#include <vector>

#include "domain/common/lifetime.h"
#include "state/incoming/share_queue.h"

namespace voma {

class PendingShares : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Each row: path, name, mime, image (bool), first (the first row of its batch
  // after an earlier batch), selected.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // The primary action starts AI entry rather than a normal entry.
  Q_PROPERTY(bool ai READ ai NOTIFY changed)
  // "", "limit" (nine chosen already) or "failed" (a discard failed).
  Q_PROPERTY(QString error READ error NOTIFY changed)

 public:
  explicit PendingShares(QObject* parent = nullptr);
  ~PendingShares() override;

  // The batches to show and the queue that discards.
  void show(std::vector<ShareQueue::Batch> batches, ShareQueue* queue);
  // Takes the current book's batches from the shell's intake.
  Q_INVOKABLE void load();

  QVariantList rows() const;
  int selectedCount() const { return static_cast<int>(selected_.size()); }
  bool busy() const { return busy_; }
  bool ai() const { return ai_; }
  QString error() const { return error_; }
  QStringList paths() const;

  Q_INVOKABLE void toggle(const QString& path);
  Q_INVOKABLE void discard(const QStringList& paths);
  Q_INVOKABLE void discardAll() { discard(paths()); }
  // Hands the selection to the shell's intake, for AI entry or a normal entry.
  Q_INVOKABLE void add();

 signals:
  void changed();
  // Nothing is left to show: the dialog closes without a result.
  void emptied();

 private:
  QCoro::Task<> discardNow(QStringList paths);

  std::vector<ShareQueue::Batch> batches_;
  QPointer<ShareQueue> queue_;
  QStringList selected_;
  std::set<QString> discarded_;
  bool busy_ = false;
  bool ai_ = false;
  QString error_;
  Lifetime lifetime_;
};

}  // namespace voma
