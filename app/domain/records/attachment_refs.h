#pragma once
// References to attachment files from transactions and documents: listing all of
// a document's references, dropping references to a set of file ids, and the
// outcome of checking which attachment bytes are missing.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/records/tx.h"

namespace voma {

// The document's own files, then each event's files, then its settlement's, in
// order; duplicates are kept.
std::vector<TxFile> documentAttachments(const BookDoc& doc);

// Copies without the references whose id is in `ids`; everything else (stamps
// and version included) is unchanged, event times kept to the millisecond.
Tx removeAttachmentReferences(const Tx& tx, const std::set<std::string>& ids);
BookDoc removeDocumentAttachmentReferences(const BookDoc& doc, const std::set<std::string>& ids);

struct BookAttachmentGaps {
  // The check ran to its end; when false nothing is known about missing files.
  bool checked = false;
  // File id → reference whose bytes are missing or stored with another size,
  // in the order found.
  std::vector<std::pair<std::string, TxFile>> missing;
  std::vector<Tx> transactions;  // those referring to a missing file
  std::vector<BookDoc> documents;

  static const BookAttachmentGaps& unchecked();
  std::vector<std::string> ids() const;
};

}  // namespace voma
