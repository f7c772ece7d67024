#pragma once
// The two attachment checks a transfer runs first: which files of a book this
// device lacks (or holds with another size than recorded), and fetching all of
// them onto the device. Both report their progress as the book work stage
// "checking attachments", one file at a time.
#include <QCoro/QCoroTask>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/records/attachment_refs.h"
#include "state/transfer/transfer_host.h"

namespace voma {

class AttachmentChecks {
 public:
  explicit AttachmentChecks(TransferState state) : state_(state) {}

  // The check inside the stage bracket: the stage is cleared again afterwards,
  // also when the check throws. Unchecked when the book's files cannot be read
  // (vault closed, key not in memory, contents not loaded, a read that fails).
  QCoro::Task<BookAttachmentGaps> missing(std::string bookId);
  QCoro::Task<BookAttachmentGaps> inspect(std::string bookId);
  // Every file read here or downloaded from the book's server; "attachment_missing"
  // for the first one that cannot be, or whose bytes do not match its size. The
  // stage is left for the transfer's next step to replace.
  QCoro::Task<std::optional<std::string>> cacheAll(std::string bookId);

  // The book's files by id: its transactions' in list order, then its documents';
  // an id met again keeps its first place and takes the later reference.
  std::vector<std::pair<std::string, TxFile>> fileMap(const std::string& bookId) const;

 private:
  TransferState state_;
};

// Bytes that do not match a recorded size above 0 are damaged.
bool damagedFile(const TxFile& file, std::size_t bytes);

}  // namespace voma
