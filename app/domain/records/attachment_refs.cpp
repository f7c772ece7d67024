/*
 * Collects the attachments of a document from its own files, its events and its settlement, and
 * removes references by id from the same three places. Removal works on copies and leaves the
 * records passed in unchanged.
 */
#include "domain/records/attachment_refs.h"

#include <algorithm>

namespace voma {
namespace {

std::vector<TxFile> without(const std::vector<TxFile>& files, const std::set<std::string>& ids) {
  std::vector<TxFile> kept;
  std::copy_if(files.begin(), files.end(), std::back_inserter(kept),
               [&](const TxFile& file) { return !ids.contains(file.id); });
  return kept;
}

}  // namespace

// Files keep that order, and one referenced twice is listed twice.
std::vector<TxFile> documentAttachments(const BookDoc& doc) {
  std::vector<TxFile> files = doc.files;
  for (const BookDocEvent& event : doc.events) files.insert(files.end(), event.files.begin(), event.files.end());
  if (doc.settlement) files.insert(files.end(), doc.settlement->files.begin(), doc.settlement->files.end());
  return files;
}

Tx removeAttachmentReferences(const Tx& tx, const std::set<std::string>& ids) {
  TxChanges changes;
  changes.files = without(tx.files, ids);
  return tx.copyWith(changes);
}

BookDoc removeDocumentAttachmentReferences(const BookDoc& doc, const std::set<std::string>& ids) {
  std::vector<BookDocEvent> events;
  for (const BookDocEvent& event : doc.events) {
    BookDocEvent rebuilt = event;
    // The way through milliseconds drops any finer part of the event's time.
    rebuilt.at = Clock::fromMillis(Clock::toMillis(event.at));
    rebuilt.files = without(event.files, ids);
    events.push_back(std::move(rebuilt));
  }
  BookDocChanges changes;
  changes.files = without(doc.files, ids);
  changes.events = std::move(events);
  // Without a settlement the change stays unset, so none is made up.
  if (doc.settlement) changes.settlement = removeAttachmentReferences(*doc.settlement, ids);
  return doc.copyWith(changes);
}

const BookAttachmentGaps& BookAttachmentGaps::unchecked() {
  // Built on the first call and shared by all callers, so the reference stays valid.
  static const BookAttachmentGaps value;
  return value;
}

std::vector<std::string> BookAttachmentGaps::ids() const {
  std::vector<std::string> fileIds;
  for (const auto& [id, file] : missing) fileIds.push_back(id);
  return fileIds;
}

}  // namespace voma
