#pragma once
// The open book of BookPageFixture with members and roles to show: this device's
// owner record, roles added straight to the state, a cloud client that counts
// enrolments and answers them slowly, and helpers to open the members pages.
#include <QCoro/QCoroTimer>
#include <QQmlContext>

#include "features/book/tests/book_page_fixture.h"
#include "state/cloud_sync.h"

namespace voma::tests {

inline const std::string kMyDevice = "d0123456789abcdef";

// Enrolments take a while and succeed; removing a device fails as when the server is down.
class SlowEnrolCloud : public OfflineCloudSync {
 public:
  QCoro::Task<CloudWord> enrollMember(Book, Enrolment) override {
    ++enrolments;
    co_await QCoro::sleepFor(std::chrono::milliseconds(1000));
    co_return std::nullopt;
  }
  int enrolments = 0;
};

class MembersPagesFixture : public BookPageFixture {
 protected:
  MembersPagesFixture() { stateCloud = cloud; }

  void SetUp() override {
    BookPageFixture::SetUp();
    s().device = DeviceProfile{"Kim", "VOMA-AAAA-BBBB", kMyDevice};
    // The preset roles of a new book are left out: each test names the roles it needs.
    std::erase_if(access().groups(), [&](const PermissionGroup& g) { return g.bookId == bookId; });
    seat({});
  }

  static Person member(const std::string& id, const std::string& alias, std::vector<std::string> groups = {},
                       MemberRole role = MemberRole::member) {
    Person p;
    p.id = id;
    p.name = alias;
    p.alias = alias;
    p.role = role;
    p.permGroupIds = std::move(groups);
    return p;
  }

  // This device's member (an owner unless told otherwise) followed by the others.
  void seat(std::vector<Person> others, MemberRole myRole = MemberRole::owner, std::vector<std::string> myGroups = {}) {
    Person me = member(kMyDevice, "Kim", std::move(myGroups), myRole);
    me.devices = std::vector<MemberDevice>{MemberDevice{kMyDevice, "", 0}};
    others.insert(others.begin(), me);
    access().members()[bookId] = others;
    access().bookActor()[bookId] = kMyDevice;
    s().notifyListeners();
  }

  std::string addRole(const std::string& id, const std::string& name, bool manage = false) {
    PermissionGroup g;
    g.id = id;
    g.bookId = bookId;
    g.name = name;
    g.manageLedger = manage;
    access().groups().push_back(g);
    s().notifyListeners();
    return id;
  }

  // The book moves to a private cloud whose server cannot be reached.
  void makeCloud() {
    for (Book& each : s().books) {
      if (each.id != bookId) continue;
      each.mode = BookMode::private_;
      each.serverUrl = "https://127.0.0.1:1";
      each.tlsPin = std::string(64, 'a');
    }
    s().notifyListeners();
  }

  void showTall() {
    ASSERT_NO_FATAL_FAILURE(show());
    view.setGeometry(0, 0, 1280, 1500);
    settle();
  }

  // Opens a page of the members area; its result, when it closes, lands in `result`
  // ("none" when it closes without one).
  void openPage(const QString& file, const QString& properties = QStringLiteral("{ canGoBack: true }")) {
    view.rootContext()->setContextProperty(QStringLiteral("resultSink"), &resultSink);
    run(QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent('qrc:/Voma/features/book/%1'), %2)"
                       ".then(r => resultSink.objectName = r === undefined ? 'none' : JSON.stringify(r))")
            .arg(file, properties));
    settle();
  }
  QString result() const { return resultSink.objectName(); }
  // The page's back (or panel close) control, as the user presses it.
  void goBack(const QString& page) {
    QQuickItem* item = find(page);
    ASSERT_TRUE(item);
    QQuickItem* leading = findVisibleIn(item, QStringLiteral("appBarLeading-back"));
    if (!leading) leading = findVisibleIn(item, QStringLiteral("appBarLeading-close"));
    click(leading);
  }

  std::vector<QQuickItem*> allVisible(const QString& name) {
    std::vector<QQuickItem*> found;
    collectItems(view.contentItem(), name, found);
    return found;
  }
  static void collectItems(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& found) {
    if (!item || !item->isVisible()) return;
    if (item->objectName() == name) found.push_back(item);
    for (QQuickItem* child : item->childItems()) collectItems(child, name, found);
  }
  // A field's text as an input method commits it.
  void commit(QQuickItem* field, const QString& text) {
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    field->setProperty("text", text);
    QMetaObject::invokeMethod(field, "textEdited");
    settle(50);
  }

  std::shared_ptr<SlowEnrolCloud> cloud = std::make_shared<SlowEnrolCloud>();
  QObject resultSink;
};

}  // namespace voma::tests
