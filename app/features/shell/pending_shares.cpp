/*
 * Works on a snapshot of the waiting batches: the visible paths and rows are derived from it on
 * each call by leaving out discarded paths, and the batches themselves stay unedited. load fills
 * it through show, toggle edits the selection, and discard and add pass paths on. While a discard
 * runs, the busy flag makes toggle, discard and add return without effect.
 */
#include "features/shell/pending_shares.h"

#include <QVariantMap>
#include <algorithm>
#include <stdexcept>

#include "features/compose/shared_file.h"
#include "features/shell/share_intake.h"
#include "state/incoming/share_fit.h"
#include "state/owned_task.h"

namespace voma {
namespace {

constexpr int kMostSelected = 9;

}  // namespace

PendingShares::PendingShares(QObject* parent) : QObject(parent) {}

PendingShares::~PendingShares() { lifetime_.end(); }

void PendingShares::show(std::vector<ShareQueue::Batch> batches, ShareQueue* queue) {
  batches_.clear();
  // Copies each batch, so a later change to the queue's own object cannot alter the rows shown.
  for (const ShareQueue::Batch& batch : batches) batches_.push_back(std::make_shared<PendingShare>(*batch));
  queue_ = queue;
  selected_.clear();
  discarded_.clear();
  error_.clear();
  emit changed();
}

void PendingShares::load() {
  ShareIntake* intake = ShareIntake::active();
  if (!intake) return;
  ai_ = intake->offersAi();
  show(intake->itemsForCurrentBook(), intake->queue());
}

QStringList PendingShares::paths() const {
  QStringList all;
  for (const ShareQueue::Batch& batch : batches_) {
    for (const std::string& path : batch->paths) {
      const QString text = QString::fromStdString(path);
      if (!discarded_.contains(text)) all.push_back(text);
    }
  }
  return all;
}

QVariantList PendingShares::rows() const {
  QVariantList rows;
  for (const ShareQueue::Batch& batch : batches_) {
    // True only when visible rows precede this batch: with batches {a, b} and {c} only c is
    // marked, and once a and b are discarded none is.
    bool firstOfBatch = !rows.isEmpty();
    for (const std::string& path : batch->paths) {
      const QString text = QString::fromStdString(path);
      if (discarded_.contains(text)) continue;
      const std::string name = batch->displayName(path);
      const QString mime = QString::fromStdString(mimeOfName(name));
      rows.push_back(QVariantMap{{"path", text},
                                 {"name", QString::fromStdString(name)},
                                 {"mime", mime},
                                 {"image", mime.startsWith("image/") || isShareImageName(name)},
                                 {"first", firstOfBatch},
                                 {"selected", selected_.contains(text)}});
      firstOfBatch = false;
    }
  }
  return rows;
}

void PendingShares::toggle(const QString& path) {
  if (busy_) return;
  if (selected_.contains(path)) {
    selected_.removeAll(path);
    error_.clear();
  } else if (selected_.size() < kMostSelected) {
    selected_.push_back(path);
    error_.clear();
  } else {
    // A tenth path is refused, but any of the nine can still be toggled off, which clears the
    // error.
    error_ = QStringLiteral("limit");
  }
  emit changed();
}

void PendingShares::discard(const QStringList& paths) {
  if (busy_ || paths.isEmpty()) return;
  startOwned(lifetime_.watch(), [this, paths]() -> QCoro::Task<> { co_await discardNow(paths); });
}

QCoro::Task<> PendingShares::discardNow(QStringList paths) {
  const LifeWatch alive = lifetime_.watch();
  busy_ = true;
  error_.clear();
  emit changed();
  try {
    // The queue is watched, not owned, so it may be gone; the throw ends as "failed" below.
    if (!queue_) throw std::runtime_error("Incoming queue unavailable");
    std::set<std::string> chosen;
    for (const QString& path : paths) chosen.insert(path.toStdString());
    co_await queue_->discardPaths(chosen);
    alive.check();
    // Runs only after the queue has succeeded, so a failure leaves rows and selection as they
    // were.
    for (const QString& path : paths) {
      discarded_.insert(path);
      selected_.removeAll(path);
    }
  } catch (const OwnerGone&) {
    // Must come before the catch-all: with the owner gone, no member may be touched.
    throw;
  } catch (...) {
    error_ = QStringLiteral("failed");
  }
  busy_ = false;
  emit changed();
  // The parameter hides the method of the same name, hence the explicit this.
  if (this->paths().isEmpty()) emit emptied();
}

void PendingShares::add() {
  if (busy_ || selected_.isEmpty()) return;
  if (ShareIntake* intake = ShareIntake::active()) {
    intake->continueWith(selected_, ai_ ? QStringLiteral("ai") : QStringLiteral("compose"));
  }
}

}  // namespace voma
