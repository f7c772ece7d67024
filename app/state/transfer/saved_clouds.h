#pragma once
// The state's side of the saved-cloud list (rules in saved_cloud_rules.h): a save
// moves the books of the cloud along, and a cloud goes only when nothing uses it.
#include <QCoro/QCoroTask>
#include <optional>
#include <string>
#include <vector>

#include "domain/records/book.h"
#include "state/transfer/saved_cloud_rules.h"
#include "state/transfer/transfer_host.h"

namespace voma {

class SavedClouds {
 public:
  explicit SavedClouds(TransferState state) : state_(state) {}

  // The stored entry, or none when the save is refused (see saved_cloud_rules.h).
  QCoro::Task<std::optional<SavedCloud>> upsert(SavedCloudInput input);
  // The books a save would move on the server's word alone; the page names them
  // and saves again with `moveConfirmed` once the user agreed.
  std::vector<Book> moveNeedsConfirm(const SavedCloudInput& input) const;
  // A save that would repoint books in use at another pin; the page asks first
  // and saves with `moveConfirmed` once the user agreed.
  std::optional<CloudPinChange> pinChange(const SavedCloudInput& input) const {
    return cloudPinChange(savedList(), books(), input);
  }
  // False while a book or an unfinished upload uses the cloud.
  QCoro::Task<bool> remove(std::string id);
  bool inUse(const SavedCloud& cloud) const { return cloudInUse(books(), cloud); }

 private:
  const std::vector<Book>& books() const;
  const std::vector<SavedCloud>& savedList() const;
  QCoro::Task<> moveBooks(CloudUpsertPlan plan, std::vector<std::string> bookIds);

  TransferState state_;
};

}  // namespace voma
