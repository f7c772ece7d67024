#include "state/sync/accepted_tx_digests.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

#include "domain/sync/on_worker.h"

namespace voma {

AcceptedTxDigests::AcceptedTxDigests(SyncHost::LiveEntries entries, const std::vector<std::string>& keys,
                                     const std::map<std::string, std::string>& pushed)
    : entries_(std::move(entries)), keys_(keys), pushed_(pushed), digests_(keys.size()) {
  if (keys_.size() <= kWindow) started_ = readyUpTo_ = keys_.size();
}

// A digest per accepted key of a whole book: let go on a worker.
AcceptedTxDigests::~AcceptedTxDigests() {
  releaseOnWorker(std::make_shared<std::vector<std::optional<std::string>>>(std::move(digests_)));
}

QCoro::Task<void> AcceptedTxDigests::reach(std::size_t index) {
  while (!ready(index)) {
    startWindows();
    Window window = std::move(windows_.front());
    windows_.pop_front();
    auto texts = std::make_shared<std::vector<TxRecordText>>(co_await std::move(window.texts));
    for (std::size_t i = 0; i < window.copied.size(); ++i) digests_[window.copied[i]] = (*texts)[i].digest;
    readyUpTo_ = window.to;
    // Made on a worker, and let go there: freeing them here would sort out that
    // worker's memory on the UI thread.
    releaseOnWorker(std::move(texts));
  }
  startWindows();
}

std::optional<std::string> AcceptedTxDigests::digestAt(std::size_t index) const {
  return index < digests_.size() ? digests_[index] : std::nullopt;
}

// One window at least; more while the UI thread's share of a frame lasts.
void AcceptedTxDigests::startWindows() {
  QElapsedTimer spent;
  spent.start();
  while (windows_.size() < kWindowsAhead && started_ < keys_.size() && (windows_.empty() || spent.elapsed() < 3)) {
    Window window;
    window.to = std::min(keys_.size(), started_ + kWindow);
    auto copies = std::make_shared<std::vector<Tx>>();
    for (std::size_t i = started_; i < window.to; ++i) {
      const std::string& key = keys_[i];
      if (!key.starts_with("tx:") || !pushed_.contains(key)) continue;
      const Tx* tx = entries_(key.substr(3));
      if (!tx) continue;
      window.copied.push_back(i);
      copies->push_back(*tx);
    }
    window.texts = txRecordTexts(std::move(copies));
    started_ = window.to;
    windows_.push_back(std::move(window));
  }
}

}  // namespace voma
