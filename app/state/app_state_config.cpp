// What every change of a book's set-up shares: its change record and the write,
// sync keys and push that follow it.
#include "domain/clock.h"
#include "domain/member_device.h"
#include "state/app_state.h"

namespace voma {

OpRecord AppState::configOp_(const std::string& action, const std::string& scope,
                             std::optional<std::string> subjectId, std::optional<std::string> text) {
  OpRecord record;
  record.id = nextId("rec");
  record.at = Clock::now();
  record.actorId = meOf(currentBookId).id;
  if (looksLikeDeviceId(device.deviceId)) record.deviceId = device.deviceId;
  record.scope = scope;
  record.action = action;
  record.text = std::move(text);
  record.subjectId = std::move(subjectId);
  return record;
}

void AppState::configChanged_(const std::string& bookId, const std::vector<std::string>& keys,
                              BookWriteOptions writes) {
  notifyListeners();
  trackWrite(persistBook(bookId, writes));
  if (!keys.empty()) sync_->enqueue(bookId, keys);
  sync_->pushCloud(bookId);
}

}  // namespace voma
