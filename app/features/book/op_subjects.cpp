/*
 * Looks up the subject of a change record by scope and id, once to tell whether it exists and once
 * to name it. Both functions take the same path: the scope picks the store, then a prefix or an
 * empty id narrows the kind. Rows that carry a book id count only if it is the asked book's, so an
 * id from another book is treated as not found.
 */
#include "features/book/op_subjects.h"

#include <algorithm>

#include "domain/records/merchant.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"

namespace voma {
namespace {

// Works for any row type with a bookId; an absent row is false, so the caller may dereference the
// row after a true result.
template <typename Row>
bool ofBook(const std::optional<Row>& row, const std::string& bookId) {
  return row && row->bookId == bookId;
}

// Points into state.books, so the result holds only while that list is unchanged; null when no
// book has the id.
const Book* bookNamed(const AppState& state, const std::string& bookId) {
  const auto found = std::find_if(state.books.begin(), state.books.end(), [&](const Book& b) { return b.id == bookId; });
  return found == state.books.end() ? nullptr : &*found;
}

}  // namespace

bool opSubjectExists(const AppState& state, const std::string& bookId, const std::string& scope,
                     const std::string& subject) {
  if (scope == "doc") return ofBook(state.docById(std::optional<std::string>(subject)), bookId);
  if (scope == "tx") return ofBook(state.ledger().txById(subject), bookId);
  if (scope == "account") return ofBook(state.account(subject), bookId);
  if (scope == "member") {
    if (subject.starts_with("pg-")) return ofBook(state.members().groupById(subject), bookId);
    // A person is matched by id alone; bookId plays no part here.
    return state.members().person(subject).has_value();
  }
  if (scope == "book") {
    if (subject.empty()) return bookNamed(state, bookId) != nullptr;
    // Merchants are tested before categories, because a category id has no prefix test of its own
    // and takes whatever is left.
    if (isMerchantId(subject)) return ofBook(state.merchantById(subject), bookId);
    return ofBook(state.category(subject), bookId);
  }
  return false;
}

QString opSubjectTitle(const AppState& state, const std::string& bookId, const std::string& scope,
                       const std::string& subject) {
  const auto text = [](const std::string& value) { return QString::fromStdString(value); };
  if (scope == "account") {
    const std::optional<Account> account = state.account(subject);
    return ofBook(account, bookId) ? text(state.setup().accountTitle(*account, false)) : QString();
  }
  if (scope == "member") {
    if (subject.starts_with("pg-")) {
      const std::optional<PermissionGroup> group = state.members().groupById(subject);
      return ofBook(group, bookId) ? text(group->name) : QString();
    }
    // The lookup result is passed on even when empty, so memberLabel decides what an unknown
    // person is called.
    return text(state.members().memberLabel(state.members().person(subject)));
  }
  if (scope == "book") {
    if (subject.empty()) {
      const Book* book = bookNamed(state, bookId);
      return book ? text(book->name) : QString();
    }
    if (isMerchantId(subject)) {
      const std::optional<Merchant> merchant = state.merchantById(subject);
      return ofBook(merchant, bookId) ? text(merchant->name) : QString();
    }
    const std::optional<Category> category = state.category(subject);
    return ofBook(category, bookId) ? text(category->name) : QString();
  }
  // Entries and documents end here too, as does an unknown scope.
  return {};
}

}  // namespace voma
