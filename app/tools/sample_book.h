#pragma once
// The sample book of the screenshots and the screen tests: accounts in two
// currencies, the preset categories of a language, and entries spread over the
// weeks before now with notes, transfers, incomes and a foreign-currency expense.
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <string>

namespace voma {

class AppState;

// Adds the book (named in the language: "en", "ru", "zh") to a loaded state.
QCoro::Task<> fillSampleBook(AppState& state, std::string language, int entries);

// A state over private stores in `folder` with the sample book of 300 entries,
// a receivable and a payable account and every kind of home card.
std::unique_ptr<AppState> loadSampleState(const QString& folder, const QString& language);

}  // namespace voma
