#pragma once
// Stores the files picked for one document action as encrypted attachments of
// the book, all or nothing: a file above 8 MiB, one that cannot be read or one the
// store refuses ends the call with none, and what the call stored so far is
// dropped again. Files read on a worker; the caller drops `fresh` itself when the
// action that was to carry them does not happen.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/records/tx.h"

namespace voma {

class BookLedger;

inline constexpr std::int64_t kDocFileMaxBytes = 8'388'608;

// A file of an action: already stored (fileId, no local path) or picked on this device.
struct PickedDocFile {
  std::string name;
  std::int64_t size = 0;
  std::string mime;
  std::string fileId;
  std::string localPath;
};

// A file picked on this device, by its path or file URL.
PickedDocFile pickedDocFile(const QString& pathOrUrl);

struct SealedDocFiles {
  std::vector<TxFile> files;  // everything to attach, in the picked order
  std::vector<TxFile> fresh;  // what this call stored
};

QCoro::Task<std::optional<SealedDocFiles>> sealDocFiles(QPointer<BookLedger> ledger, std::string bookId,
                                                        std::vector<PickedDocFile> picked);

// Drops stored files no document carries; safe to call after the caller is gone.
void dropDocFiles(const QPointer<BookLedger>& ledger, const std::string& bookId, const std::vector<TxFile>& files);

}  // namespace voma
