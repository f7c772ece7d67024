#pragma once
// A book's key for reading what is stored: the one in memory, else the stored
// one, never a new one (a book without a key has nothing sealed to read).
#include <QCoro/QCoroTask>
#include <optional>
#include <string>

#include "domain/crypto/book_crypto.h"

namespace voma {

// `Host` hands out the keys in memory (`bookKeys()`) and the stored ones (`storedBookKey`).
template <class Host>
QCoro::Task<std::optional<Bytes>> keptBookKey(Host& host, std::string bookId) {
  if (const auto known = host.bookKeys().find(bookId); known != host.bookKeys().end()) co_return known->second;
  co_return co_await host.storedBookKey(std::move(bookId));
}

}  // namespace voma
