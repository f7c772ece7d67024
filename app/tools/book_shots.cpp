/*
 * Prepares the sample book for a settings page and pushes that page through the shell's navigator.
 * Shots over the same state follow one another, so the helpers either add their data once or set
 * the whole of it again, and a shot that depends on a role takes that role itself. In the screen
 * functions the data comes first, then the state is attached, the frame shown and the page opened.
 * Anything looked up by name inside a page comes after a wait.
 */
#include "tools/book_shots.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QVariantMap>
#include <algorithm>

#include "features/shell/voma_scope.h"
#include "startup.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"
#include "tools/shot_steps.h"

namespace voma::shots {
namespace {

// Does not wait for the script's effects, so a caller that goes on to look for objects has to
// settle first. A script error is logged and the shot continues.
void runInShell(QQuickView& view, const QString& script) {
  QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
  if (!shell) return;
  QQmlExpression expression(qmlContext(shell), shell, script);
  expression.evaluate();
  if (expression.hasError()) qWarning().noquote() << "voma shots:" << expression.error().toString();
}

// The first expense category of the open book that entries are booked on.
QString firstExpenseLeaf(const AppState& state) {
  // Parent categories are skipped. The result is empty when the book has no expense leaf.
  for (const Category& category : state.categoriesOf(state.currentBookId)) {
    if (!category.isParent && category.type == TxType::expense) return QString::fromStdString(category.id);
  }
  return {};
}

// Pushes a page of the book's settings for the open book, as the settings hub does.
void openBookPage(QQuickView& view, const QString& file) {
  // Takes a bare file name from the book folder and waits after the push, unlike openPage, which
  // expects the folder in its path, takes further properties and returns without waiting.
  runInShell(view, QStringLiteral("PageNav.openPanelPage(navigator, "
                                  "Qt.createComponent('qrc:/Voma/features/book/%1'), { canGoBack: true })")
                       .arg(file));
  settleShot(600);
}

// A few merchants, Chinese and Latin names, once.
void addSampleMerchants(AppState& state) {
  // One merchant of any kind is enough to skip all three, so repeated runs add no duplicates.
  // Either way the list is not empty afterwards if the additions succeed, which merchantsScreen
  // relies on when it takes the first one.
  if (!state.merchantsOf(state.currentBookId).empty()) return;
  state.setup().addMerchant("星巴克", "coffee");
  state.setup().addMerchant("Fresh Market", "storefront");
  state.setup().addMerchant("Acme Consulting Ltd.", "card");
}

// The sample book as a local book (its owner), or as a cloud book where this
// device's member manages it through a group, or only reads it.
void takeRole(AppState& state, HubRole role) {
  // Sets both the book's mode and its member list, since a role needs the two to agree. Calling it
  // again with another role replaces them, so an earlier shot's role does not linger.
  const std::string bookId = state.currentBookId;
  for (Book& book : state.books)
    if (book.id == bookId) book.mode = role == HubRole::owner ? BookMode::local : BookMode::private_;
  if (role == HubRole::owner) {
    state.members().setMembers(bookId, {state.members().soleOwner()});
  } else {
    Person me;
    // The member carries this device's own id, which ties the role to whoever is using the app
    // here.
    me.id = state.device.deviceId;
    me.name = state.device.name;
    // A manager becomes an admin in the managers group. The remaining role becomes a plain member
    // with no group.
    me.role = role == HubRole::manager ? MemberRole::admin : MemberRole::member;
    if (role == HubRole::manager) me.permGroupIds = {"g-managers"};
    PermissionGroup managers;
    managers.id = "g-managers";
    managers.bookId = bookId;
    managers.name = "Managers";
    managers.manageLedger = true;
    // Groups are stored before the members, so the group a manager names is there when the member
    // list arrives. For a reader the group is stored too, but nobody belongs to it.
    state.members().setGroupsOf(bookId, {managers});
    state.members().setMembers(bookId, {me});
  }
  // The book's mode was written straight into the list above, so listeners are told here, once the
  // members are in place as well.
  state.notifyListeners();
}

void openPage(QQuickView& view, const QString& file, const QString& properties) {
  runInShell(view, QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent('qrc:/Voma/features/%1'), %2)")
                       .arg(file, properties));
}

}  // namespace

std::function<void(QQuickView&)> merchantsScreen(std::function<AppState*()> sampleState, bool dialog) {
  return [sampleState, dialog](QQuickView& view) {
    AppState* state = sampleState();
    addSampleMerchants(*state);
    VomaScope::attach(state);
    showAppFrame(view);
    settleShot(300);
    openBookPage(view, QStringLiteral("MerchantsPage.qml"));
    if (!dialog) return;
    // A copy, so the row below does not depend on the state's list staying as it is.
    const Merchant merchant = state->merchantsOf(state->currentBookId).front();
    // The dialog gets the merchant as a map with the keys id, name and icon. It travels as a
    // QVariant because that is how a QML function receives an untyped argument.
    const QVariantMap row{{"id", QString::fromStdString(merchant.id)},
                          {"name", QString::fromStdString(merchant.name)},
                          {"icon", QString::fromStdString(merchant.icon)}};
    if (QObject* page = view.rootObject()->findChild<QObject*>(QStringLiteral("merchantsPage"))) {
      QMetaObject::invokeMethod(page, "openDialog", Q_ARG(QVariant, row));
    }
  };
}

std::function<void(QQuickView&)> documentSettingsScreen(std::function<AppState*()> sampleState, bool editor) {
  return [sampleState, editor](QQuickView& view) {
    AppState* state = sampleState();
    VomaScope::attach(state);
    showAppFrame(view);
    settleShot(300);
    openBookPage(view, QStringLiteral("DocumentSettingsPage.qml"));
    if (!editor) return;
    QObject* page = view.rootObject()->findChild<QObject*>(QStringLiteral("documentSettingsPage"));
    // Runs in the page's own context, not the shell's, because editRoute is looked up on the page.
    if (page) QQmlExpression(qmlContext(page), page, QStringLiteral("editRoute('collect')")).evaluate();
    // The step model is searched for by name next, so the editor needs time to appear.
    settleShot(300);
    if (QObject* steps = view.rootObject()->findChild<QObject*>(QStringLiteral("stepEditorModel"))) {
      QMetaObject::invokeMethod(steps, "add", Q_ARG(int, 3));
      QMetaObject::invokeMethod(steps, "add", Q_ARG(int, 0));
    }
  };
}

std::function<void(QQuickView&)> bookSettingsScreen(std::function<AppState*()> sampleState, HubRole role) {
  return [sampleState, role](QQuickView& view) {
    AppState* state = sampleState();
    // The role is taken before the state is attached, so the page opens with the rights it is
    // meant to show.
    takeRole(*state, role);
    VomaScope::attach(state);
    showAppFrame(view);
    settleShot(300);
    openPage(view, QStringLiteral("book/BookSettingsPage.qml"),
             QStringLiteral("{ canGoBack: true, bookId: '%1' }").arg(QString::fromStdString(state->currentBookId)));
  };
}

std::function<void(QQuickView&)> categoriesScreen(std::function<AppState*()> sampleState, bool managing) {
  return [sampleState, managing](QQuickView& view) {
    AppState* state = sampleState();
    // Set explicitly, because an earlier shot over the same book may have left another role
    // behind.
    takeRole(*state, HubRole::owner);
    VomaScope::attach(state);
    showAppFrame(view);
    settleShot(300);
    // The flag is written out as a word because it becomes part of a JavaScript object.
    openPage(view, QStringLiteral("book/CategoriesPage.qml"),
             QStringLiteral("{ canGoBack: true, managing: %1 }").arg(managing ? "true" : "false"));
  };
}

std::function<void(QQuickView&)> withoutGroupScreen(std::function<AppState*()> sampleState) {
  return [sampleState](QQuickView& view) {
    AppState* state = sampleState();
    takeRole(*state, HubRole::owner);
    // A category stored without a group, as one made from an older entry sheet.
    // Each language and theme draws over the same sample book: add it once.
    const bool added = std::any_of(state->categories.begin(), state->categories.end(),
                                   [](const Category& each) { return each.id == "shot-loose"; });
    if (!added) {
      Category loose;
      loose.id = "shot-loose";
      loose.bookId = state->currentBookId;
      loose.name = "Parking";
      loose.type = TxType::expense;
      state->categories.push_back(loose);
      // The category was put into the list directly and not through the setup object, so the state
      // has to be told that its ids changed.
      state->markIdsStale();
    }
    VomaScope::attach(state);
    showAppFrame(view);
    settleShot(300);
    openPage(view, QStringLiteral("book/CategoriesPage.qml"), QStringLiteral("{ canGoBack: true, managing: true }"));
    // The button exists only once the page has built its list, so the search below must follow
    // this wait.
    settleShot(600);
    // The list scrolled to the card of categories without a group and their move buttons.
    QQuickItem* button = shownItemNamed(view, "moveToGroup_shot-loose");
    // Climbs from the button to the nearest scrolling ancestor. If the button is not shown the
    // loop does not run and the list stays where it is.
    for (QQuickItem* up = button; up; up = up->parentItem()) {
      // The type is tested by its class name, as Qt does not expose this class in its public
      // headers.
      if (!up->inherits("QQuickFlickable")) continue;
      auto* content = up->property("contentItem").value<QQuickItem*>();
      // Measured against the content and not the window, so the result does not depend on how far
      // the list is already scrolled.
      const double top = content ? button->mapToItem(content, QPointF(0, 0)).y() : 0;
      // The furthest the list can scroll. It is held at 0 for content shorter than the view, since
      // clamp needs its upper bound to be no lower than its lower one.
      const double last = std::max(0.0, up->property("contentHeight").toDouble() - up->height());
      // Puts the button's top edge at mid-height where possible. With content 2000 high in a view
      // of 600, the limit is 1400: a button at 1000 scrolls to 700, one at 100 gives -200 and
      // stays at 0, and one at 1900 gives 1600 and stops at 1400.
      up->setProperty("contentY", std::clamp(top - up->height() / 2, 0.0, last));
      settleShot(300);
      break;
    }
  };
}

std::function<void(QQuickView&)> categoryEditorScreen(std::function<AppState*()> sampleState, bool editing) {
  return [sampleState, editing](QQuickView& view) {
    AppState* state = sampleState();
    VomaScope::attach(state);
    showAppFrame(view);
    settleShot(300);
    // The id is empty when not editing, and also when the book has no expense leaf, so both cases
    // run the same script.
    const QString id = editing ? firstExpenseLeaf(*state) : QString();
    runInShell(view, QStringLiteral("CategoryEdits.showCategoryEditor(pageHost, 0, '%1')").arg(id));
  };
}

std::function<void(QQuickView&)> fxScreen(std::function<AppState*()> sampleState, FxStep step) {
  return [sampleState, step](QQuickView& view) {
    AppState* state = sampleState();
    state->setup().setManualFx("USD", 7.1);  // a manual rate to list; setting it again changes nothing
    VomaScope::attach(state);
    showAppFrame(view);
    settleShot(300);
    runInShell(view, QStringLiteral("PageNav.openPanelPage(navigator, "
                                    "Qt.createComponent('qrc:/Voma/features/book/FxPage.qml'), { canGoBack: true })"));
    settleShot(600);
    // The sheet and the dialog belong to the page opened above, so they come after its wait. The
    // plain page step needs nothing more.
    if (step == FxStep::modeSheet) {
      if (QObject* sheet = view.rootObject()->findChild<QObject*>(QStringLiteral("fxModeSheet"))) {
        QMetaObject::invokeMethod(sheet, "open");
      }
    } else if (step == FxStep::keyDialog) {
      if (QObject* model = view.rootObject()->findChild<QObject*>(QStringLiteral("fxPageModel"))) {
        QMetaObject::invokeMethod(model, "configureProvider");
      }
    }
  };
}

namespace {

// The sample book (its own, local) shared with a manager, a cashier who also
// audits, an auditor with a note and a member whose role was deleted.
void seatSampleMembers(AppState& state) {
  const std::string bookId = state.currentBookId;
  // Must come first: it makes the book local and cuts the members down to the owner, which would
  // wipe the list stored at the end.
  takeRole(state, HubRole::owner);
  // Fills in only the id, book and name. The permissions keep their defaults until the lines below
  // switch some on.
  const auto role = [&](const char* id, const char* name) {
    PermissionGroup g;
    g.id = id;
    g.bookId = bookId;
    g.name = name;
    return g;
  };
  PermissionGroup managers = role("g-managers", "Managers");
  managers.manageLedger = true;
  PermissionGroup cashiers = role("g-cashiers", "Cashier");
  cashiers.addExpense = cashiers.addIncome = cashiers.approveExpense = true;
  cashiers.viewTxs = TxScope::own;
  const std::vector<Account> accounts = state.bookAccounts(bookId);
  // Limits the cashiers to the book's first account. Without accounts the list keeps its default.
  if (!accounts.empty()) cashiers.accountIds = {accounts.front().id};
  PermissionGroup audit = role("g-audit", "Audit");
  audit.viewTxs = TxScope::all;
  audit.viewBalance = true;
  state.members().setGroupsOf(bookId, {managers, cashiers, audit});
  // The one word serves as both name and alias.
  const auto person = [](const char* id, const char* alias, std::int64_t color, const char* icon,
                         std::vector<std::string> groups) {
    Person p;
    p.id = id;
    p.name = alias;
    p.alias = alias;
    p.color = color;
    p.icon = icon;
    p.permGroupIds = std::move(groups);
    return p;
  };
  // Belongs to two groups, so this member shows how a page deals with several roles at once.
  Person ada = person("m-ada", "Ada", 0xFF4BB8B2, "cat", {"g-cashiers", "g-audit"});
  ada.devices = std::vector<MemberDevice>{{"d2222333344445555", "VOMA-7KQ2-M4XD", 0}, {"d6666777788889999", "", 1}};
  Person bo = person("m-bo", "Bo", 0xFFD9822B, "star", {"g-audit"});
  bo.note = "Checks the month-end";
  // The group g-gone is not among the three stored above, and that is how the last member comes to
  // have a role that no longer exists.
  std::vector<Person> people = {state.members().soleOwner(), person("m-lin", "Lin", 0xFF5B7BD5, "user", {"g-managers"}),
                                ada, bo, person("m-old", "Old hand", 0xFF8A8A8A, "user", {"g-gone"})};
  state.members().setMembers(bookId, people);
}

}  // namespace

std::function<void(QQuickView&)> membersScreen(std::function<AppState*()> sampleState, MembersShot shot) {
  return [sampleState, shot](QQuickView& view) {
    AppState* state = sampleState();
    // Replaces groups and members as a whole, so repeated runs end with the same people instead of
    // adding more.
    seatSampleMembers(*state);
    VomaScope::attach(state);
    showAppFrame(view);
    settleShot(300);
    switch (shot) {
      case MembersShot::page: openBookPage(view, QStringLiteral("MembersPage.qml")); break;
      case MembersShot::picker:
        // The picked ids have to match members from seatSampleMembers, or nothing in the list
        // would correspond to them.
        openPage(view, QStringLiteral("book/MembersPage.qml"),
                 QStringLiteral("{ canGoBack: true, picking: true, pickedIds: ['m-ada', 'm-lin'] }"));
        break;
      case MembersShot::roleList: openBookPage(view, QStringLiteral("RoleListPage.qml")); break;
      case MembersShot::roleEditor:
        // The group id must be one that seatSampleMembers stored. The cashiers are the group with
        // an account limit and a mix of permissions.
        openPage(view, QStringLiteral("book/RoleEditPage.qml"), QStringLiteral("{ canGoBack: true, groupId: 'g-cashiers' }"));
        break;
      case MembersShot::accountScope: {
        const std::vector<Account> accounts = state->bookAccounts(state->currentBookId);
        // The same first account that the cashiers are limited to. The check keeps front from
        // being called on an empty list.
        const QString first = accounts.empty() ? QString() : QString::fromStdString(accounts.front().id);
        openPage(view, QStringLiteral("book/AccountScopePage.qml"),
                 QStringLiteral("{ canGoBack: true, allAccounts: false, accountIds: ['%1'] }").arg(first));
        break;
      }
      case MembersShot::bookkeeping:
        // The flags are handed to the page directly and not read from one of the stored groups, so
        // changing those groups does not alter this shot.
        openPage(view, QStringLiteral("book/BookPermPage.qml"),
                 QStringLiteral("{ canGoBack: true, flags: { addExpense: true, approveExpense: true, addIncome: true, "
                                "addTransfer: true, approveTransfer: false, addReimburse: true } }"));
        break;
      case MembersShot::memberEdit:
        openPage(view, QStringLiteral("book/MemberEditPage.qml"), QStringLiteral("{ canGoBack: true, memberId: 'm-ada' }"));
        break;
    }
  };
}

}  // namespace voma::shots
