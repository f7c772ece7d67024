#pragma once
// An editor that takes incoming files for one book: the entry sheet and the AI
// session page. The intake hands it staged pieces; it takes what it can hold and
// says which it took, by the queue path each came from. Taking may read the file
// first, so the answer comes when it has.
#include <QCoro/QCoroTask>
#include <set>
#include <string>
#include <vector>

#include "state/incoming/share_item.h"

namespace voma {

class ShareReceiver {
 public:
  // The book the editor writes to; empty until it knows.
  virtual std::string shareBookId() const = 0;
  // The pieces' ackKey()s it took, none when it is full or shows another book.
  virtual QCoro::Task<std::set<std::string>> takeShare(std::vector<ShareItem> pieces) = 0;
  // Files wait for another book: the editor leaves as its back action does, but
  // never drops what the user put in without asking. By default it stays open.
  virtual void stepBack() {}

 protected:
  ~ShareReceiver() = default;
};

}  // namespace voma
