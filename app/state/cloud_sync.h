#pragma once
// What the state core asks of the sync server when a book leaves this device:
// who takes an owner's book over, handing it over, deleting it on the server and
// taking this device off it. Until the sync client exists, `OfflineCloudSync`
// answers: nothing that needs the server can be done ("connect").
#include <QCoro/QCoroTask>
#include <optional>
#include <string>

#include "domain/records/book.h"

namespace voma {

// A code word, or none for success.
using CloudWord = std::optional<std::string>;

class CloudSync {
 public:
  virtual ~CloudSync() = default;

  // The cloud device id of the first owner device of the book other than this one;
  // "" when there is none; nothing when the server's device list cannot be read.
  virtual QCoro::Task<std::optional<std::string>> successorCloudId(Book book) = 0;
  // Hands the book to the successor (may be empty) and leaves it on the server.
  virtual QCoro::Task<CloudWord> leaveBook(Book book, std::string successor) = 0;
  // Deletes the book on the server.
  virtual QCoro::Task<CloudWord> deleteRemote(Book book) = 0;
  // Takes a device off the book on the server.
  virtual QCoro::Task<CloudWord> removeDevice(Book book, std::string deviceId) = 0;
};

class OfflineCloudSync : public CloudSync {
 public:
  QCoro::Task<std::optional<std::string>> successorCloudId(Book) override { co_return std::nullopt; }
  QCoro::Task<CloudWord> leaveBook(Book, std::string) override { co_return connect(); }
  QCoro::Task<CloudWord> deleteRemote(Book) override { co_return connect(); }
  QCoro::Task<CloudWord> removeDevice(Book, std::string) override { co_return connect(); }

 private:
  static CloudWord connect() { return std::string("connect"); }
};

}  // namespace voma
