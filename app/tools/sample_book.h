#pragma once
// A state for the screenshots: private stores in a folder of its own and one book
// with a month of expenses and incomes, a receivable and a payable account, and
// every kind of home card.
#include <QString>
#include <memory>

namespace voma {

class AppState;

// The book's categories are named in the language ("en", "ru", "zh").
std::unique_ptr<AppState> loadSampleState(const QString& folder, const QString& language);

}  // namespace voma
