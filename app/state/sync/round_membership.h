#pragma once
// The membership steps a sync round of a book runs besides its pull and push:
// first, in every round but a join pull, the owner's revoked devices are taken off
// the server; after a complete pull, invitations and device lists are settled with
// the server's; after the push, the other administrator devices get the owner's
// access (a word when the server refused one, and the book's access is queued
// again). After a push that sent documents, every member device gets its access
// again, so that the members who may see a new document can open its bucket. A
// round that learns the book is gone for this device says so.
#include <QCoro/QCoroTask>
#include <optional>
#include <string>

namespace voma {

class RoundMembership {
 public:
  virtual ~RoundMembership() = default;
  virtual QCoro::Task<void> beforeRound(std::string bookId) = 0;
  virtual QCoro::Task<void> afterPull(std::string bookId) = 0;
  virtual QCoro::Task<std::optional<std::string>> afterPush(std::string bookId) = 0;
  // The first word the server refused a device's access with, or none.
  virtual QCoro::Task<std::optional<std::string>> refreshMemberKeys(std::string bookId) = 0;
  virtual void bookGone(const std::string& bookId) = 0;
};

}  // namespace voma
