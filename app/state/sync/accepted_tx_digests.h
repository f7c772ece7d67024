#pragma once
// The digests of accepted entries' records as the entries are now, for the check
// that takes a push's accepted keys off the queue: the entries are found on the
// UI thread in windows of keys cut short when the frame's share is spent. An
// entry equal to the push's copy of it has the digest it was pushed with; any
// other is copied, and its text and digest made on a worker a few windows ahead
// of the check. An entry edited after it was looked at is not this object's to
// notice: its key is queued again, and the check works its digest out afresh. A
// check of one window's keys or fewer works every digest out itself, without a worker.
#include <QCoro/QCoroTask>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/sync/tx_record_texts.h"
#include "state/sync/sync_host.h"

namespace voma {

class AcceptedTxDigests {
 public:
  // `keys` and `pushed` (the digests they were pushed with) outlive this object;
  // `pushedEntries` are the entries as the push copied them, in the list's order.
  AcceptedTxDigests(SyncHost::LiveEntries entries, const std::vector<std::string>& keys,
                    const std::map<std::string, std::string>& pushed,
                    std::shared_ptr<const std::vector<Tx>> pushedEntries);
  ~AcceptedTxDigests();
  AcceptedTxDigests(const AcceptedTxDigests&) = delete;
  AcceptedTxDigests& operator=(const AcceptedTxDigests&) = delete;

  // Whether keys[index] needs no wait: its window is in, or it was never to be worked out.
  bool ready(std::size_t index) const { return index >= keys_.size() || index < readyUpTo_; }
  // Waits for keys[index]'s window; the windows after it keep going.
  QCoro::Task<void> reach(std::size_t index);
  // The digest of keys[index]'s entry as copied; none for a key that is no
  // pushed entry's, whose entry was not found, or that lies before the index last
  // reached (its window is let go once the check is past it).
  std::optional<std::string> digestAt(std::size_t index) const;

 private:
  struct Window {
    std::size_t to = 0;                  // keys before this are in once it is
    std::vector<std::size_t> copied;     // positions in keys of the entries copied
    std::vector<std::size_t> unchanged;  // positions in keys of the entries as pushed
    QCoro::Task<std::vector<TxRecordText>> texts;
  };
  // A window whose texts are in; `copied` and the texts match one to one.
  struct Done {
    std::size_t to = 0;
    std::vector<std::size_t> copied;
    std::vector<std::size_t> unchanged;
    std::shared_ptr<std::vector<TxRecordText>> texts;
  };
  void startWindows();
  void letGoBefore(std::size_t index);
  bool asPushed(const Tx& tx);

  static constexpr std::size_t kWindow = 512;
  static constexpr std::size_t kWindowsAhead = 4;

  SyncHost::LiveEntries entries_;
  const std::vector<std::string>& keys_;
  const std::map<std::string, std::string>& pushed_;
  std::shared_ptr<const std::vector<Tx>> pushedEntries_;
  std::size_t pushedAt_ = 0;  // the pushed entries before this were met
  std::deque<Done> done_;
  std::deque<Window> windows_;
  std::size_t started_ = 0;    // keys before this are in a window
  std::size_t readyUpTo_ = 0;  // keys before this have their digests
};

}  // namespace voma
