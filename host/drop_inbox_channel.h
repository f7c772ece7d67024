#pragma once
// The host's side of "voma/share": files dropped on the window go into the drop
// inbox, and the application hears of them. It asks "pending" for the waiting
// paths, also those dropped before it asked (from then on it is told of every
// arrival with "paths", and of a failed copy with "error" "read"), and
// "acknowledge"s those it took, which deletes them; an acknowledgement that cannot
// delete one answers the error "receipt". Other methods are not served.
#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>

#include "drop_inbox.h"

namespace voma {

class DropInboxChannel : public QObject {
 public:
  // Takes drops on window (any object that receives drag and drop events) into
  // the inbox folder.
  DropInboxChannel(const std::filesystem::path& folder, QObject& window);
  ~DropInboxChannel() override;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void notify_();
  QVariant acknowledge_(const QVariant& arguments);

  QObject& window_;
  bool ready_ = false;
  std::unique_ptr<DropInbox> inbox_;
};

// The inbox folder of this user: "VOMA/incoming-native" in the user's local data
// folder, beside the application's own folders, which a purge of local data leaves alone.
std::filesystem::path dropInboxFolder();

}  // namespace voma
