/*
 * Wraps a given frame in callbacks that bring the create-book pages to a wanted state. Each runs
 * the frame first, then opens or advances pages through script and invoked methods, letting events
 * run in between so that new content exists before it is looked up. An object that is not found
 * ends or skips the remaining steps without an error. The account screen is built on top of the
 * step screen.
 */
#include "tools/wizard_shots.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include "tools/shot_steps.h"

namespace voma::shots {
namespace {

// Overloads the shared lookup, which takes a const char*; the QStringLiteral names in this file
// come here.
QObject* named(QQuickView& view, const QString& name) { return view.rootObject()->findChild<QObject*>(name); }

void evaluate(QObject* scope, const QString& script) {
  if (!scope) return;
  QQmlExpression run(qmlContext(scope), scope, script);
  run.evaluate();
  if (run.hasError()) qWarning().noquote() << "voma shots:" << run.error().toString();
}

// Loaded steps are items of the page, not its QObject children: the item tree is searched.
QObject* itemNamed(QQuickItem* item, const QString& name) {
  // Visibility is not looked at here, so a hidden item can be found as well.
  if (!item) return nullptr;
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems()) {
    if (QObject* found = itemNamed(child, name)) return found;
  }
  return nullptr;
}

// The open wizard page: the one opened from the shell, else the first run's.
QObject* wizardPage(QQuickView& view) {
  for (QObject* each : view.rootObject()->findChildren<QObject*>(QStringLiteral("createBookPage"))) {
    if (each->objectName() == QLatin1String("createBookPage")) return each;
  }
  return named(view, QStringLiteral("firstRunWizard"));
}

}  // namespace

ShowFrame wizardScreen(ShowFrame frame, int step, bool fromShell) {
  return [frame, step, fromShell](QQuickView& view) {
    frame(view);
    settleShot(200);
    // Without fromShell nothing is opened, and wizardPage falls back to the first-run wizard that
    // the frame itself shows.
    if (fromShell) evaluate(named(view, QStringLiteral("shell")), QStringLiteral("openCreateBook()"));
    settleShot(400);
    QObject* page = wizardPage(view);
    QObject* wizard = page ? page->property("wizard").value<QObject*>() : nullptr;
    if (!wizard) return;
    // nextFrom is given the step being left: for step 3 the calls carry 0, 1 and 2, and for step 0
    // there are none. The pause lets each step settle before the next call.
    for (int at = 0; at < step; ++at) {
      QMetaObject::invokeMethod(wizard, "nextFrom", Q_ARG(int, at));
      settleShot(400);
    }
  };
}

ShowFrame wizardAccountEditScreen(ShowFrame frame) {
  const ShowFrame toAccounts = wizardScreen(std::move(frame), 3, true);
  return [toAccounts](QQuickView& view) {
    toAccounts(view);
    settleShot(600);
    // A missing page or step travels through as null, which the cast, itemNamed and evaluate all
    // accept, so the screen then stays as it was. The script opens the first row of the first
    // account group.
    evaluate(itemNamed(qobject_cast<QQuickItem*>(wizardPage(view)), QStringLiteral("wizardAccountStep")),
             QStringLiteral("editAccount(wizard.accountGroups[0].rows[0])"));
    settleShot(1200);
  };
}

ShowFrame pickerScreen(ShowFrame frame, const QString& mode, const QString& search) {
  return [frame, mode, search](QQuickView& view) {
    frame(view);
    // Picking and rate editing exclude each other: "pick" sets canPick alone, while "rates" and
    // "rate-dialog" both set canEditRates alone.
    const bool rates = mode != QLatin1String("pick");
    evaluate(named(view, QStringLiteral("shell")),
             QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent('qrc:/Voma/features/book/"
                            "CurrencyPickPage.qml'), { canGoBack: true, selected: 'USD', baseCurrency: 'CNY', "
                            "canPick: %1, canEditRates: %2, showCrypto: true, cryptoPickable: false })")
                 .arg(rates ? "false" : "true", rates ? "true" : "false"));
    settleShot(400);
    QObject* page = named(view, QStringLiteral("currencyPickPage"));
    if (!page) return;
    if (!search.isEmpty()) {
      if (QObject* field = named(view, QStringLiteral("currencySearch"))) field->setProperty("text", search);
    }
    if (mode == QLatin1String("rate-dialog")) {
      // The argument goes as a QVariant, the type that untyped parameters of a QML function have
      // when invoked from C++.
      QMetaObject::invokeMethod(page, "editRate", Q_ARG(QVariant, QStringLiteral("EUR")));
      settleShot(300);
      // The field is looked up after the pause because it belongs to the dialog that editRate has
      // just opened.
      if (QObject* field = named(view, QStringLiteral("rateField"))) field->setProperty("text", QStringLiteral("1,5"));
    }
  };
}

}  // namespace voma::shots
