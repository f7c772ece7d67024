#pragma once
// A copy of one book's entries made a few milliseconds at a time, so that copying
// a book of 50,000 entries never holds the UI thread for a frame. The copy is of
// one moment all the same: every change of the entries notifies, and a
// notification between two slices starts the copy again. After a few such starts
// the rest is copied in one go rather than chasing a busy book forever.
#include <QCoro/QCoroTask>
#include <string>
#include <vector>

#include "domain/common/lifetime.h"
#include "domain/records/tx.h"

namespace voma {

class StateCore;

QCoro::Task<std::vector<Tx>> copyBookEntries(const StateCore& core, std::string bookId, LifeWatch alive);

}  // namespace voma
