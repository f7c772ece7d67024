/*
 * Edits one expense of the sample book, then shows either the activity log or that expense's
 * change records. The edit comes before the state is attached and the frame shown, and its id
 * travels into the record page's properties. Log shots ignore the id.
 */
#include "tools/activity_shots.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>

#include "features/shell/voma_scope.h"
#include "startup.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "state/setup/book_setup.h"
#include "tools/shot_steps.h"

namespace voma::shots {
namespace {

// The newest expense, edited once: another amount, account, note and time.
std::string editedExpense(AppState& state) {
  // Returns the id of the expense, or an empty string when the book has none that fits.
  const std::string bookId = state.currentBookId;
  for (const Tx& tx : state.ledger().bookTx(bookId)) {
    if (tx.type != TxType::expense || tx.docId) continue;
    // More than one record means the expense was edited before, so meeting it again makes no
    // second edit.
    if (tx.records.size() > 1) return tx.id;
    const std::vector<Account> accounts = state.accountsOf(bookId);
    TxEdit edit;
    edit.id = tx.id;
    edit.type = tx.type;
    // Picks an account other than the present one if there is one: with accounts A and B, an entry
    // on A moves to B and an entry on B moves to A. With a single account it stays.
    edit.accountId = accounts.size() > 1 && accounts[0].id == tx.accountId ? accounts[1].id : accounts[0].id;
    edit.amountCents = tx.amountCents + 1250;
    edit.categoryId = tx.categoryId;
    edit.happenedAt = tx.happenedAt - std::chrono::minutes(30);
    edit.note = "Team lunch";
    edit.files = tx.files;
    state.ledger().updateTx(edit);
    state.setup().setManualFx("USD", 7.1);
    if (state.merchantsOf(bookId).empty()) state.setup().addMerchant("Corner bakery", "shop");
    return tx.id;
  }
  return {};
}

void openPage(QQuickView& view, const QString& file, const QString& properties) {
  QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
  if (!shell) return;
  // The shell's context lets the script see PageNav and navigator. An error is logged and the shot
  // goes on without the page.
  QQmlExpression open(qmlContext(shell), shell,
                      QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent('qrc:/Voma/features/book/%1'), %2)")
                          .arg(file, properties));
  open.evaluate();
  if (open.hasError()) qWarning().noquote() << "voma shots:" << open.error().toString();
  settleShot(600);
}

}  // namespace

std::function<void(QQuickView&)> activityScreen(std::function<AppState*()> sampleState, ActivityShot shot) {
  return [sampleState, shot](QQuickView& view) {
    AppState* state = sampleState();
    const QString txId = QString::fromStdString(editedExpense(*state));
    const QString bookId = QString::fromStdString(state->currentBookId);
    VomaScope::attach(state);
    showAppFrame(view);
    settleShot(300);
    if (shot == ActivityShot::entryRecords) {
      openPage(view, QStringLiteral("OpRecordDetailPage.qml"),
               QStringLiteral("{ canGoBack: true, bookId: '%1', scope: 'tx', subjectId: '%2' }").arg(bookId, txId));
      return;
    }
    openPage(view, QStringLiteral("ActivityLogPage.qml"), QStringLiteral("{ canGoBack: true, bookId: '%1' }").arg(bookId));
    if (shot != ActivityShot::bookFilter) return;
    // The model comes into being with the page, so the filter can only be set after openPage has
    // waited.
    if (QObject* log = view.rootObject()->findChild<QObject*>(QStringLiteral("activityLogModel")))
      log->setProperty("scope", QStringLiteral("book"));
  };
}

}  // namespace voma::shots
