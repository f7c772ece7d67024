/*
 * Splits the open book's documents into actionable, in-progress and closed groups in one pass over
 * the state, then adds the waiting hints. The ordered variant calls the plain grouping first and
 * sorts each group afterwards, by a time taken from the document and its events. Reason previews
 * are separate from this: they cut a text into lines and keep at most two of them.
 */
#include "features/docs/doc_inbox_lists.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "domain/common/white_space.h"
#include "state/app_state.h"
#include "state/docs/doc_inbox.h"
#include "state/members/book_members.h"

namespace voma {
namespace {

// Done, rejected and voided all count as closed.
bool docIsOpen(const BookDoc& doc) {
  return doc.status == BookDocStatus::pending || doc.status == BookDocStatus::returned;
}

// Whether an id names this member, asked once per id: a book has few actors.
class SelfIds {
 public:
  // Keeps references only, so the members and the book id must outlive it.
  SelfIds(const BookMembers& members, const std::string& bookId) : members_(members), bookId_(bookId) {}
  bool operator()(const std::string& id) {
    const auto known = answers_.find(id);
    if (known != answers_.end()) return known->second;
    return answers_[id] = members_.isMe(id, bookId_);
  }

 private:
  const BookMembers& members_;
  const std::string& bookId_;
  std::unordered_map<std::string, bool> answers_;
};

// Only "submit" is left out, so a resubmission ("revise") by this member does count.
bool handledBy(const BookDoc& doc, SelfIds& isMe) {
  return std::any_of(doc.events.begin(), doc.events.end(),
                     [&](const BookDocEvent& event) { return event.action != "submit" && isMe(event.actorId); });
}

// Each time is worked out once before sorting, so comparisons don't walk the events again. The
// stable sort leaves documents with equal times in their incoming order.
void newestHandledFirst(std::vector<const BookDoc*>& docs) {
  std::vector<std::pair<TimePoint, const BookDoc*>> keyed;
  keyed.reserve(docs.size());
  for (const BookDoc* doc : docs) keyed.emplace_back(docLastHandled(*doc), doc);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < docs.size(); ++i) docs[i] = keyed[i].second;
}

// Lines end at CR LF, LF, CR, U+2028 or U+2029.
std::vector<std::string_view> reasonLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t breakLength = 0;
    // CR LF is taken as one break; otherwise "a\r\nb" would give an empty line between "a" and
    // "b".
    if (text[i] == '\r') breakLength = i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    else if (text[i] == '\n') breakLength = 1;
    else if (text.compare(i, 3, "\xE2\x80\xA8") == 0 || text.compare(i, 3, "\xE2\x80\xA9") == 0) breakLength = 3;
    if (breakLength == 0) {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    i += breakLength;
    start = i;
  }
  // The text after the last break is added even when empty, so there is at least one line.
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

TimePoint docLastHandled(const BookDoc& doc) {
  TimePoint last = doc.happenedAt;
  for (const BookDocEvent& event : doc.events) last = std::max(last, event.at);
  return last;
}

std::string docReasonPreview(std::string_view reason) {
  const std::string_view trimmed = trimWhiteSpace(reason);
  const std::vector<std::string_view> lines = reasonLines(trimmed);
  if (lines.size() < 3) return std::string(trimmed);
  std::string second(lines[1]);
  // Puts the dots right against the text: "a\nb \nc" becomes "a\nb...". For a second line of
  // blanks the search gives npos, and npos + 1 is 0, so the whole line is erased.
  second.erase(second.find_last_not_of(" \t\f\v") + 1);
  return std::string(lines[0]) + "\n" + second + "...";
}

DocInboxLists docInboxLists(const AppState& state) {
  DocInboxLists lists = docInboxGroups(state);
  newestHandledFirst(lists.actionable);
  newestHandledFirst(lists.inProgress);
  newestHandledFirst(lists.closed);
  return lists;
}

DocInboxLists docInboxGroups(const AppState& state) {
  DocInboxLists lists;
  const std::string& bookId = state.currentBookId;
  const BookMembers& members = state.members();
  const Person me = members.meOf(bookId);
  const std::vector<Person> people = members.membersOf(bookId);
  SelfIds isMe(members, bookId);
  for (const BookDoc& doc : state.bookDocs()) {
    if (doc.bookId != bookId) continue;
    const bool open = docIsOpen(doc);
    const bool acts = open && members.canActAs(doc, me, people);
    if (acts) {
      lists.actionable.push_back(&doc);
      // Being able to act wins over having taken part, so a document lands in one group at most.
      continue;
    }
    if (!isMe(doc.applicantId) && !handledBy(doc, isMe)) continue;
    (open ? lists.inProgress : lists.closed).push_back(&doc);
  }
  lists.hints = state.docInbox().waitingHints();
  return lists;
}

}  // namespace voma
