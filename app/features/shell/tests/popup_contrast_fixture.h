#pragma once
// One open local book in the running window, where a test opens dialogs, popups
// and menus as the user does, in the light and the dark theme, and collects every
// text of them that does not stand out from its ground.
#include <QQuickItem>
#include <QQuickView>
#include <functional>

#include "features/me/tests/me_fixture.h"
#include "features/shell/tests/contrast_walk.h"

namespace voma::tests {

class PopupContrastFixture : public MeFixture {
 protected:
  // What the user does to open one popup, and the popup's name.
  struct PopupCase {
    const char* popup;
    std::function<void()> open;
  };

  void setDark(bool dark) {
    view.rootObject()->setProperty("darkTheme", dark);
    settle(400);
  }
  static const char* themeName(bool dark) { return dark ? "dark" : "light"; }

  // The texts of everything shown over the window (popups and their dimming)
  // that are too faint; each popup must show at least one text, or it was not
  // looked at.
  QStringList lowContrast(const QString& where) {
    const QColor ground = view.rootObject()->property("color").value<QColor>();
    ContrastWalk walk(ground, where);
    for (QQuickItem* child : view.contentItem()->childItems())
      if (child->inherits("QQuickOverlay")) walk.walk(child, 1);
    if (walk.checked == 0) walk.faults << where + QStringLiteral(": no text was checked");
    return walk.faults;
  }

  // Opens the popup as the case says, checks it once it has faded in, and closes
  // what the case opened (the entry sheet's own dialog stays).
  void checkPopup(const PopupCase& each, bool dark) {
    const QString where = QStringLiteral("%1 (%2)").arg(QString::fromLatin1(each.popup), themeName(dark));
    const QList<QObject*> before = openPopups();
    ASSERT_NO_FATAL_FAILURE(each.open()) << where.toStdString();
    ASSERT_TRUE(popupOpen(QString::fromLatin1(each.popup))) << where.toStdString();
    settle(400);
    faults << lowContrast(where);
    closePopups(before);
  }
  // Checks each case in the light and then in the dark theme, each time after
  // prepare() (which may show the window anew and open the popups' page).
  void checkAll(const std::vector<PopupCase>& cases, const std::function<void()>& prepare = [] {}) {
    for (const bool dark : {false, true}) {
      ASSERT_NO_FATAL_FAILURE(prepare());
      setDark(dark);
      for (const PopupCase& each : cases) ASSERT_NO_FATAL_FAILURE(checkPopup(each, dark));
      ASSERT_NO_FATAL_FAILURE(leavePages());
    }
  }

  // The open book's settings, from its card in the side rail's book list.
  void openBookSettings() {
    ASSERT_NO_FATAL_FAILURE(show(1280));
    ASSERT_NO_FATAL_FAILURE(clickNamed("railBookName"));
    QQuickItem* card = find(QString::fromStdString("bookChoice-" + bookId));
    ASSERT_TRUE(card);
    ASSERT_NO_FATAL_FAILURE(click(findVisibleIn(card, QStringLiteral("bookSettingsButton"))));
    ASSERT_TRUE(find(QStringLiteral("bookSettingsPage")));
    settle(500);
  }
  // A tile of the book's settings and the page it opens.
  void openTile(const char* tile, const char* page) {
    ASSERT_NO_FATAL_FAILURE(openBookSettings());
    ASSERT_NO_FATAL_FAILURE(openBy((std::string("settingsTile_") + tile).c_str(), page));
  }

  // For a popup the window cannot bring up here (it waits on a server's answer or
  // on the system): the popup of that name opened as its page opens it.
  void openDirectly(const char* popup) {
    QObject* found = view.rootObject()->findChild<QObject*>(QString::fromLatin1(popup));
    ASSERT_TRUE(found) << popup;
    QMetaObject::invokeMethod(found, "open");
  }

  QList<QObject*> openPopups() {
    QList<QObject*> open;
    for (QObject* popup : view.rootObject()->findChildren<QObject*>())
      if (popup->inherits("QQuickPopup") && popup->property("opened").toBool()) open << popup;
    return open;
  }
  // Every open popup but those kept closes, one at a time: closing one may destroy another.
  void closePopups(const QList<QObject*>& kept = {}) {
    for (int round = 0; round < 8; ++round) {
      const QList<QObject*> open = openPopups();
      auto extra = std::find_if(open.rbegin(), open.rend(), [&](QObject* p) { return !kept.contains(p); });
      if (extra == open.rend()) return;
      QMetaObject::invokeMethod(*extra, "close");
      settle(300);
    }
  }
  // Back to the main screen with no page or panel open.
  void leavePages() {
    closePopups();
    run(QStringLiteral("PageNav.popToHome(navigator)"));
    settle(500);
  }

  QStringList faults;
};

}  // namespace voma::tests
