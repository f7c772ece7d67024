#pragma once
// A book of sample entries for the screenshots and the screen tests: accounts in
// two currencies, the preset categories of a language, and entries spread over
// the weeks before now with notes, a transfer and a foreign-currency expense.
#include <QCoro/QCoroTask>
#include <string>

namespace voma {

class AppState;

QCoro::Task<> fillSampleBook(AppState& state, std::string language, int entries);

}  // namespace voma
