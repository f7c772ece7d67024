#pragma once
// What the approval documents reach of the core besides StateCore: the vault and
// the book keys for the stored documents of books that are not open, the state's
// watch and background work, whether the program runs in front, and the writes a
// settlement shares with the entries (their chain, the ledger's revision, the last
// configuration write of a book).
#include <QCoro/QCoroTask>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "domain/common/lifetime.h"
#include "domain/crypto/book_crypto.h"
#include "state/pending.h"

namespace voma {

class BookStore;

class DocHost {
 public:
  // The state's own watch: the documents' coroutines end with the state.
  virtual LifeWatch stateWatch() const = 0;
  // Background work that hands its work the state's watch.
  virtual Pending startTask(std::function<QCoro::Task<>(LifeWatch alive)> work) = 0;
  virtual BookStore* store() const = 0;
  virtual std::map<std::string, Bytes>& bookKeys() = 0;
  // The stored key of a book; none while locked or when its slot does not open.
  virtual QCoro::Task<std::optional<Bytes>> storedBookKey(std::string bookId) = 0;
  // The key in memory, else the stored one, else a new one; none while locked.
  virtual QCoro::Task<std::optional<Bytes>> bookKey(std::string bookId) = 0;
  virtual bool isLocked() const = 0;
  // Load has finished.
  virtual bool started() const = 0;
  virtual bool inForeground() const = 0;
  // The last configuration write of the book, if one was queued.
  virtual std::optional<Pending> lastConfigWrite(const std::string& bookId) const = 0;
  // Queues a settlement's write on the entries' chain, reported when it fails;
  // the book's next ledger write waits for it.
  virtual Pending queueSettlement(const std::string& bookId, std::function<QCoro::Task<>()> work) = 0;
  // The book's ledger revision, raised by one.
  virtual std::int64_t nextLedgerRev(const std::string& bookId) = 0;

 protected:
  ~DocHost() = default;
};

}  // namespace voma
