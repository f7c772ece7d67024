/*
 * Passes QML's calls on to the domain's ledger rules, adding only the split share that dragSplit
 * updates and splitFraction reads.
 */
#include "features/ledger/ledger_rules_qml.h"

#include "domain/ledger/ledger_lines.h"
#include "domain/ledger/ledger_pane.h"

namespace voma {
namespace {
double sharedSplitFraction = kPaneDefaultFraction;
}  // namespace

int LedgerRulesQml::expansionMillis(double windowHeight) { return voma::expansionMillis(windowHeight); }

double LedgerRulesQml::splitFraction() { return sharedSplitFraction; }

double LedgerRulesQml::dragSplit(double bodyWidth, double dx) {
  // Each dx applies to the share the previous call left; when draggedFraction gives no value, that
  // share stays.
  if (const auto fraction = draggedFraction(bodyWidth, sharedSplitFraction, dx)) sharedSplitFraction = *fraction;
  return sharedSplitFraction;
}

double LedgerRulesQml::paneWidth(double bodyWidth, double fraction) { return paneWidthFor(bodyWidth, fraction); }

}  // namespace voma
