// Times the entry sheet over a book of 50,000 entries with 200 accounts and 500
// categories: opening a new entry (restoring the last choices), opening the
// category and the account picker (recent rows, sections and their search forms),
// and one keystroke in each picker's search, 300 ms after the opening as a user
// reaches the picker. Each must fit in one 16 ms frame.
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "bench_state.h"
#include "bench_timing.h"
#include "features/compose/compose_sheet.h"
#include "features/compose/pick_panel_model.h"
#include "state/app_state.h"

namespace {

using voma::bench::millisOf;
constexpr int kEntries = 50'000;
constexpr int kAccounts = 200;
// The first kParents categories are the parents, so this must stay below kCategories: fillBook
// takes a modulo by the difference of the two.
constexpr int kParents = 50;
constexpr int kCategories = 500;
constexpr int kRuns = 7;
constexpr double kFrameMillis = 16.0;
// Mixes Chinese and Latin names so that a search meets both scripts. The uses below index modulo
// 10, so a change of the list's length needs that number changed too.
const char* const kWords[] = {"餐饮", "交通", "Rent", "Travel", "日用", "Coffee", "服饰", "Books", "医疗", "Gifts"};

// Appends straight to the state's lists. The fixed seed draws the same amounts, accounts and
// categories each time the program runs, so its timings can be compared.
void fillBook(voma::AppState& state, const std::string& bookId) {
  std::mt19937 random(7);
  for (int i = 0; i < kAccounts; ++i) {
    voma::Account account;
    account.id = "acc-" + std::to_string(i);
    account.bookId = bookId;
    account.name = std::string(kWords[i % 10]) + " " + std::to_string(i);
    account.type = static_cast<voma::AccountType>(i % 8);
    if (voma::usesMerchant(account.type)) account.merchantId = "m-" + std::to_string(i % 12);
    state.accounts.push_back(account);
  }
  // 50 expense and income parents with nine children each.
  for (int i = 0; i < kCategories; ++i) {
    voma::Category category;
    category.id = "c-" + std::to_string(i);
    category.bookId = bookId;
    category.type = i % 5 == 0 ? voma::TxType::income : voma::TxType::expense;
    if (i < kParents) {
      category.isParent = true;
      category.name = std::string(kWords[i % 10]) + " group " + std::to_string(i);
    } else {
      const int parent = i % kParents;
      // A child takes its type from its parent's index, so the two agree whatever kParents is.
      // Category 55 has parent 5, and 5 % 5 is 0, so both are income; 73 has parent 23, so both
      // are expenses.
      category.type = parent % 5 == 0 ? voma::TxType::income : voma::TxType::expense;
      category.parentId = "c-" + std::to_string(parent);
      // Siblings are 50 apart, so i % 10 would give them all the same word. Dividing by 3 first
      // varies it: 73, 123 and 173 under parent 23 take words 4, 1 and 7.
      category.name = std::string(kWords[(i / 3) % 10]) + std::to_string(i);
    }
    state.categories.push_back(category);
  }
  const voma::TimePoint now = voma::Clock::now();
  const auto span = std::chrono::hours(24 * 730);
  for (int i = 0; i < kEntries; ++i) {
    voma::Tx tx;
    tx.id = "tx-" + std::to_string(i);
    tx.bookId = bookId;
    tx.type = i % 10 == 9 ? voma::TxType::transfer : voma::TxType::expense;
    tx.amountCents = 100 + static_cast<std::int64_t>(random() % 100000);
    tx.accountId = "acc-" + std::to_string(random() % kAccounts);
    if (tx.type == voma::TxType::transfer) tx.toAccountId = "acc-" + std::to_string(random() % kAccounts);
    // Entries point at child categories alone: 50 plus 0 to 449 gives c-50 to c-499. A transfer
    // has a second account instead of a category.
    if (tx.type != voma::TxType::transfer) tx.categoryId = "c-" + std::to_string(kParents + random() % (kCategories - kParents));
    tx.memberId = state.device.deviceId;
    tx.happenedAt = now - std::chrono::duration_cast<std::chrono::microseconds>(span) * random() / random.max();
    state.transactions.push_back(std::move(tx));
  }
  state.markIdsStale();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Declared before the state so that it is destroyed after it: the directory must outlast the
  // state loaded from it.
  QTemporaryDir dir;
  std::unique_ptr<voma::AppState> state = voma::bench::loadBenchState(dir);
  fillBook(*state, "book-bench");
  voma::bench::endBenchOpening(*state);

  std::printf("entry sheet over %d entries, %d accounts, %d categories\n", kEntries, kAccounts, kCategories);
  double worstOpen = 0, worstPicker = 0, worstKey = 0, worstBlock = 0;
  // In pinyin, cy is the initials of 餐饮 and can its first syllable. None of the names contains
  // zzz, and the empty text at the end clears the search.
  const char* const queries[] = {"c", "cy", "can", "餐饮1", "rent 2", "zzz", ""};
  for (int run = 0; run < kRuns; ++run) {
    voma::ComposeSheet sheet;
    sheet.setState(state.get());
    double open = 0;
    // One call is timed twice: millisOf takes the call alone, while longestBlockOf also covers
    // work the call leaves for the event loop. An opening can be short and still show a long
    // block.
    worstBlock = std::max(worstBlock, voma::bench::longestBlockOf(*state, [&] { open = millisOf([&] { sheet.open(); }); }));
    // A user takes a moment to reach the picker; the sheet readies the names' pinyin meanwhile.
    QThread::msleep(300);
    voma::PickPanelModel* categories = nullptr;
    voma::PickPanelModel* accounts = nullptr;
    double categoryPicker = 0;
    double accountPicker = 0;
    // Each picker opens on a tap of its own, so each is its own turn of the event loop.
    worstBlock = std::max(worstBlock, voma::bench::longestBlockOf(*state, [&] {
      categoryPicker = millisOf([&] { categories = sheet.openPicker(1); });
    }));
    worstBlock = std::max(worstBlock, voma::bench::longestBlockOf(*state, [&] {
      accountPicker = millisOf([&] { accounts = sheet.openPicker(2); });
    }));
    double slowestKey = 0;
    for (const char* query : queries) {
      // Times the call itself, with the conversion from UTF-8 inside it; keystrokes do not enter
      // worstBlock.
      slowestKey = std::max(slowestKey, millisOf([&] { categories->setQuery(QString::fromUtf8(query)); }));
      slowestKey = std::max(slowestKey, millisOf([&] { accounts->setQuery(QString::fromUtf8(query)); }));
    }
    sheet.close();
    std::printf("run %d: open %.2f ms; category picker %.2f ms, account picker %.2f ms; slowest keystroke %.2f ms\n",
                run + 1, open, categoryPicker, accountPicker, slowestKey);
    worstOpen = std::max(worstOpen, open);
    worstPicker = std::max({worstPicker, categoryPicker, accountPicker});
    worstKey = std::max(worstKey, slowestKey);
  }
  // Exactly 16.0 ms counts as missed. The verdict is only printed: the program returns 0 either
  // way.
  const auto verdict = [](double millis) { return millis < kFrameMillis ? "met" : "MISSED"; };
  std::printf("slowest: open %.2f ms (%s), picker %.2f ms (%s), keystroke %.2f ms (%s); "
              "target %.0f ms each\n",
              worstOpen, verdict(worstOpen), worstPicker, verdict(worstPicker), worstKey, verdict(worstKey),
              kFrameMillis);
  std::printf("longest UI-thread block through the event loop (opening, pickers): %.2f ms (%s)\n", worstBlock,
              verdict(worstBlock));
  // Lets the pending writes finish while the state and its directory still exist.
  QCoro::waitFor(state->flushPendingWrites().settled());
  return 0;
}
