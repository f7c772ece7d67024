#pragma once
// Which documents of the open book the inbox lists, and in what order: the open
// ones this member may act on, the open ones it takes part in otherwise, and the
// closed ones it took part in; each list the most recently handled first. A member
// takes part as the applicant, by having acted on a document (a submission alone
// does not count), or by being allowed to act on it now.
#include <string>
#include <string_view>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/sync/sync_objects.h"

namespace voma {

class AppState;

// The documents stay in the state: the lists are good until the state changes.
struct DocInboxLists {
  std::vector<const BookDoc*> actionable;
  std::vector<const BookDoc*> inProgress;
  std::vector<const BookDoc*> closed;
  std::vector<TodoHint> hints;  // announced by the server, not on this device yet
  // "Inbox (N)": actionable documents and waiting hints.
  int waitingCount() const { return static_cast<int>(actionable.size() + hints.size()); }
};

DocInboxLists docInboxLists(const AppState& state);
// The same lists in the state's order, for a caller that orders only what it shows.
DocInboxLists docInboxGroups(const AppState& state);

// The latest of the document's time and its events' times.
TimePoint docLastHandled(const BookDoc& doc);
// The reason trimmed; from three lines on, its first two lines and "...".
std::string docReasonPreview(std::string_view reason);

}  // namespace voma
