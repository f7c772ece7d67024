#pragma once
// The bytes of a cloud book that do not travel as records: its attachment files
// and its cover picture. A sync round calls these after its push: the queued
// uploads go to their buckets, closed documents whose files are all stored say
// so, and the cover is published or fetched. Errors come back as code words
// (none for success); everything runs on the state's thread.
#include <QCoro/QCoroTask>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/records/book.h"
#include "state/sync/pulled/pulled_state.h"

namespace voma {


class CloudFiles {
 public:
  explicit CloudFiles(PulledState state) : state_(state) {}

  // Stores the book's queued files on its server, in queue order. Files the book
  // no longer refers to leave the queue; files behind pull `gaps`, or whose
  // removal is among the accepted `doneKeys` (none: none accepted), wait. Every
  // entry is tried; the first failure's word is answered ("attachment_missing"
  // for a file whose bytes are neither here nor on the server), and failed
  // entries stay queued.
  QCoro::Task<std::optional<std::string>> uploadPending(std::string bookId,
                                                        std::shared_ptr<const std::vector<std::string>> doneKeys,
                                                        std::set<std::string> gaps = {});
  // Forgets the file here and deletes its object on the server.
  QCoro::Task<std::optional<std::string>> eraseCloudFile(std::string bookId, std::string fileId);

  // The document's own or its events' files still wait for upload.
  bool docFilesPending(const BookDoc& doc) const;
  // Ids of the book's documents whose own or events' files still wait.
  std::set<std::string> pendingDocIds(const std::string& bookId) const;
  // Closed documents whose last event is this device's, whose files are all
  // stored and whose current revision is the one last pushed are marked
  // files-ready, written and queued; true when any was.
  QCoro::Task<bool> acknowledgeDocFiles(std::string bookId);

  // Puts the book's queued cover on its server (or deletes the published one when
  // the cover was removed); true when the server's cover object changed.
  QCoro::Task<bool> publishCover(std::string bookId);
  // False only when a wanted cover could not be fetched; later rounds try again.
  QCoro::Task<bool> fetchWantedCover(std::string bookId);
  // A local cover not yet published is not announced.
  static bool coverReadyToAnnounce(const Book& book);

 private:
  QCoro::Task<std::optional<std::string>> uploadOne(const std::string& bookId, const std::string& fileId,
                                                    const std::string& bucketId, bool referenced, bool& stored);
  void dropUpload(const std::string& bookId, const std::string& fileId);

  PulledState state_;
};

}  // namespace voma
