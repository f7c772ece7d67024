#pragma once
// Book keys: which slot holds a book's key, and when a new one may be made. A key
// is only ever made for a book that has nothing sealed yet; a slot that does not
// open, or rows without a slot, mean the key is lost to this device, and making a
// new one would leave those rows unreadable for good.
#include <QCoro/QCoroTask>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "domain/common/lifetime.h"
#include "domain/crypto/book_crypto.h"

namespace voma {

class BookStore;

class BookKeys {
 public:
  // What the keys depend on, asked at each use.
  struct Needs {
    std::function<BookStore*()> store;
    std::function<bool()> locked;
    std::function<bool()> appLockOn;
    std::function<const std::optional<Bytes>&()> appKey;
    // No key is handed out while the book's local data is being deleted.
    std::function<bool(const std::string& bookId)> dropping;
    // The book is in the catalog and no removal of it is pending or running.
    std::function<bool(const std::string& bookId)> stays;
  };

  BookKeys(Lifetime& lifetime, Needs needs) : lifetime_(lifetime), needs_(std::move(needs)) {}

  // The key in memory, else the stored one, else a new one for a book that has
  // nothing sealed yet; none while locked. A slot that does not open, or rows
  // without a slot, fail with "locked": such a key is never replaced.
  QCoro::Task<std::optional<Bytes>> ensure(std::string bookId);
  // The stored key or none (slot missing or not opening, or locked).
  QCoro::Task<std::optional<Bytes>> loadStored(std::string bookId);
  // Whether a book without a usable key still has something sealed: a slot or rows.
  QCoro::Task<bool> lost(std::string bookId);
  // The keys in memory, by book.
  std::map<std::string, Bytes>& inMemory() { return inMemory_; }

 private:
  Lifetime& lifetime_;
  Needs needs_;
  std::map<std::string, Bytes> inMemory_;
};

}  // namespace voma
