#pragma once
// The notices the state queues after a book was created, deleted or left.
#include <array>
#include <string>
#include <string_view>

namespace voma {

// removed: the server said this device no longer belongs to the book (the owner took
// it off), which the user did not choose and must not read as leaving.
enum class BookFeedbackKind { created, deleted, left, removed };
inline constexpr std::array<std::string_view, 4> kBookFeedbackKindNames{"created", "deleted", "left", "removed"};

struct BookFeedback {
  BookFeedbackKind kind = BookFeedbackKind::created;
  std::string bookName;
  bool operator==(const BookFeedback&) const = default;
};

// A book that left this device and waits until the user acknowledged it.
struct RemovedBookNotice {
  std::string bookId;
  BookFeedbackKind kind = BookFeedbackKind::deleted;
  std::string name;
  bool operator==(const RemovedBookNotice&) const = default;
};

}  // namespace voma
