/*
 * Ends the lifetime on destruction, so that suspended coroutines find their owner gone.
 */
#include "state/setup/book_setup.h"

namespace voma {

BookSetup::BookSetup(StateCore& core, const BookRights& rights) : core_(core), rights_(rights) {}

BookSetup::~BookSetup() { lifetime_.end(); }

}  // namespace voma
