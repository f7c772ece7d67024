#pragma once
// Drives the create-book wizard on a real window as a user does: clicks on its
// buttons and cards, and text typed into the focused field (through the input
// method, so that any script can be typed).
#include <QInputMethodEvent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "features/shell/tests/real_window_fixture.h"

namespace voma::tests {

class WizardDriver : RealWindowFixture<> {
 public:
  explicit WizardDriver(QQuickView& view) : view_(view) {}
  void TestBody() override {}  // a helper of tests, never one itself

  QQuickItem* find(const QString& name) const { return findVisibleIn(view_.contentItem(), name); }
  // Clicks the named item; false when it is not shown.
  bool click(const QString& name, int settleMs = 500) {
    QQuickItem* item = find(name);
    if (!item) return false;
    clickMiddle(view_, item, settleMs);
    return true;
  }
  bool next(int step) { return click(QStringLiteral("wizard-next-%1").arg(step)); }
  // Focuses the named field with a click, empties it and types the text.
  bool typeInto(const QString& name, const QString& text) {
    QQuickItem* field = find(name);
    if (!field) return false;
    clickMiddle(view_, field, 100);
    QTest::keyClick(&view_, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view_, Qt::Key_Backspace);
    QInputMethodEvent typed;
    typed.setCommitString(text);
    QCoreApplication::sendEvent(view_.focusObject(), &typed);
    settle(100);
    return true;
  }
  // Steps 0 to 3 with what they hold: the scene's drafts, the typed name (when given).
  bool toPlaceStep(const QString& name = {}) {
    if (!next(0)) return false;
    if (!name.isNull() && !typeInto(QStringLiteral("wizardName"), name)) return false;
    return next(1) && next(2) && next(3);
  }

 private:
  QQuickView& view_;
};

}  // namespace voma::tests
