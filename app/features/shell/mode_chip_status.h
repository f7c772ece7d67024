#pragma once
// The live sync state a storage chip shows for one book: its activity icon and
// label. It is read again only on the state's sync pulse (and when the book or
// the language changes), never on the state's other notifications, so that the
// many chips of the drawer and headers cost nothing while the books change.
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "features/home/book_sync_face.h"

namespace voma {

class StateFollower;

class ModeChipStatus : public BookSyncFace {
  Q_OBJECT
  QML_ELEMENT

 public:
  explicit ModeChipStatus(QObject* parent = nullptr);
  ~ModeChipStatus() override;

  void rebuild() override;

 private:
  std::unique_ptr<StateFollower> follower_;
};

}  // namespace voma
