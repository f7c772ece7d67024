/*
 * Turns the files picked for an action into stored attachments of a book. pickedDocFile describes
 * a file without reading its content; sealDocFiles then reads each one on a worker and hands the
 * bytes to the ledger, one after another. Files that are already stored pass straight through. If
 * one fails, those stored by the same call are dropped again.
 */
#include "state/docs/doc_file_seal.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include "state/ledger/book_ledger.h"

namespace voma {
namespace {

// None for a file that is too large or cannot be read.
std::optional<Bytes> readPicked(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (file.size() > kDocFileMaxBytes || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Asks for one byte above the limit to notice a file that grew after the size check; exactly
  // 8388608 bytes still pass.
  const QByteArray data = file.read(kDocFileMaxBytes + 1);
  if (data.size() > kDocFileMaxBytes) return std::nullopt;
  return Bytes(data.begin(), data.end());
}

}  // namespace

PickedDocFile pickedDocFile(const QString& pathOrUrl) {
  const QString path = pathOrUrl.startsWith(QLatin1String("file:")) ? QUrl(pathOrUrl).toLocalFile() : pathOrUrl;
  const QFileInfo info(path);
  // Goes by the file name alone and does not open the file.
  const QString mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).name();
  return {info.fileName().toStdString(), info.size(), mime.toStdString(), {}, path.toStdString()};
}

void dropDocFiles(const QPointer<BookLedger>& ledger, const std::string& bookId, const std::vector<TxFile>& files) {
  if (!ledger || files.empty()) return;
  ledger->dropTxFilesSoon(bookId, files);
}

QCoro::Task<std::optional<SealedDocFiles>> sealDocFiles(QPointer<BookLedger> ledger, std::string bookId,
                                                        std::vector<PickedDocFile> picked) {
  SealedDocFiles out;
  for (const PickedDocFile& file : picked) {
    if (!file.fileId.empty() && file.localPath.empty()) {
      // Not added to fresh, so a later failure does not drop a file that was stored before this
      // call.
      out.files.push_back({file.fileId, file.name, file.size, file.mime});
      continue;
    }
    if (file.localPath.empty()) continue;
    const std::string path = file.localPath;
    // A named future: a temporary in the awaited expression is freed twice by this compiler.
    QFuture<std::optional<Bytes>> reading = QtConcurrent::run([path] { return readPicked(path); });
    std::optional<Bytes> bytes = co_await reading;
    std::optional<TxFile> stored;
    // The ledger may have gone during the read, so the pointer is tested after it.
    if (bytes && ledger) stored = co_await ledger->saveTxFile(bookId, std::move(*bytes), file.mime, file.name);
    if (!stored) {
      dropDocFiles(ledger, bookId, out.fresh);
      co_return std::nullopt;
    }
    out.fresh.push_back(*stored);
    out.files.push_back(*stored);
  }
  co_return out;
}

}  // namespace voma
