#pragma once
// The decisions of the application frame and the main window shell, kept apart
// from the QML that lays them out so that they can be tested alone.
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace voma {

// What the lock gate shows above the pages; the first that applies wins.
enum class GateOverlay { none, recovery, unlock, removalPending, opening, completion, resume, transferError };

struct GateInputs {
  bool appKeyLost = false;
  bool locked = false;
  bool removedBookPending = false;
  bool openingRevealed = false;  // a book is opening and its 300 ms reveal delay has passed
  bool pendingBookTransfer = false;
  bool uploadCompleted = false;
  bool resumeRunning = false;
  bool transferRecoveryError = false;
};

GateOverlay gateOverlay(const GateInputs& in);
const char* gateOverlayName(GateOverlay overlay);
// Whether the pages beneath take input: not while the unlock or recovery page is up.
bool pagesTakeInput(GateOverlay overlay);

// A shell keyboard shortcut: compose, a destination index, or nothing.
inline constexpr int kShortcutNone = -1;
inline constexpr int kShortcutCompose = 100;
int shortcutAction(int key, Qt::KeyboardModifiers modifiers);

// Window title: the product word, then " · " and the current book's name when there are books.
QString frameTitle(const QString& localeName, bool hasBook, const QString& bookName);

// Side panels: whether a page opens as a panel, and the height of its content box.
bool opensAsPanel(double windowWidth, bool insidePanel);
double panelContentHeight(double windowHeight);

// The opening veil's whole percentage of (done, total), rounded half away from
// zero and kept within 0 … 100; -1 without a total above 0.
int openingPercent(double done, double total);

class ShellRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static int shortcut(int key, int modifiers) {
    return shortcutAction(key, Qt::KeyboardModifiers(modifiers));
  }
  Q_INVOKABLE static QString title(const QString& localeName, bool hasBook, const QString& bookName) {
    return frameTitle(localeName, hasBook, bookName);
  }
  Q_INVOKABLE static bool asPanel(double windowWidth, bool insidePanel) {
    return opensAsPanel(windowWidth, insidePanel);
  }
  Q_INVOKABLE static double panelHeight(double windowHeight) { return panelContentHeight(windowHeight); }
  Q_INVOKABLE static bool inputOpen(const QString& overlay);
  Q_INVOKABLE static int openingPercent(double done, double total) { return voma::openingPercent(done, total); }
};

}  // namespace voma
