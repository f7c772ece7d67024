#pragma once
// Which documents of a book that is not open wait for this device's member,
// decided from the book's stored configuration alone. It reads nothing of the
// state, so a worker can parse and count a whole book's stored documents.
#include <string>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/common/json.h"
#include "domain/records/person.h"
#include "domain/vault/book_payloads.h"

namespace voma {

struct StoredInbox {
  std::string bookId;
  BookConfigPayload config;
  Person me;
  std::string deviceId;  // this device's

  bool waitsForMe(const BookDoc& doc) const;
  int count(const std::vector<BookDoc>& docs) const;
  // The same over the documents' stored rows, each parsed as it is counted.
  int countRows(const std::vector<Json>& rows) const;
};

}  // namespace voma
