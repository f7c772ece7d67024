#pragma once
// The figures of the home board, the category report and the net-worth card, and
// the list of board cards. Every figure covers the current book, the entries this
// member may see and the accounts its rights cover; amounts in base-currency minor
// units. Figures come from one walk over all entries, kept until the next
// notification, book switch or change of the entry or account list; a posted,
// edited or deleted entry notes its change before notifying, and the notifications
// that follow only such notes are applied to the walk instead of walking again.
#include <QObject>
#include <QCoro/QCoroTask>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/figures/dashboard.h"
#include "domain/figures/figures.h"
#include "state/figures/figure_walk.h"

namespace voma {

struct AppStateTestAccess;
class BookMembers;
class BookSetup;
class StateCore;

class BookFigures : public QObject {
  Q_OBJECT

 public:
  BookFigures(StateCore& core, const BookMembers& members, const BookSetup& setup);
  ~BookFigures() override;

  // The month the board and the reports show; the catalog keeps it.
  TimePoint month{};
  // The board's cards in their order; the preferences keep them.
  std::vector<DashCard> dashCards = defaultDashCards();

  // --- figures ----------------------------------------------------------------
  TimeRange rangeOf(DashPeriod period) const;
  FlowTotals flowOf(DashPeriod period);
  std::vector<Tx> monthTx();
  std::vector<DayFlow> monthDailyFlow();
  std::vector<CategorySlice> categoryRank(std::optional<int> month, TxType type, int year);
  std::vector<CategorySlice> monthCategoryRank(TxType type);
  std::vector<CategorySlice> counterpartRank(CounterpartKind kind);
  std::optional<std::int64_t> corpPaymentCents(std::optional<int> month, int year);
  bool netWorthApproximate();
  std::int64_t visibleNetWorthBase();
  // Each account's balance over every entry of the book, whatever the member may see.
  const std::map<std::string, std::int64_t>& currentBalances();

  // --- board cards --------------------------------------------------------------
  bool hasCardType(DashCardType type) const;
  bool hasSpanDash() const;
  bool hasTodayDash() const;
  QCoro::Task<> addDashCard(DashCardType type, std::optional<std::vector<DashPeriod>> periods = std::nullopt);
  QCoro::Task<> removeDashCard(std::string id);
  QCoro::Task<> setDashPeriods(std::string id, std::vector<DashPeriod> periods);
  QCoro::Task<> reorderDashCards(int oldIndex, int newIndex);
  void persistDash();

  // --- what keeps the walk current ----------------------------------------------
  // Every notification of the state, held or not.
  void noteNotified() { ++notified_; }
  // Called before the notification of one entry's change; `dataBefore` and
  // `sizeBefore` describe the entry list before it.
  void noteTxChange(TxChange change, const Tx* dataBefore, std::size_t sizeBefore);

 signals:
  void writeFailed(const QString& what, const QString& error);

 private:
  friend struct AppStateTestAccess;  // tests see whether the walk was kept
  // The walk of the state as it is now: the kept one, brought up to date, or a new one.
  FigureWalk& currentWalk();
  const std::string& bookId() const;
  std::string baseCurrency() const;

  StateCore& core_;
  const BookMembers& members_;
  const BookSetup& setup_;

  std::uint64_t notified_ = 1;
  // What the kept walk was made from, and the changes noted since.
  std::unique_ptr<FigureWalk> walk_;
  std::uint64_t walkNotified_ = 0;
  const Tx* walkData_ = nullptr;
  std::size_t walkSize_ = 0;
  std::size_t walkAccountCount_ = 0;
  std::vector<TxChange> pending_;  // one per notification since walkNotified_
};

}  // namespace voma
