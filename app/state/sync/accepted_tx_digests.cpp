#include "state/sync/accepted_tx_digests.h"

#include <QElapsedTimer>

#include <algorithm>

#include "domain/sync/on_worker.h"
#include "domain/sync/release_in_turns.h"

namespace voma {

AcceptedTxDigests::AcceptedTxDigests(SyncHost::LiveEntries entries, const std::vector<std::string>& keys,
                                     const std::map<std::string, std::string>& pushed,
                                     std::shared_ptr<const std::vector<Tx>> pushedEntries)
    : entries_(std::move(entries)), keys_(keys), pushed_(pushed), pushedEntries_(std::move(pushedEntries)) {
  if (keys_.size() <= kWindow) started_ = readyUpTo_ = keys_.size();
}

AcceptedTxDigests::~AcceptedTxDigests() { letGoBefore(keys_.size()); }

QCoro::Task<void> AcceptedTxDigests::reach(std::size_t index) {
  while (!ready(index)) {
    startWindows();
    Window window = std::move(windows_.front());
    windows_.pop_front();
    auto texts = std::make_shared<std::vector<TxRecordText>>(co_await std::move(window.texts));
    done_.push_back(Done{window.to, std::move(window.copied), std::move(window.unchanged), std::move(texts)});
    readyUpTo_ = window.to;
  }
  letGoBefore(index);
  startWindows();
}

// The digests are read where the workers left them: gathering a whole book's
// into one list would make and fill it on the UI thread.
std::optional<std::string> AcceptedTxDigests::digestAt(std::size_t index) const {
  const auto window =
      std::find_if(done_.begin(), done_.end(), [&](const Done& done) { return index < done.to; });
  if (window == done_.end()) return std::nullopt;
  if (std::binary_search(window->unchanged.begin(), window->unchanged.end(), index)) {
    return pushed_.at(keys_[index]);
  }
  const auto found = std::lower_bound(window->copied.begin(), window->copied.end(), index);
  if (found == window->copied.end() || *found != index) return std::nullopt;
  return (*window->texts)[static_cast<std::size_t>(found - window->copied.begin())].digest;
}

// Made on a worker, and let go there: freeing them here would sort out that
// worker's memory on the UI thread.
void AcceptedTxDigests::letGoBefore(std::size_t index) {
  while (!done_.empty() && done_.front().to <= index) {
    releaseOnWorker(std::move(done_.front().texts));
    done_.pop_front();
  }
}

// One window at least, perhaps a short one; more while the UI thread's share of
// a frame lasts. The stopwatch is read per entry: copying a window of large
// entries could take more than the share.
void AcceptedTxDigests::startWindows() {
  QElapsedTimer spent;
  spent.start();
  const auto timeLeft = [&] { return spent.elapsed() < 3; };
  while (windows_.size() < kWindowsAhead && started_ < keys_.size() && (windows_.empty() || timeLeft())) {
    Window window;
    const std::size_t end = std::min(keys_.size(), started_ + kWindow);
    std::vector<Tx> copies;
    std::size_t at = started_;
    for (; at < end && (at == started_ || timeLeft()); ++at) {
      const std::string& key = keys_[at];
      if (!key.starts_with("tx:") || !pushed_.contains(key)) continue;
      const Tx* tx = entries_(key.substr(3));
      if (!tx) continue;
      if (asPushed(*tx)) {
        window.unchanged.push_back(at);
        continue;
      }
      window.copied.push_back(at);
      copies.push_back(*tx);
    }
    window.to = at;
    // Copied here, read on a worker: let go here, in turns.
    window.texts = txRecordTexts(sharedReleasedInTurns(std::move(copies)));
    started_ = window.to;
    windows_.push_back(std::move(window));
  }
}

// Whether the entry is still as the push copied it, and so has the text it was
// pushed with. The accepted keys and the push's copies both follow the list's
// order: the copy is looked for from the last one met on.
bool AcceptedTxDigests::asPushed(const Tx& tx) {
  if (!pushedEntries_) return false;
  const std::vector<Tx>& copies = *pushedEntries_;
  for (std::size_t at = pushedAt_; at < copies.size(); ++at) {
    if (copies[at].id != tx.id || copies[at].bookId != tx.bookId) continue;
    pushedAt_ = at + 1;
    return copies[at] == tx;
  }
  return false;
}

}  // namespace voma
