#pragma once
// The books that ended a clean round at least once on this device, kept in the
// preference "cloud_reached" as a JSON list of book ids. A book that leaves the
// device leaves the list.
#include <string>

#include "state/sync/sync_outbox.h"

class QSettings;

namespace voma {

class CloudReached {
 public:
  // A missing or damaged value reads as no book; ids that are not texts are skipped.
  void load(QSettings& preferences);
  static constexpr const char* kKey = "cloud_reached";
  // The value the preference holds for the list.
  std::string text() const;
  bool contains(const std::string& bookId) const { return ids_.contains(bookId); }
  // True when the book was not there yet.
  bool add(const std::string& bookId) { return ids_.add(bookId); }
  bool forget(const std::string& bookId) { return ids_.remove(bookId); }

 private:
  OrderedTexts ids_;
};

}  // namespace voma
