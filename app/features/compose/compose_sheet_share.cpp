// Files handed in from outside while the entry sheet is open: taken as
// attachments up to the limit, swapped for smaller copies of pictures, and, when
// the user leaves without saving, kept for later or let go.
#include <QCoro/QCoroFuture>
#include <QFile>

#include "features/compose/compose_sheet.h"
#include "state/incoming/share_targets.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/owned_task.h"

namespace voma {
namespace {

constexpr std::size_t kMaxAttachments = 9;

ComposeFile composeFileOf(const SharedFile& item) {
  return {item.name, item.size, mimeOfName(item.name), {}, item.path};
}

}  // namespace

std::set<std::string> ComposeSheet::acceptShare(const std::vector<SharedFile>& items) {
  std::set<std::string> taken;
  if (!state_ || items.empty() || openBookId_.empty() || state_->currentBookId != openBookId_) return taken;
  std::vector<SharedFile> fresh;
  bool full = false;
  for (const SharedFile& item : items) {
    if (files_.size() >= kMaxAttachments) {
      full = true;
      break;
    }
    fresh.push_back(item);
    sharedFiles_.push_back(item);
    sharedPaths_.insert(item.path);
    sharedReleased_ = false;
    files_.push_back(composeFileOf(item));
    taken.insert(item.ackKey());
  }
  emit changed();
  if (full) failure(texts().pick("Up to 9", "Не больше 9", "最多 9 个"));
  for (const SharedFile& item : fresh) {
    startOwned(lifetime_.watch(), [this, item]() -> QCoro::Task<> { co_await shrinkShared(item); });
  }
  return taken;
}

// The smaller copy takes the place of the file as taken, if the user has not
// removed it meanwhile; what the sheet took stays recorded as taken.
QCoro::Task<> ComposeSheet::shrinkShared(SharedFile item) {
  const LifeWatch alive = lifetime_.watch();
  const std::optional<SharedFile> smaller = co_await shrinkSharedImage(item);
  if (!smaller) co_return;
  if (!alive.alive() || sharedLetGo_) {
    QFile::remove(QString::fromStdString(smaller->path));
    co_return;
  }
  shrunkCopies_.push_back(smaller->path);
  const auto found = std::find_if(files_.begin(), files_.end(),
                                  [&](const ComposeFile& file) { return file.localPath == item.path; });
  if (found == files_.end()) co_return;
  *found = composeFileOf(*smaller);
  emit changed();
}

bool ComposeSheet::holdsSharedFiles() const { return !sharedFiles_.empty() && !sharedReleased_; }

bool ComposeSheet::holdsTypedEntry() const {
  return editId_ || !amounts_.amountExpr().empty() || !amounts_.toAmountExpr().empty() || !note_.isEmpty() ||
         !files_.empty() || payeeId_;
}

void ComposeSheet::stepBack() {
  if (holdsSharedFiles()) {
    emit leaveAsked();
  } else if (!holdsTypedEntry()) {
    emit closeRequested(false);
  }
}

void ComposeSheet::leaveWithShared(const QString& answer) {
  startOwned(lifetime_.watch(), [this, answer]() -> QCoro::Task<> { co_await settleShared(answer); });
}

QCoro::Task<bool> ComposeSheet::settleShared(QString answer) {
  const LifeWatch alive = lifetime_.watch();
  if (leaveAsked_ || (answer != QLatin1String("keep") && answer != QLatin1String("discard"))) co_return false;
  leaveAsked_ = true;
  bool settled = false;
  try {
    if (answer == QLatin1String("keep")) {
      const auto& keep = ShareTargets::instance().keepForLater;
      if (!keep || openBookId_.empty()) {
        leaveAsked_ = false;
        co_return false;
      }
      co_await keep(sharedFiles_, openBookId_);
      alive.check();
    }
    sharedReleased_ = true;
    settled = true;
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    failure(texts().pick("Could not receive attachments. Retry; source files are kept.",
                         "Не удалось принять вложения. Повторите; исходные файлы сохранены.",
                         "接收附件失败，请重试；原文件未被移除"));
  }
  leaveAsked_ = false;
  emit changed();
  if (settled) emit leaveSettled();
  co_return settled;
}

void ComposeSheet::releaseShared() {
  if (sharedLetGo_) return;
  sharedLetGo_ = true;
  ShareTargets& targets = ShareTargets::instance();
  if (targets.release && !sharedPaths_.empty()) targets.release({sharedPaths_.begin(), sharedPaths_.end()});
  // Our own shrunk copies are either stored with the entry by now or unwanted.
  for (const std::string& copy : shrunkCopies_) QFile::remove(QString::fromStdString(copy));
  shrunkCopies_.clear();
  targets.withdraw(this);
}

}  // namespace voma
