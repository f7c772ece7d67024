/*
 * Announces changes to the signal listeners and to the figures, activity and ledger logs that
 * follow them. While notifyHolds_ is above zero, the changed and sync signals are only marked
 * pending, and endHold_ sends each once when the last hold ends. Those logs are told at once even
 * during a hold.
 */
#include "state/activity/book_activity.h"
#include "state/app_state.h"
#include "state/figures/book_figures.h"
#include "state/ledger/book_ledger.h"

namespace voma {

void AppState::notifyListeners() {
  ++notifications_;
  if (figures_) figures_->noteNotified();    // what the figures walked may have changed
  if (activity_) activity_->noteNotified();  // and the log's rows
  if (ledger_) ledger_->changeLog().noteNotified();
  if (notifyHolds_ > 0) {
    notifyPending_ = true;
    return;
  }
  emit changed();
  if (started_) views_->noteBadge(false);
}

void AppState::noteTxChange(TxChange change, const Tx* dataBefore, std::size_t sizeBefore) {
  if (activity_) activity_->noteTxChange(change, sizeBefore);
  if (ledger_) ledger_->changeLog().note(change, sizeBefore);
  if (figures_) figures_->noteTxChange(std::move(change), dataBefore, sizeBefore);
}

void AppState::endHold_() {
  const int before = notifyHolds_--;
  if (before == 1 && notifyPending_) {
    notifyPending_ = false;
    notifyListeners();
  }
  // Checks the count afresh: a listener of the notification above may have taken a new hold.
  if (notifyHolds_ == 0 && syncPulsePending_) {
    syncPulsePending_ = false;
    ++syncPulse_;
    emit syncStatusChanged();
  }
}

void AppState::pingAppearance() {
  ++appearancePulse_;
  emit appearanceChanged();
}

void AppState::pingSync() {
  if (notifyHolds_ > 0) {
    syncPulsePending_ = true;
    return;
  }
  ++syncPulse_;
  emit syncStatusChanged();
}

}  // namespace voma
