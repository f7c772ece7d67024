#pragma once
// When incoming files may go to a book, and when serving them must wait.
#include <string>
#include <vector>

namespace voma {

class AppLock;
class BookCatalog;
class BookRights;
class StateCore;

// A book whose contents are not open yet counts as able; otherwise this device's
// member must hold a right to add some kind of entry.
bool shareCanWrite(const StateCore& core, const BookRights& rights, const std::string& bookId);
// The books, in catalog order, that may take incoming files.
std::vector<std::string> shareWritableBooks(const StateCore& core, const BookRights& rights);
// Serving waits while a removed book is being told, while the app key is lost or
// the app is locked, and while the current book is still opening.
bool shareHeld(const StateCore& core, const BookCatalog& catalog, const AppLock& lock);

}  // namespace voma
